#!/usr/bin/env bash
# Installs what is missing, builds, and starts the creator.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BIN="${TESS_BUILD_DIR:-build}/Tools/Pelloran/tessival"
if [[ -x "$BIN" ]]; then
  exec "$BIN" "$@"
fi
echo "run: the libraries are built; the creator program is not part of the build yet."
echo "run: once it is, this command starts $BIN $*"
