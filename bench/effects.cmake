# Effects of the space scene: 1,000 running effects (glows on objects, beams between them, seekers) processed once a frame, as a share of 16 ms.
tess_bench(effects SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effects_bench.cpp LIBS app_client app_client_world app_client_figures engine_models engine_mesh engine_core engine_device qfmath qflib platform_kernel)
