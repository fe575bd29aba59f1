# Decoding the recorded sector stream, ours against protobuf and flatbuffers decoding the same fields
# (Debian's libprotobuf-dev and protobuf-compiler, libflatbuffers-dev and flatbuffers-compiler, which
# scripts/setup.sh installs when TESS_CMAKE_ARGS holds -DTESS_BENCH=ON). The peers' code is generated
# from bench/session_decode.proto and bench/session_decode.fbs at build time.
tess_bench(session_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_decode_bench.cpp
           LIBS app_packets app_auxdata app_shared qfmath qflib dbgreport platform_kernel)
if(TESS_BENCH)
  find_package(Protobuf REQUIRED)
  find_program(TESS_FLATC flatc REQUIRED)
  find_path(TESS_FLATBUFFERS_INCLUDE_DIR flatbuffers/flatbuffers.h REQUIRED)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/session_decode_gen)
  file(MAKE_DIRECTORY ${gen})
  add_custom_command(
    OUTPUT ${gen}/session_decode.pb.cc ${gen}/session_decode.pb.h
    COMMAND protobuf::protoc --cpp_out=${gen} -I ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/session_decode.proto
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/session_decode.proto
    COMMENT "protoc session_decode.proto")
  add_custom_command(
    OUTPUT ${gen}/session_decode_generated.h
    COMMAND ${TESS_FLATC} --cpp -o ${gen} ${CMAKE_CURRENT_LIST_DIR}/session_decode.fbs
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/session_decode.fbs
    COMMENT "flatc session_decode.fbs")
  # The generated code is the peers' own: built without our warning flags.
  add_library(bench_session_decode_peers STATIC ${gen}/session_decode.pb.cc ${gen}/session_decode_generated.h)
  target_include_directories(bench_session_decode_peers SYSTEM PUBLIC ${gen} ${TESS_FLATBUFFERS_INCLUDE_DIR})
  target_link_libraries(bench_session_decode_peers PUBLIC protobuf::libprotobuf)
  target_link_libraries(bench_session_decode PRIVATE bench_session_decode_peers)
endif()
