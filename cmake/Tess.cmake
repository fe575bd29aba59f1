# Build helpers shared by every folder group.
#
# A folder group is a folder with a CMakeLists.txt together with all its subfolders that hold no
# CMakeLists.txt of their own. Its tests lie in the same place below tests/. Every library and
# every test or benchmark program is also written into the library map, build/tess_libraries.json
# (which files belong to which library, and what each declares it uses), which
# scripts/check_includes.py reads to hold the includes against the declared dependencies.

# The project's own code builds without a warning: with TESS_WERROR (the default) a warning stops the
# build. System and third-party headers are included as system headers and do not count.
option(TESS_WERROR "Treat a warning in the project's own code as an error" ON)
set(TESS_WARNINGS -Wall -Wextra)
if(TESS_WERROR)
  list(APPEND TESS_WARNINGS -Werror)
endif()
# g++ 12 at -O3 (Release) reports overlapping copies inside std::string's inlined code that cannot
# happen ("accessing 9223372036854775810 or more bytes ... may overlap"), the more so when a unity batch
# gives the inliner more to work with; g++ 13 no longer does. -Wrestrict stays on everywhere else.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TESS_WARNINGS $<$<CONFIG:Release>:-Wno-restrict>)
endif()
set(TESS_FLOAT_FLAGS -ffp-contract=off -fno-fast-math)
set(TESS_SOURCE_PATTERNS *.cpp *.c)
set(TESS_HEADER_PATTERNS *.h *.hpp *.inl)

# g++ uses the sized forms of operator delete in C++14 and later; clang 14 only with this flag. Both
# compilers then call the same operators and accept an explicit call to a sized form.
add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:Clang>>:-fsized-deallocation>)

