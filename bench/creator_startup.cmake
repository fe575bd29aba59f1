# The creator's start-up to its first drawn frame on the sample set, against the bare SDL and OpenGL
# start-up of the same window (context, clear, present).
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
if(TARGET SDL2::SDL2)
  set(TESS_BENCH_SDL2 SDL2::SDL2)
else()
  set(TESS_BENCH_SDL2 ${SDL2_LIBRARIES})
endif()
tess_bench(creator_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/creator_startup_bench.cpp
           LIBS creator app_kernel platform_window platform_kernel ${TESS_BENCH_SDL2} OpenGL::GL)
if(TARGET bench_creator_startup)
  target_compile_definitions(bench_creator_startup PRIVATE TESS_SAMPLE_DIR="${CMAKE_BINARY_DIR}/sample_data")
  add_dependencies(bench_creator_startup sample_data)
endif()
