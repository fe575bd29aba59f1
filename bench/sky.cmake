# The sky of the space scene: a frame of the debris field at its full 10,000 particles and of the star
# field at a full budget of 10,000 stars, drawn through the 3D device, as shares of 16 ms.
find_package(OpenGL REQUIRED)
tess_bench(sky SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sky_bench.cpp LIBS app_client app_client_world app_client_figures engine_models engine_mesh engine_core engine_device qfmath qflib platform_d3d8 platform_kernel OpenGL::GL)
