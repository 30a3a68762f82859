#The input type a structure file shows in its first lines.
target_sources(kelvane_readers PRIVATE filetype.cpp)
