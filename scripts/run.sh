#!/usr/bin/env bash
# Installs what is missing, builds (with the sample data), and starts the creator on the sample data,
# windowed unless arguments are given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD="$(cd "${TESS_BUILD_DIR:-build}" && pwd)"
cd "$BUILD/sample_data"
if [[ $# -eq 0 ]]; then set -- -W; fi
exec "$BUILD/Tools/Pelloran/Pelloran" "$@"
