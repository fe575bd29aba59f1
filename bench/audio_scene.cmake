# The sound scene's frame update with 1,000 placed sounds, as a share of a 16 ms frame, against the
# same sounds culled by a plain loop over all of them.
tess_bench(audio_scene SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_scene_bench.cpp
           LIBS engine_audio platform_audio qflib platform_registry platform_kernel)
