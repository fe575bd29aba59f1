# Shadows in the space scene: laying the projectors of 200 shadow-casting tracks in view, as a share of 16 ms.
tess_bench(projectors SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/projectors_bench.cpp LIBS app_client app_client_world app_client_figures sample_gen engine_models engine_mesh engine_core engine_device qfmath qflib platform_d3d8 platform_kernel)
