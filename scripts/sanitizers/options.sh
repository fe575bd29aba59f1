# Sourced by the sanitizer scripts: runtime options for every sanitizer, with the suppression files of this
# folder. The suppressions name only the graphics driver, so a report in the program's own code still fails
# its test; races inside the driver or the sound library are dropped by the hook in driver_race_filter.cpp,
# which a ThreadSanitizer build links into every program. The hook needs the stacks of both accesses, so
# ThreadSanitizer keeps its longest access history (history_size=7), where an earlier access's stack is
# otherwise lost in long runs.
SANITIZER_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$SANITIZER_DIR/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="suppressions=$SANITIZER_DIR/tsan.supp:print_suppressions=0:second_deadlock_stack=1:history_size=7"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Mesa unloads its driver when the last display closes. The leak check runs at exit, after that: the driver's
# frames then show as an unknown module or under whatever library took their place, so no suppression by
# library name can match them, and what the driver kept in its globals counts as lost. For a build with
# AddressSanitizer this preloads the driver, which keeps it mapped to the end. The driver defines no
# allocation functions, so the sanitizer's still take its calls although its runtime is no longer the first
# library. Other builds are left as they are.
# Usage: Keep_Graphics_Driver_Loaded <build folder>
Keep_Graphics_Driver_Loaded() {
  local dri="" candidate
  grep -q '^TESS_SANITIZE:STRING=address$' "$1/CMakeCache.txt" 2>/dev/null || return 0
  for candidate in /usr/lib/*/dri/swrast_dri.so /usr/lib64/dri/swrast_dri.so; do
    if [[ -e "$candidate" ]]; then dri=$candidate; break; fi
  done
  [[ -n "$dri" && -e "$(dirname "$dri")/../libEGL_mesa.so.0" ]] || return 0
  export LD_PRELOAD="$(cd "$(dirname "$dri")/.." && pwd)/libEGL_mesa.so.0:$dri"
  export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
}

# Configures a sanitizer build folder. Sanitized code is built at -O1 with line tables only: reports keep
# their file and line, and the build takes about 40% less time than with the usual -O2 -g.
# Usage: Configure_Sanitizer_Build <folder> address|thread|undefined [further cmake arguments...]
# The folder compiles every test file unless the further arguments choose some (TESS_TEST_FILES_MATCHING):
# scripts/tsan_threads.sh and scripts/sanitize.sh thread share build-tsan.
Configure_Sanitizer_Build() {
  local folder=$1 sanitizer=$2
  shift 2
  cmake -S . -B "$folder" -G Ninja ${TESS_CMAKE_ARGS:-} -DTESS_SANITIZE="$sanitizer" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DTESS_TEST_FILES_MATCHING= "$@" > /dev/null
}
