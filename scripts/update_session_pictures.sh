#!/usr/bin/env bash
# Writes the reference pictures of the game client's end-to-end session
# (tests/data/session/client_end_to_end/*.png, 200 x 150) anew from a headless TCP run, after a change
# that is meant to alter what a screen shows. Look at every picture before committing them (git diff
# shows which changed). With a folder as argument, the full-size pictures are kept there too. The
# stored message transcript is written anew the same way with TESS_WRITE_TRANSCRIPTS=1.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TESS_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja ${TESS_CMAKE_ARGS:-} > /dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target creator_tests sample_data
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null TESS_PICTURES_UPDATE=1
if [[ $# -gt 0 ]]; then
  mkdir -p "$1"
  export TESS_PICTURES_DIR="$(cd "$1" && pwd)"
fi
# The test runs where ctest runs it, beside its executable (one session a process).
cd "$BUILD_DIR/Tools/Pelloran"
./creator_tests --gtest_filter='ClientEndToEnd.APlayersSessionOverTCP'
echo "update_session_pictures: written to tests/data/session/client_end_to_end/"
