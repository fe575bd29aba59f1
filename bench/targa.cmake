# Targa decoding against stb_image on the same files (libstb-dev, installed for bench builds).
tess_bench(targa SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/targa_bench.cpp LIBS qflib)
if(TESS_BENCH)
  find_path(TESS_STB_INCLUDE_DIR stb/stb_image.h REQUIRED)
  target_include_directories(bench_targa SYSTEM PRIVATE ${TESS_STB_INCLUDE_DIR})
endif()
