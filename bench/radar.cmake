# The radar's frame: walking 2,000 client objects for the gutter and the star map, as a share of 16 ms.
tess_bench(radar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/radar_bench.cpp LIBS app_client_hud app_client_session app_client_world app_auxdata qfmath qflib)
