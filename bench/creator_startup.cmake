# The creator's start-up to its first presented frame on the sample set, against the bare SDL and
# OpenGL start-up of the same window (context, clear, present); each start-up is a new process of
# bench_creator_startup_child.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
if(TARGET SDL2::SDL2)
  set(TESS_BENCH_SDL2 SDL2::SDL2)
else()
  set(TESS_BENCH_SDL2 ${SDL2_LIBRARIES})
endif()
tess_bench(creator_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/creator_startup_bench.cpp)
tess_checked_program(bench_creator_startup_child FILES ${CMAKE_CURRENT_SOURCE_DIR}/creator_startup_child.cpp
                     USES creator app_kernel platform_window platform_kernel)
if(TARGET bench_creator_startup)
  add_executable(bench_creator_startup_child ${CMAKE_CURRENT_SOURCE_DIR}/creator_startup_child.cpp)
  target_compile_options(bench_creator_startup_child PRIVATE ${TESS_WARNINGS} ${TESS_FLOAT_FLAGS})
  target_link_libraries(bench_creator_startup_child PRIVATE creator app_kernel platform_window platform_kernel
                                                            ${TESS_BENCH_SDL2} OpenGL::GL)
  target_compile_definitions(bench_creator_startup_child PRIVATE TESS_SAMPLE_DIR="${CMAKE_BINARY_DIR}/sample_data")
  tess_register_executable(bench_creator_startup_child)
  target_compile_definitions(bench_creator_startup PRIVATE
                             TESS_STARTUP_CHILD="$<TARGET_FILE:bench_creator_startup_child>")
  add_dependencies(bench_creator_startup bench_creator_startup_child sample_data)
endif()
