# Benchmarks of this area: kelvane_bench(name SOURCES ... LIBS ...).
kelvane_bench(bench_bonds SOURCES bench_bonds.cpp molgen.cpp LIBS kelvane_readers)
