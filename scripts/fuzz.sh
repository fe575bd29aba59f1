#!/usr/bin/env bash
# Fuzzes one target, or every target in turn, for a given time each:
#   scripts/fuzz.sh [TARGET|all] [SECONDS]     (default: all, 60)
# Each run starts from fuzz/corpus/<target>/ and grows a scratch corpus in
# build-fuzz/fuzz/scratch/<target>/ (the committed corpus is left as it is). Crashes are written to
# build-fuzz/fuzz/findings/<target>/. Copy inputs worth keeping into fuzz/corpus/<target>/ by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:-all}
SECONDS_EACH=${2:-60}

source scripts/fuzz_env.sh

if [[ "$TARGET" == all ]]; then
  targets=$(ls fuzz/corpus)
else
  targets=$TARGET
fi
status=0
for t in $targets; do
  scratch="$BUILD_DIR/fuzz/scratch/$t"
  findings="$BUILD_DIR/fuzz/findings/$t"
  mkdir -p "$scratch" "$findings" "fuzz/corpus/$t"
  echo "fuzz: $t for $SECONDS_EACH s"
  if ! "$BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$scratch" "fuzz/corpus/$t" \
      > "$BUILD_DIR/fuzz/fuzz_$t.log" 2>&1; then
    status=1
    echo "fuzz: $t found something; see $BUILD_DIR/fuzz/fuzz_$t.log and $findings/" >&2
  fi
done
exit $status
