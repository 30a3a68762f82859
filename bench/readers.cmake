# Benchmarks of this area: kelvane_bench(name SOURCES ... LIBS ...).
kelvane_bench(bench_readers SOURCES bench_readers.cpp LIBS kelvane_readers taocpp::pegtl)
# gemmi's parser alone, beside the mmCIF reader over it.
target_include_directories(bench_readers SYSTEM PRIVATE ${GEMMI_INCLUDE_DIR})
