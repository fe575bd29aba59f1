# CRC-32 against zlib, libdeflate and ISA-L (Debian libisal-dev and libdeflate-dev, which
# scripts/setup.sh installs when TESS_CMAKE_ARGS holds -DTESS_BENCH=ON).
find_path(TESS_ISAL_INCLUDE isa-l/crc.h)
find_library(TESS_ISAL_LIB isal)
find_path(TESS_DEFLATE_INCLUDE libdeflate.h)
find_library(TESS_DEFLATE_LIB deflate)
if(NOT TESS_ISAL_INCLUDE OR NOT TESS_ISAL_LIB OR NOT TESS_DEFLATE_INCLUDE OR NOT TESS_DEFLATE_LIB)
  message(WARNING "bench_crc is not built: it needs libisal-dev and libdeflate-dev")
  return()
endif()
tess_bench(crc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/crc_bench.cpp LIBS qflib z ${TESS_ISAL_LIB} ${TESS_DEFLATE_LIB})
target_include_directories(bench_crc PRIVATE ${TESS_ISAL_INCLUDE} ${TESS_DEFLATE_INCLUDE})
