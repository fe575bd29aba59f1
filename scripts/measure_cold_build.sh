#!/usr/bin/env bash
# Measures a cold run of the test command (scripts/test.sh) as CI meets it on a small machine: a fresh
# copy of the tree's tracked files, an empty compiler cache, the whole run held to two cores.
#   bash scripts/measure_cold_build.sh [CORES]     (CORES: a taskset list, 0,1 by default)
# Prints wall time and CPU time (user + system, all processes) for each step: the main build, the
# include and one-definition checks, the test run, the ThreadSanitizer build and run, the
# sanitized corpus replay's build and run; then the CPU-minutes per 10,000 lines of the project's own C and C++ files. The copy goes
# to a temporary folder (or $TESS_MEASURE_DIR) that is removed at the end unless TESS_MEASURE_KEEP=1.
# Wall time depends on what else the machine runs at the same time; CPU time much less so.
set -euo pipefail
cd "$(dirname "$0")/.."
CORES=${1:-0,1}
SRC=$(pwd -P)
WORK=${TESS_MEASURE_DIR:-$(mktemp -d /tmp/tess-cold.XXXXXX)}
mkdir -p "$WORK"
if [[ "${TESS_MEASURE_KEEP:-0}" != 1 ]]; then trap 'rm -rf "$WORK"' EXIT; fi

# The tracked files as they are in the working tree (changes not yet committed included).
git ls-files -z | tar -C "$SRC" --null -T - -cf - | tar -C "$WORK" -xf -
cd "$WORK"
mkdir -p ccache
export CCACHE_DIR="$WORK/ccache"
unset TESS_BUILD_DIR TESS_FUZZ_BUILD_DIR TESS_CMAKE_ARGS
bash scripts/setup.sh > /dev/null

LOG="$WORK/steps.log"
: > "$LOG"
# step <name> <command...>: runs the command on the chosen cores and records wall, user and system seconds.
step() {
  local name=$1; shift
  local out="$WORK/$name.out"
  /usr/bin/time -f "%e %U %S" -o "$WORK/$name.time" taskset -c "$CORES" "$@" > "$out" 2>&1 || {
    echo "measure_cold_build: step $name failed (output in $out):" >&2
    tail -30 "$out" >&2
    TESS_MEASURE_KEEP=1
    trap - EXIT
    exit 1
  }
  echo "$name $(cat "$WORK/$name.time")" >> "$LOG"
}

export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
step main_build bash scripts/build.sh
step include_check python3 scripts/check_includes.py build/tess_libraries.json
step one_definition_check python3 scripts/check_one_definition.py
step test_run bash -c 'source scripts/sanitizers/options.sh && Keep_Graphics_Driver_Loaded build &&
  ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600'
step tsan_build_and_run bash scripts/tsan_threads.sh
step fuzz_replay_build_and_run bash scripts/fuzz_replay.sh

lines=$(git -C "$SRC" ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.inl' '*.c' | (cd "$SRC" && xargs -0 cat) | wc -l)
cores=$(taskset -c "$CORES" nproc)
awk -v lines="$lines" -v cores="$cores" '
  { wall += $2; cpu = $3 + $4; tcpu += cpu
    printf "%-24s wall %6.1f min   cpu %6.1f min\n", $1, $2 / 60, cpu / 60 }
  END {
    printf "%-24s wall %6.1f min   cpu %6.1f min   on %d cores\n", "total", wall / 60, tcpu / 60, cores
    printf "own C/C++ lines %d: %.2f CPU-minutes per 10,000 lines\n", lines, tcpu / 60 / (lines / 10000) }' "$LOG"
