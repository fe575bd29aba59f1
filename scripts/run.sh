#!/usr/bin/env bash
# Installs what is missing, builds the program and the sample data (not the tests, benchmarks or fuzz
# targets: scripts/build.sh builds everything), and starts the creator on the sample data, windowed
# unless arguments are given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${TESS_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja ${TESS_CMAKE_ARGS:-} > /dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target Pelloran sample_data
BUILD="$(cd "$BUILD_DIR" && pwd)"
cd "$BUILD/sample_data"
if [[ $# -eq 0 ]]; then set -- -W; fi
exec "$BUILD/Tools/Pelloran/Pelloran" "$@"
