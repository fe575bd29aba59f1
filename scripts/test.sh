#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
python3 scripts/check_includes.py "${TESS_BUILD_DIR:-build}/tess_libraries.json"
python3 scripts/check_one_definition.py
source scripts/sanitizers/options.sh && Keep_Graphics_Driver_Loaded "${TESS_BUILD_DIR:-build}"
export SDL_VIDEODRIVER=offscreen
export ALSOFT_DRIVERS=null
ctest --test-dir "${TESS_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 600
bash scripts/tsan_threads.sh
bash scripts/fuzz_replay.sh
