# Benchmarks of this area: kelvane_bench(name SOURCES ... LIBS ...).
kelvane_bench(bench_readers SOURCES bench_readers.cpp LIBS kelvane_readers)
