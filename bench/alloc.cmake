# The program's allocator against the C library's malloc, mimalloc and jemalloc. The peers are loaded
# at run time from the paths found here, so they never replace the process's malloc.
tess_bench(alloc SOURCES ${CMAKE_CURRENT_LIST_DIR}/alloc_bench.cpp LIBS qflib ${CMAKE_DL_LIBS})
if(TESS_BENCH)
  find_library(TESS_MIMALLOC_LIBRARY NAMES mimalloc REQUIRED)
  find_library(TESS_JEMALLOC_LIBRARY NAMES jemalloc REQUIRED)
  target_compile_definitions(bench_alloc PRIVATE TESS_PEER_MIMALLOC="${TESS_MIMALLOC_LIBRARY}"
                                                 TESS_PEER_JEMALLOC="${TESS_JEMALLOC_LIBRARY}")
endif()
