# A message box's text with one long word laid out, as the box the window layer draws lays it out (the
# glyphs' own widths) and as the desktop's box is given it, against Pango wrapping the same text at
# the same width in the same face (Debian libpango1.0-dev, installed for bench builds).
if(TESS_BENCH)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PANGOFT2 REQUIRED IMPORTED_TARGET pangoft2)
  set(TESS_BENCH_PANGO PkgConfig::PANGOFT2)
endif()
tess_bench(message_box SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_box_bench.cpp LIBS platform_window platform_gdi ${TESS_BENCH_PANGO})