# tess_subdirs(<folder>...): adds each listed folder, in the order given (the subsystem order,
# lowest first; which library sits above which is what each library declares it uses). A listed
# folder that does not exist or has no CMakeLists.txt stops the configure step.
function(tess_subdirs)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "tess_subdirs: ${dir} has no CMakeLists.txt (list only folders that exist)")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# _tess_group_files(<out> <root> <cut-root> <patterns>...): the files matching the patterns in
# <root> and its subfolders, less those below a subfolder that holds its own CMakeLists.txt. The
# subfolders are looked up below <cut-root> (the source folder, also when <root> is its tests
# folder) and below <root>.
function(_tess_group_files out root cut_root)
  set(globs)
  foreach(p ${ARGN})
    list(APPEND globs ${root}/${p})
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${globs})
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${cut_root}/*/CMakeLists.txt ${root}/*/CMakeLists.txt)
  set(cuts)
  foreach(l ${lists})
    get_filename_component(d ${l} DIRECTORY)
    file(RELATIVE_PATH rel ${cut_root} ${d})
    if(NOT rel MATCHES "^\\.\\.")
      list(APPEND cuts ${root}/${rel}/)
    endif()
    file(RELATIVE_PATH rel ${root} ${d})
    if(NOT rel MATCHES "^\\.\\.")
      list(APPEND cuts ${root}/${rel}/)
    endif()
  endforeach()
  set(kept)
  foreach(f ${files})
    set(keep TRUE)
    foreach(c ${cuts})
      string(FIND "${f}" "${c}" pos)
      if(pos EQUAL 0)
        set(keep FALSE)
        break()
      endif()
    endforeach()
    if(keep)
      list(APPEND kept ${f})
    endif()
  endforeach()
  list(SORT kept)
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# _tess_pick_files(<out> <base> <claim-property> <patterns> <SOURCES-list> <EXCLUDE-list>): the
# files of one library or test program in the folder group <base>: the listed SOURCES (relative to
# <base>) when given, else the group's files less the EXCLUDE list and less the files that an
# earlier SOURCES list of the same folder claimed. SOURCES files are claimed in turn.
function(_tess_pick_files out base claim_prop patterns sources excludes)
  get_property(claimed DIRECTORY PROPERTY ${claim_prop})
  if(sources)
    set(files)
    foreach(s ${sources})
      get_filename_component(f ${s} ABSOLUTE BASE_DIR ${base})
      if(NOT EXISTS ${f})
        message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: listed source ${s} does not exist")
      endif()
      list(APPEND files ${f})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY ${claim_prop} ${files})
  else()
    _tess_group_files(files ${base} ${CMAKE_CURRENT_SOURCE_DIR} ${patterns})
    foreach(e ${excludes})
      get_filename_component(f ${e} ABSOLUTE BASE_DIR ${base})
      if(NOT EXISTS ${f})
        message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: excluded source ${e} does not exist")
      endif()
      list(REMOVE_ITEM files ${f})
    endforeach()
    if(claimed)
      list(REMOVE_ITEM files ${claimed})
    endif()
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The libraries' files are compiled in unity batches of TESS_UNITY_BATCH files (TESS_UNITY): the headers,
# which are most of what a file costs to compile, are then read and their inline code compiled once a
# batch. A file's own helpers (static functions and variables, anonymous namespaces, macros, using
# directives) therefore need names of their own across its library, or the file is listed in
# cmake/compile_apart.txt and compiled on its own.
option(TESS_UNITY "Compile the libraries' files in unity batches" ON)
set(TESS_UNITY_BATCH 8 CACHE STRING "Library files in one unity batch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/compile_apart.txt)

# _tess_unity(<target> <batch> <apart-list> <sources>): compiles the target's files in unity batches of
# <batch> files, less those named in <apart-list> (paths from the repository root, "#" starts a comment)
# and the fuzz targets that a test program builds in (each is a program's whole source with its own
# globals), which are compiled on their own.
function(_tess_unity target batch apart_list srcs)
  file(STRINGS ${apart_list} apart REGEX "^[^#]")
  list(TRANSFORM apart STRIP)
  list(TRANSFORM apart PREPEND ${CMAKE_SOURCE_DIR}/)
  foreach(f ${srcs})
    if(f IN_LIST apart OR f MATCHES "^${CMAKE_SOURCE_DIR}/fuzz/")
      set_source_files_properties(${f} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # In a batch, g++ takes the included files for headers and warns about every type that holds one from
  # an anonymous namespace, which is right in a file of its own.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# tess_library(<name> [OBJECT] [SOURCES files...] [EXCLUDE files...] [DEPS libs...] [PUBLIC_DEPS libs...])
# A static library (an object library with OBJECT; an interface library when the group holds
# headers only) from the .cpp/.c files of the calling folder group. The repository root is the include root: headers are included as "Qflib/wwstring.h".
#   SOURCES      the library's own files instead of the group's (sources and headers, relative to
#                the folder). They are taken out of every library declared after it in the same
#                folder, so two libraries can share one folder: the one with SOURCES comes first.
#   EXCLUDE      files of the group (relative to the folder) that are not this library's.
#   DEPS         libraries this one uses inside its sources only.
#   PUBLIC_DEPS  libraries whose headers this library's headers include.
# Every library that a source or header includes from must be declared, directly or through the
# PUBLIC_DEPS of a declared one; scripts/check_includes.py holds the includes against this.
function(tess_library name)
  cmake_parse_arguments(A "OBJECT" "" "SOURCES;EXCLUDE;DEPS;PUBLIC_DEPS" ${ARGN})
  set(patterns ${TESS_SOURCE_PATTERNS} ${TESS_HEADER_PATTERNS})
  _tess_pick_files(files ${CMAKE_CURRENT_SOURCE_DIR} TESS_CLAIMED_SOURCES "${patterns}" "${A_SOURCES}" "${A_EXCLUDE}")
  set(srcs ${files})
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|c)$")
  if(NOT files)
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: library ${name} has no files")
  elseif(NOT srcs)
    # Headers only: an interface library, which hands all its dependencies on to its users.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_PUBLIC_DEPS} ${A_DEPS})
  else()
    if(A_OBJECT)
      add_library(${name} OBJECT ${srcs})
    else()
      add_library(${name} STATIC ${srcs})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${TESS_WARNINGS} ${TESS_FLOAT_FLAGS})
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
    if(TESS_UNITY)
      _tess_unity(${name} ${TESS_UNITY_BATCH} ${CMAKE_SOURCE_DIR}/cmake/compile_apart.txt "${srcs}")
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY TESS_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY TESS_LIB_${name}_FILES ${files})
  set_property(GLOBAL PROPERTY TESS_LIB_${name}_DEPS ${A_DEPS})
  set_property(GLOBAL PROPERTY TESS_LIB_${name}_PUBLIC_DEPS ${A_PUBLIC_DEPS})
