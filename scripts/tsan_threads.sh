#!/usr/bin/env bash
# Runs the tests that start threads under ThreadSanitizer, in their own build folder (build-tsan), building
# only the test programs that hold such tests, and of those only the files that hold them (with their
# folders' helper files).
# Convention: a test that starts a thread has "Thread" in its suite or test name; this script refuses a test
# that starts one without it, so every new threaded test joins the run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${TESS_BUILD_DIR:-build}-tsan"
STARTS_THREAD='std::thread|std::jthread|std::async|pthread_create|[.]Execute[(]'
TEST_START='^(TEST|TEST_F|TEST_P|TYPED_TEST)[(]'

# Tests whose body starts a thread but whose name lacks "Thread" (a body ends at a "}" in the first column).
unnamed=$(grep -rlE --include='*.cpp' "$STARTS_THREAD" tests | xargs -r awk -v re="$STARTS_THREAD" -v test_start="$TEST_START" '
  FNR == 1 { name = "" }
  $0 ~ test_start { name = $0; sub(/^[A-Z_]+\(/, "", name); sub(/\).*/, "", name); sub(/, */, ".", name) }
  /^}/ { name = "" }
  name != "" && name !~ /Thread/ && $0 ~ re { print FILENAME ": " name; name = "" }')
if [[ -n "$unnamed" ]]; then
  echo "tsan_threads: these tests start threads but lack \"Thread\" in their name:" >&2
  echo "$unnamed" >&2
  exit 1
fi

source scripts/sanitizers/options.sh
# The files compiled: those that start a thread or hold a test named with "Thread".
THREAD_TESTS="$STARTS_THREAD|$TEST_START[A-Za-z0-9_, ]*Thread"
Configure_Sanitizer_Build "$BUILD_DIR" thread "-DTESS_TEST_FILES_MATCHING=$THREAD_TESTS"
# The test programs that hold those files, as the library map lists them (their files are compiled in
# unity batches, so the compile commands do not name them one by one).
targets=($(grep -rlE --include='*.cpp' "$STARTS_THREAD" tests | python3 -c '
import json, os, sys
programs = json.load(open(sys.argv[1]))["programs"]
files = {os.path.realpath(line.strip()) for line in sys.stdin if line.strip()}
names = {p["name"] for p in programs if p["name"].endswith("_tests") and files & {os.path.realpath(f) for f in p["files"]}}
print("\n".join(sorted(names)))' "$BUILD_DIR/tess_libraries.json"))
if ((${#targets[@]} == 0)); then
  echo "tsan_threads: no test starts a thread"
  exit 0
fi
cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"

export SDL_VIDEODRIVER=offscreen
export ALSOFT_DRIVERS=null
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600 -R 'Thread'
