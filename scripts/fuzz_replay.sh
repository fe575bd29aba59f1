#!/usr/bin/env bash
# Replays every fuzz corpus (fuzz/corpus/<target>/) under AddressSanitizer and UndefinedBehaviorSanitizer:
# builds the replay program, which holds every target's entry, and the libraries it uses with clang into
# build-replay/ (or $TESS_REPLAY_BUILD_DIR), then runs each corpus as a test (FuzzReplay.<target>).
# Any sanitizer finding, failed check or leak fails the script. The code is built without optimisation:
# the replay runs each input once, so the build's time is what counts.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TESS_REPLAY_BUILD_DIR:-build-replay}
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTESS_SANITIZE=address,undefined > /dev/null
fi
cmake -S . -B "$BUILD_DIR" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG" > /dev/null
cmake --build "$BUILD_DIR" --target fuzz_replay -j "$(nproc)"
source scripts/sanitizers/options.sh
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
ctest --test-dir "$BUILD_DIR" -R '^FuzzReplay[.]' --output-on-failure -j "$(nproc)" --timeout 600
