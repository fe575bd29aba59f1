# SHA-1 against OpenSSL's SHA-1.
tess_bench(sha1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/sha1_bench.cpp LIBS qflib)
if(TESS_BENCH)
  find_package(OpenSSL REQUIRED)
  target_link_libraries(bench_sha1 PRIVATE OpenSSL::Crypto)
endif()
