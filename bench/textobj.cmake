# Text objects with running effects updated and rebuilt once a frame, as a share of a 16 ms frame.
tess_bench(textobj SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/textobj_bench.cpp LIBS app_client app_client_interface engine_core engine_device platform_d3d8 platform_kernel)
