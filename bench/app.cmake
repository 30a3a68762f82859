# Benchmarks of this area: kelvane_bench(name SOURCES ... LIBS ...).
# One tick of a held rotation button with an 11,000-atom molecule open.
kelvane_bench(bench_tick SOURCES bench_tick.cpp molgen.cpp LIBS kelvane_core)
# From a file on disk to the first picture: read, bonds and one paint.
kelvane_bench(bench_first_picture SOURCES bench_first_picture.cpp molgen.cpp LIBS kelvane_core)
# The spectrum window's redraw (600 modes) and a thermal-motion frame (200 atoms, 594 modes).
kelvane_bench(bench_spectrum SOURCES bench_spectrum.cpp LIBS kelvane_core)
