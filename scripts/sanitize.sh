#!/usr/bin/env bash
# Builds everything with one sanitizer and runs every test headless under it:
#   bash scripts/sanitize.sh address|thread|undefined
# Each sanitizer has its own build folder next to the usual one (build-asan, build-tsan, build-ubsan).
# Reports inside the graphics driver are suppressed (scripts/sanitizers/); any other report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  address) short=asan ;;
  thread) short=tsan ;;
  undefined) short=ubsan ;;
  *) echo "usage: bash scripts/sanitize.sh address|thread|undefined" >&2; exit 2 ;;
esac
bash scripts/setup.sh
BUILD_DIR="${TESS_BUILD_DIR:-build}-$short"
source scripts/sanitizers/options.sh
Configure_Sanitizer_Build "$BUILD_DIR" "$1"
cmake --build "$BUILD_DIR" -j "$(nproc)"
Keep_Graphics_Driver_Loaded "$BUILD_DIR"
export SDL_VIDEODRIVER=offscreen
export ALSOFT_DRIVERS=null
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 900
