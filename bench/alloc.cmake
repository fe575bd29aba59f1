# The program's allocator against the C library's malloc, mimalloc and jemalloc, all linked and
# called directly (the peers from Debian's libmimalloc-dev and libjemalloc-dev, installed for bench
# builds; the C library's own entry points for its malloc).
tess_bench(alloc SOURCES ${CMAKE_CURRENT_LIST_DIR}/alloc_bench.cpp LIBS qflib)
if(TESS_BENCH)
  find_library(TESS_MIMALLOC_LIBRARY NAMES mimalloc REQUIRED)
  find_library(TESS_JEMALLOC_LIBRARY NAMES jemalloc REQUIRED)
  target_link_libraries(bench_alloc PRIVATE ${TESS_MIMALLOC_LIBRARY} ${TESS_JEMALLOC_LIBRARY})
endif()
