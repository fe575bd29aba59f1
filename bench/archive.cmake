# Reading entries out of the "MIX1" archives (alone, and through the program's reading factory with
# its search path) against PhysicsFS over a stored ZIP of the same files (Debian libphysfs-dev,
# installed for bench builds). The archive is written with the sample set's archive writer.
if(TESS_BENCH)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PHYSFS REQUIRED IMPORTED_TARGET physfs)
  find_package(ZLIB REQUIRED)
  set(TESS_BENCH_PHYSFS PkgConfig::PHYSFS ZLIB::ZLIB)
endif()
tess_bench(archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp LIBS qflib app_shared sample_gen ${TESS_BENCH_PHYSFS})
