# Benchmarks of this area: kelvane_bench(name SOURCES ... LIBS ...).
# One picture of an 11,000-atom protein-like molecule and of a 32,767-atom lattice.
kelvane_bench(bench_scene SOURCES bench_scene.cpp molgen.cpp LIBS kelvane_app)