endfunction()

# tess_checked_program(<target> FILES files... USES libs... [INCLUDE_DIRS dirs...])
# Enters a test, fuzz or benchmark program into the library map: its files may include from the
# libraries it USES (and their PUBLIC_DEPS), from tests/, and from their own include folders.
function(tess_checked_program target)
  cmake_parse_arguments(A "" "" "FILES;USES;INCLUDE_DIRS" ${ARGN})
  set(files)
  foreach(f ${A_FILES})
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${f})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TESS_PROGRAMS ${target})
  set_property(GLOBAL PROPERTY TESS_PROG_${target}_FILES ${files})
  set_property(GLOBAL PROPERTY TESS_PROG_${target}_USES ${A_USES})
  set_property(GLOBAL PROPERTY TESS_PROG_${target}_INCLUDE_DIRS ${A_INCLUDE_DIRS})
endfunction()

# Test programs build faster than the program's own code, which keeps its optimisation:
#  - their code is optimised lightly (-Og: g++ 12 at -O1 reports false out-of-bounds copies inside
#    std::string), with line tables for the debugger and reports (optimised builds only);
#  - their files are compiled in unity batches of TESS_TEST_UNITY_BATCH files (TESS_TEST_UNITY), so the
#    headers are read once a batch. A test file's helpers therefore need names of their own across its
#    folder (two files with a helper of one name in an anonymous namespace do not compile together), or
#    the file is listed in tests/compile_apart.txt and compiled on its own;
#  - the test framework and the standard headers the tests use most come precompiled, one header for all
#    test programs (tess_test_pch).
option(TESS_TEST_UNITY "Compile the test files in unity batches" ON)
set(TESS_TEST_UNITY_BATCH 8 CACHE STRING "Test files in one unity batch")
set(TESS_TEST_OPTIMIZE)
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
  set(TESS_TEST_OPTIMIZE -Og -g1)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/compile_apart.txt)
set(TESS_TEST_PCH_HEADERS <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <string> <vector>)

# The precompiled header of the test programs, made once by an object library of one empty file.
function(_tess_test_pch)
  if(TARGET tess_test_pch)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/tess_test_pch.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The precompiled header of the test programs is made with this file.\n")
  endif()
  add_library(tess_test_pch OBJECT ${src})
  target_compile_options(tess_test_pch PRIVATE ${TESS_WARNINGS} ${TESS_FLOAT_FLAGS} ${TESS_TEST_OPTIMIZE})
  target_link_libraries(tess_test_pch PRIVATE GTest::gtest Threads::Threads)
  target_precompile_headers(tess_test_pch PRIVATE ${TESS_TEST_PCH_HEADERS})
endfunction()

# Every test program ends a test at its first fatal failure, also one inside a helper
# (tests/support/fatal_failure_ends_test.cpp): an object library compiled once and linked into each.
function(_tess_test_fatal_failures)
  if(TARGET tess_test_fatal_failures)
    return()
  endif()
  add_library(tess_test_fatal_failures OBJECT ${CMAKE_SOURCE_DIR}/tests/support/fatal_failure_ends_test.cpp)
  target_compile_options(tess_test_fatal_failures PRIVATE ${TESS_WARNINGS} ${TESS_FLOAT_FLAGS} ${TESS_TEST_OPTIMIZE})
  target_link_libraries(tess_test_fatal_failures PRIVATE GTest::gtest Threads::Threads)
