# CRC-32 against zlib's crc32.
tess_bench(crc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/crc_bench.cpp LIBS qflib z)
