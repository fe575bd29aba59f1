# The terrain's light: the light data of a 256-wide map, and one step of the spread-out lightmap update
# (in memory, and with its upload through the 3D device), as shares of 16 ms.
tess_bench(terrain SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/terrain_bench.cpp LIBS app_client app_client_world app_client_figures engine_models engine_mesh engine_core engine_device qfmath qflib platform_d3d8 platform_kernel)
