# Build helpers shared by every folder group.

set(TESS_WARNINGS -Wall -Wextra)
set(TESS_FLOAT_FLAGS -ffp-contract=off -fno-fast-math)

# g++ uses the sized forms of operator delete in C++14 and later; clang 14 only with this flag. Both
# compilers then call the same operators and accept an explicit call to a sized form.
add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:Clang>>:-fsized-deallocation>)

# Adds each listed folder that holds a CMakeLists.txt.
function(tess_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# tess_library(<name> [DEPS libs...] [PUBLIC_DEPS libs...])
# A static library from every .cpp/.c of the calling folder (not its subfolders).
# The repository root is the include root: headers are included as "Qflib/wwstring.h".
function(tess_library name)
  cmake_parse_arguments(A "" "" "DEPS;PUBLIC_DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs AND NOT A_EXTRA_SOURCES)
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${A_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TESS_WARNINGS} ${TESS_FLOAT_FLAGS})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
endfunction()

# tess_test(<library> [DEPS libs...])
# One GoogleTest executable, <library>_tests, from tests/<folder of the library>/*.cpp.
function(tess_test lib)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(tdir ${CMAKE_SOURCE_DIR}/tests/${rel})
  file(GLOB tsrcs CONFIGURE_DEPENDS ${tdir}/*.cpp)
  if(NOT tsrcs OR NOT TARGET ${lib})
    return()
  endif()
  add_executable(${lib}_tests ${tsrcs})
  target_compile_options(${lib}_tests PRIVATE ${TESS_WARNINGS} ${TESS_FLOAT_FLAGS})
  target_include_directories(${lib}_tests PRIVATE ${CMAKE_SOURCE_DIR} ${tdir})
  target_compile_definitions(${lib}_tests PRIVATE TESS_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  target_link_libraries(${lib}_tests PRIVATE ${lib} ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  tess_register_executable(${lib}_tests)
  gtest_discover_tests(${lib}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null" TIMEOUT 300)
endfunction()

# Every program and test executable is registered here, so that whole-program pieces (the
# program's allocator) can be linked into all of them once every folder is known.
function(tess_register_executable exe)
  set_property(GLOBAL APPEND PROPERTY TESS_EXECUTABLES ${exe})
endfunction()

# Called once at the end of the top-level CMakeLists.txt.
function(tess_finish_executables)
  get_property(exes GLOBAL PROPERTY TESS_EXECUTABLES)
  if(TARGET tess_allocator)
    foreach(exe ${exes})
      target_link_libraries(${exe} PRIVATE tess_allocator)
    endforeach()
  endif()
endfunction()
