# The physics sweep list against Bullet's axis-sweep broadphase.
tess_bench(sweep SOURCES ${CMAKE_CURRENT_LIST_DIR}/sweep_bench.cpp LIBS app_shared)
if(TESS_BENCH)
  find_path(BULLET_INCLUDE_DIR btBulletCollisionCommon.h PATH_SUFFIXES bullet REQUIRED)
  find_library(BULLET_COLLISION_LIBRARY BulletCollision REQUIRED)
  find_library(BULLET_LINEARMATH_LIBRARY LinearMath REQUIRED)
  target_include_directories(bench_sweep SYSTEM PRIVATE ${BULLET_INCLUDE_DIR})
  target_link_libraries(bench_sweep PRIVATE ${BULLET_COLLISION_LIBRARY} ${BULLET_LINEARMATH_LIBRARY})
endif()
