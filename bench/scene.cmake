# Benchmarks of this area: kelvane_bench(name SOURCES ... LIBS ...).
# One picture of an 11,000-atom protein-like molecule, of 32,767- and million-atom lattices and of
# a million-atom water box.
kelvane_bench(bench_scene SOURCES bench_scene.cpp molgen.cpp LIBS kelvane_app)
