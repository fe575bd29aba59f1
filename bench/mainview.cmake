# The main view's frames of the sample sector at 800 x 600 through the 3D device: space and planet, as
# shares of 16 ms; the sector with 500 ships and 50 effects against the empty sector, as a ratio.
find_package(OpenGL REQUIRED)
tess_bench(mainview SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mainview_bench.cpp LIBS app_client app_client_views app_client_session app_client_world app_client_figures engine_models engine_mesh engine_core engine_device qfmath qflib platform_d3d8 platform_kernel platform_registry OpenGL::GL)
if(TESS_BENCH)
  add_dependencies(bench_mainview sample_data)
  target_compile_definitions(bench_mainview PRIVATE TESS_SAMPLE_DIR="${CMAKE_BINARY_DIR}/sample_data")
endif()
