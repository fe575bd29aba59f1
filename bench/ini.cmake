# INI loading against the inih library (Debian libinih-dev), on the same generated text.
find_package(PkgConfig REQUIRED)
pkg_check_modules(INIH REQUIRED IMPORTED_TARGET inih)
tess_bench(ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_bench.cpp LIBS qflib PkgConfig::INIH)
