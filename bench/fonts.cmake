# A screen's texts measured, split and rendered into text textures, against FreeType rendering the
# same strings at the same pixel height into textures of the same sides (recording device).
tess_bench(fonts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fonts_bench.cpp LIBS app_client app_client_interface engine_device font_writer platform_d3d8)
if(TESS_BENCH)
  find_package(Freetype REQUIRED)
  target_link_libraries(bench_fonts PRIVATE Freetype::Freetype)
endif()
