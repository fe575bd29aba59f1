# The space client's packet handlers: a frame draining 1,000 positional and 200 aux-data updates for 500
# objects, as a share of 16 ms; a recorded stream of a sector in flight decoded and dispatched, against
# the rate a server sends it.
tess_bench(session_packets SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/session_packets_bench.cpp
           LIBS app_client_session app_client_world app_auxdata app_packets app_shared app_connect app_transports
                dbgmgr platform_registry app_options platform_kernel app_kernel app_input platform_window platform_net
                platform_d3d8 engine_core engine_device qfmath qflib app_client_interface app_client_figures)
