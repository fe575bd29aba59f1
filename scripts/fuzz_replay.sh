#!/usr/bin/env bash
# Builds the fuzz targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer (into
# build-fuzz/, or $TESS_FUZZ_BUILD_DIR) and runs each over its corpus in fuzz/corpus/<target>/.
# Any sanitizer finding, failed check or leak fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/fuzz_env.sh

failed=()
start=$(date +%s)
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  files=("$corpus"*)
  [[ -e "${files[0]}" ]] || continue
  if ! "$BUILD_DIR/fuzz/fuzz_$target" "${files[@]}" > "$BUILD_DIR/fuzz/replay_$target.log" 2>&1; then
    failed+=("$target")
    grep -v -e '^Running: ' -e '^Executed ' "$BUILD_DIR/fuzz/replay_$target.log" | tail -40 >&2
  fi
done
echo "fuzz replay: $(ls fuzz/corpus | wc -l) targets in $(( $(date +%s) - start )) s"
if ((${#failed[@]})); then
  echo "fuzz replay: findings in ${failed[*]} (logs in $BUILD_DIR/fuzz/replay_<target>.log)" >&2
  exit 1
fi
