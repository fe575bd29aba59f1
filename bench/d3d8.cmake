# The 3D device stand-in against plain OpenGL: the same lit, textured batch drawn both ways.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
if(TARGET SDL2::SDL2)
  set(TESS_BENCH_SDL2 SDL2::SDL2)
else()
  set(TESS_BENCH_SDL2 ${SDL2_LIBRARIES})
endif()
tess_bench(d3d8 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/d3d8_bench.cpp LIBS platform_d3d8 ${TESS_BENCH_SDL2} OpenGL::GL)
