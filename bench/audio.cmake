# Sound: 32 sounds mixed through the audio library and through the sound system against the same
# sources driven directly through OpenAL Soft, and MPEG decoding through the stream decoder against
# libmpg123 alone. The peers are found only when benchmarks are built.
tess_bench(audio SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_bench.cpp
           LIBS engine_audio platform_audio qflib platform_registry platform_kernel)
if(TESS_BENCH)
  find_package(OpenAL REQUIRED)
  find_library(TESS_MPG123_LIBRARY NAMES mpg123 REQUIRED)
  target_link_libraries(bench_audio PRIVATE ${OPENAL_LIBRARY} ${TESS_MPG123_LIBRARY})
  target_compile_definitions(bench_audio PRIVATE TESS_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
endif()
