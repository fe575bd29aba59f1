# The reliable UDP against ENet (Debian libenet-dev, which scripts/setup.sh installs when
# TESS_CMAKE_ARGS holds -DTESS_BENCH=ON) and against the kernel's TCP over loopback: streams of 100
# and 1,000-byte messages and the round trip.
tess_bench(reliable_udp SOURCES ${CMAKE_CURRENT_LIST_DIR}/reliable_udp_bench.cpp LIBS app_qfudp qfonline platform_net qflib)
if(TESS_BENCH)
  find_path(TESS_ENET_INCLUDE_DIR enet/enet.h REQUIRED)
  find_library(TESS_ENET_LIBRARY NAMES enet REQUIRED)
  target_include_directories(bench_reliable_udp PRIVATE ${TESS_ENET_INCLUDE_DIR})
  target_link_libraries(bench_reliable_udp PRIVATE ${TESS_ENET_LIBRARY})
endif()
