# RC4 against OpenSSL's RC4.
tess_bench(rc4 SOURCES ${CMAKE_CURRENT_LIST_DIR}/rc4_bench.cpp LIBS qflib)
if(TESS_BENCH)
  find_package(OpenSSL REQUIRED)
  target_link_libraries(bench_rc4 PRIVATE OpenSSL::Crypto)
endif()
