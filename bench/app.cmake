# Benchmarks of this area: kelvane_bench(name SOURCES ... LIBS ...).
# One tick of a held rotation button with an 11,000-atom molecule open.
kelvane_bench(bench_tick SOURCES bench_tick.cpp molgen.cpp LIBS kelvane_app)
# From a file on disk to the first picture: read, bonds and one paint.
kelvane_bench(bench_first_picture SOURCES bench_first_picture.cpp molgen.cpp LIBS kelvane_app)
# A drag step of the mouse with the 32,767-atom lattice and the 11,000-atom protein, and the
# look-up of the atom under the cursor.
kelvane_bench(bench_drag SOURCES bench_drag.cpp molgen.cpp LIBS kelvane_app)
