# The JPEG writer against libjpeg-turbo's compressor, same picture, same tables.
tess_bench(jpeg SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpeg_bench.cpp LIBS qflib)
if(TESS_BENCH)
  find_package(JPEG REQUIRED)
  target_link_libraries(bench_jpeg PRIVATE JPEG::JPEG)
endif()
