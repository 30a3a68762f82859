# Drawing speed of a large picture, against QPainter.
kelvane_bench(bench_surface SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_surface.cpp LIBS kelvane_platform)
