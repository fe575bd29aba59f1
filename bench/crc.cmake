# CRC-32 against zlib, libdeflate and ISA-L (Debian libisal-dev and libdeflate-dev, which
# scripts/setup.sh installs when TESS_CMAKE_ARGS holds -DTESS_BENCH=ON).
tess_bench(crc SOURCES ${CMAKE_CURRENT_LIST_DIR}/crc_bench.cpp LIBS qflib z)
if(TESS_BENCH)
  find_path(TESS_ISAL_INCLUDE_DIR isa-l/crc.h REQUIRED)
  find_library(TESS_ISAL_LIBRARY NAMES isal REQUIRED)
  find_path(TESS_DEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
  find_library(TESS_DEFLATE_LIBRARY NAMES deflate REQUIRED)
  target_include_directories(bench_crc PRIVATE ${TESS_ISAL_INCLUDE_DIR} ${TESS_DEFLATE_INCLUDE_DIR})
  target_link_libraries(bench_crc PRIVATE ${TESS_ISAL_LIBRARY} ${TESS_DEFLATE_LIBRARY})
endif()
