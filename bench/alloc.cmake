# The program's allocator against the C library's malloc and free.
tess_bench(alloc SOURCES ${CMAKE_CURRENT_LIST_DIR}/alloc_bench.cpp LIBS qflib)
