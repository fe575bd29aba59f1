# The math library's transforms, slerp and frustum culling against glm.
tess_bench(math SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/math_bench.cpp LIBS qfmath)
