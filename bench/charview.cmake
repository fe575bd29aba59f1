# The character view at 800 x 600 on the 3D device: building it, and one frame as a share of 16 ms.
find_package(OpenGL REQUIRED)
tess_bench(charview SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/charview_bench.cpp LIBS app_client app_client_figures app_client_interface app_shared engine_models engine_mesh engine_core engine_device qfmath platform_d3d8 platform_kernel OpenGL::GL)
