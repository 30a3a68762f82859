# Benchmarks of this area: kelvane_bench(name SOURCES ... LIBS ...).
# One tick of a held rotation button with an 11,000-atom molecule or a million-atom lattice open.
kelvane_bench(bench_tick SOURCES bench_tick.cpp molgen.cpp LIBS kelvane_app)
# From a file on disk to the first picture: read, bonds and one paint.
kelvane_bench(bench_first_picture SOURCES bench_first_picture.cpp molgen.cpp LIBS kelvane_app)
# A drag step of the mouse with the 32,767-atom lattice and the 11,000-atom protein, and the
# look-up of the atom under the cursor.
kelvane_bench(bench_drag SOURCES bench_drag.cpp molgen.cpp LIBS kelvane_app)
# Pictures and movies out: a GIF of a mode, a large PNG, Save Picture's wait, --render from
# start to exit.
kelvane_bench(bench_pictures SOURCES bench_pictures.cpp molgen.cpp LIBS kelvane_app)
target_compile_definitions(bench_pictures PRIVATE KELVANE_PROGRAM="$<TARGET_FILE:kelvane>"
  KELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_pictures kelvane)
# The spectrum window's redraw (600 modes) and a thermal-motion frame (200 atoms, 594 modes).
kelvane_bench(bench_spectrum SOURCES bench_spectrum.cpp LIBS kelvane_app)
# A step of the frame bar's play through a 1,814-frame, 40-atom trajectory, and the pace of the
# play timer.
kelvane_bench(bench_frames SOURCES bench_frames.cpp molgen.cpp LIBS kelvane_app)
