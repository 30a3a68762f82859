# Start-up and Save with a large settings file.
kelvane_bench(bench_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_settings.cpp LIBS kelvane_app)