endfunction()

# A build that runs only some of the tests (scripts/tsan_threads.sh: the tests that start threads) sets
# TESS_TEST_FILES_MATCHING to a regular expression: a test program then compiles only its test files
# whose text matches it, with the files of its folder that hold no test (their helpers); a program
# with no such file is not made.
set(TESS_TEST_FILES_MATCHING "" CACHE STRING "Compile only the test files whose text matches this regular expression")

function(_tess_test_files_matching out files)
  set(tests)
  set(helpers)
  foreach(f ${files})
    file(STRINGS ${f} hit REGEX "${TESS_TEST_FILES_MATCHING}" LIMIT_COUNT 1)
    file(STRINGS ${f} test REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(" LIMIT_COUNT 1)
    if(hit)
      list(APPEND tests ${f})
    elseif(NOT test)
      list(APPEND helpers ${f})
    endif()
  endforeach()
  if(tests)
    set(${out} ${tests} ${helpers} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# tess_test(<library> [SOURCES files...] [EXCLUDE files...] [DEPS libs...])
# One GoogleTest executable, <library>_tests, from the .cpp files of tests/<folder> and its
# subfolders (as for the library's folder group). SOURCES and EXCLUDE (relative to tests/<folder>)
# work as for tess_library, for two libraries of one folder. DEPS: further libraries the tests use.
function(tess_test lib)
  cmake_parse_arguments(A "" "" "SOURCES;EXCLUDE;DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(tdir ${CMAKE_SOURCE_DIR}/tests/${rel})
  if(NOT TARGET ${lib})
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: tess_test(${lib}) before its library")
  endif()
  set(patterns ${TESS_SOURCE_PATTERNS} ${TESS_HEADER_PATTERNS})
  _tess_pick_files(files ${tdir} TESS_CLAIMED_TESTS "${patterns}" "${A_SOURCES}" "${A_EXCLUDE}")
  set(tsrcs ${files})
  list(FILTER tsrcs INCLUDE REGEX "\\.cpp$")
  if(TESS_TEST_FILES_MATCHING)
    _tess_test_files_matching(tsrcs "${tsrcs}")
  endif()
  if(NOT tsrcs)
    return()
  endif()
  add_executable(${lib}_tests ${tsrcs})
  target_compile_options(${lib}_tests PRIVATE ${TESS_WARNINGS} ${TESS_FLOAT_FLAGS} ${TESS_TEST_OPTIMIZE})
  _tess_test_pch()
  _tess_test_fatal_failures()
  target_precompile_headers(${lib}_tests REUSE_FROM tess_test_pch)
  if(TESS_TEST_UNITY)
    # The files listed in tests/compile_apart.txt are compiled on their own (a test of a fixture that
    # lies in an anonymous namespace is a type holding one from there: see _tess_unity).
    _tess_unity(${lib}_tests ${TESS_TEST_UNITY_BATCH} ${CMAKE_SOURCE_DIR}/tests/compile_apart.txt "${tsrcs}")
  endif()
  target_include_directories(${lib}_tests PRIVATE ${CMAKE_SOURCE_DIR} ${tdir})
  target_compile_definitions(${lib}_tests PRIVATE TESS_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  target_link_libraries(${lib}_tests PRIVATE ${lib} ${A_DEPS} tess_test_fatal_failures GTest::gtest GTest::gmock
                        GTest::gtest_main Threads::Threads)
  tess_register_executable(${lib}_tests)
  tess_checked_program(${lib}_tests FILES ${files} USES ${lib} ${A_DEPS} INCLUDE_DIRS ${tdir})
  # Every test runs headless, through env with these settings: the discovered tests split a property
  # value at its ";", so one ENVIRONMENT property cannot carry them. The program's two waits in real
  # time get a minute each: under a sanitizer on a busy machine even the null sound output can take
  # longer than the program's three seconds to open, and the tests' stand-in for the desktop's page
  # opener longer to answer; a run left silent, or an opener given up on, would fail its checks for the
  # machine's speed alone.
  set_target_properties(${lib}_tests PROPERTIES CROSSCOMPILING_EMULATOR
                        "env;SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null;TESS_SOUND_DEVICE_WAIT_MS=60000;TESS_EXIT_PAGE_WAIT_MS=60000")
  # The list of tests is asked for when the tests run; a sanitized program on a busy machine can take
  # longer than the default 5 s to give it. A test's time limit grows with the sanitizer's slowdown
  # (ThreadSanitizer runs the longest session runs at a tenth of their speed).
  set(limit 300)
  if(TESS_SANITIZE MATCHES "thread")
    set(limit 2400)
  elseif(TESS_SANITIZE)
    set(limit 900)
  endif()
  gtest_discover_tests(${lib}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${limit})
endfunction()

# Every program and test executable is registered here, so that whole-program pieces (the
# program's allocator) can be linked into all of them once every folder is known.
function(tess_register_executable exe)
  set_property(GLOBAL APPEND PROPERTY TESS_EXECUTABLES ${exe})
endfunction()

function(_tess_json_list out)
  set(items)
  foreach(v ${ARGN})
    string(REPLACE "\\" "\\\\" v "${v}")
    string(REPLACE "\"" "\\\"" v "${v}")
    list(APPEND items "\"${v}\"")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

# _tess_json_entries(<out> <property-prefix> <names> <key>=<PROPERTY>...): one JSON object a name,
# with its name and, for each key, the list held in the global property <prefix>_<name>_<PROPERTY>.
function(_tess_json_entries out prefix names)
  set(entries)
  foreach(n ${names})
    set(entry "    {\"name\": \"${n}\"")
    foreach(field ${ARGN})
      string(REPLACE "=" ";" kv ${field})
      list(GET kv 0 key)
      list(GET kv 1 prop)
      get_property(values GLOBAL PROPERTY ${prefix}_${n}_${prop})
      _tess_json_list(j ${values})
      string(APPEND entry ", \"${key}\": ${j}")
    endforeach()
    list(APPEND entries "${entry}}")
  endforeach()
  list(JOIN entries ",\n" joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# Writes the library map, in declaration order (the subsystem order), to
# ${CMAKE_BINARY_DIR}/tess_libraries.json.
function(_tess_write_library_map)
  get_property(libs GLOBAL PROPERTY TESS_LIBRARIES)
  get_property(progs GLOBAL PROPERTY TESS_PROGRAMS)
  _tess_json_entries(jlibs TESS_LIB "${libs}" deps=DEPS public_deps=PUBLIC_DEPS files=FILES)
  _tess_json_entries(jprogs TESS_PROG "${progs}" uses=USES include_dirs=INCLUDE_DIRS files=FILES)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tess_libraries.json
    CONTENT "{\n  \"root\": \"${CMAKE_SOURCE_DIR}\",\n  \"libraries\": [\n${jlibs}\n  ],\n  \"programs\": [\n${jprogs}\n  ]\n}\n"
    @ONLY)
endfunction()

# Called once at the end of the top-level CMakeLists.txt: links the program-wide pieces into every
# registered executable and writes the library map.
function(tess_finish_executables)
  get_property(exes GLOBAL PROPERTY TESS_EXECUTABLES)
  if(TARGET tess_allocator)
    foreach(exe ${exes})
      target_link_libraries(${exe} PRIVATE tess_allocator)
    endforeach()
  endif()
  if(TARGET tess_sanitizer_hooks)
    foreach(exe ${exes})
      target_link_libraries(${exe} PRIVATE tess_sanitizer_hooks)
    endforeach()
  endif()
  _tess_write_library_map()
endfunction()
