# SHA-1 against OpenSSL's SHA-1.
tess_bench(sha1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/sha1_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/peer_ratio.h LIBS qflib)
if(TESS_BENCH)
  find_package(OpenSSL REQUIRED)
  target_link_libraries(bench_sha1 PRIVATE OpenSSL::Crypto)
endif()
