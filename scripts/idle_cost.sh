#!/usr/bin/env bash
# What each creator screen costs while the user does nothing: walks the creator's screens headless in real
# time and prints, per screen, the program's CPU time in cores (every thread, the GL driver's too) and the
# frames presented per second over TESS_IDLE_SECONDS (10) after TESS_IDLE_SETTLE (3) seconds on it.
# TESS_IDLE_REUSE=0 has the device draw every layer of every frame (the frames' cost without reuse).
# Builds nothing: run it after scripts/build.sh (or a build of creator_tests) in ${TESS_BUILD_DIR:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TESS_BUILD_DIR:-build}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} TESS_IDLE_COST=1
cd "$BUILD_DIR/Tools/Pelloran"
exec ./creator_tests --gtest_filter='IdleCost.Screens' "$@" | grep -E '^idle|FAILED|Failure|PASSED'
