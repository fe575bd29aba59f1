# One frame of the creator's class and appearance screens at 800 x 600 on the sample set, against one
# bare SDL and OpenGL frame (clear and present) of the same window.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
if(TARGET SDL2::SDL2)
  set(TESS_BENCH_SDL2 SDL2::SDL2)
else()
  set(TESS_BENCH_SDL2 ${SDL2_LIBRARIES})
endif()
tess_bench(creator_screens SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/creator_screens_bench.cpp
           LIBS creator app_client app_kernel platform_window platform_kernel ${TESS_BENCH_SDL2} OpenGL::GL)
if(TARGET bench_creator_screens)
  target_compile_definitions(bench_creator_screens PRIVATE TESS_SAMPLE_DIR="${CMAKE_BINARY_DIR}/sample_data")
  add_dependencies(bench_creator_screens sample_data)
endif()
