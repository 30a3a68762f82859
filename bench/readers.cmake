# Benchmarks of this area: kelvane_bench(name SOURCES ... LIBS ...).
