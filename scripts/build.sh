#!/usr/bin/env bash
# Configures and builds everything into build/ (or $TESS_BUILD_DIR); fast when nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TESS_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja ${TESS_CMAKE_ARGS:-} > /dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
