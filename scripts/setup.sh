#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  libsdl2-dev libgl-dev libgl1-mesa-dri libegl-dev libegl-mesa0
  libopenal-dev libmpg123-dev
  # OpenAL's client of a desktop's sound server: a test starts the program against a server that never answers.
  libpulse0
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core
  espeak-ng lame
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libinih-dev libglm-dev
  python3 locales lld universal-ctags
  clang libclang-rt-14-dev
  # An X server with its core fonts (the desktop's message box draws with them) and a window manager of
  # the tests' own, for the desktop's message box and the drawn pointer at a real display (the X test
  # extension's library moves and clicks the pointer there).
  xvfb xfonts-base openbox libx11-dev libxtst-dev
)
# The allocators the allocator benchmark measures against, and the CRC-32 code the CRC benchmark
# measures against: only for builds with the benchmarks.
if [[ "${TESS_CMAKE_ARGS:-}" == *TESS_BENCH=ON* ]]; then
  PACKAGES+=(libmimalloc-dev libjemalloc-dev)
  PACKAGES+=(libisal-dev libdeflate-dev)
  # The picture decoder the Targa benchmark measures against.
  PACKAGES+=(libstb-dev)
  # The archive library the archive benchmark measures against.
  PACKAGES+=(libphysfs-dev)
  # The broadphase the physics sweep-list benchmark measures against.
  PACKAGES+=(libbullet-dev)
  # The reliable-UDP library the reliable-UDP benchmark measures against.
  PACKAGES+=(libenet-dev)
  # The decoders the message decoding benchmark measures against, with their code generators.
  PACKAGES+=(libprotobuf-dev protobuf-compiler libflatbuffers-dev flatbuffers-compiler)
  # The text layout the message box benchmark measures against.
  PACKAGES+=(libpango1.0-dev)
fi

# djpeg, the independent decoder of the JPEG writer's tests; and the SHA-1, RC4 and JPEG
# benchmarks' peers, only for builds with the benchmarks.
PACKAGES+=(libjpeg-turbo-progs)
if [[ "${TESS_CMAKE_ARGS:-}" == *TESS_BENCH=ON* ]]; then
  PACKAGES+=(libssl-dev libjpeg-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, for the tests that numbers keep their C form whatever the locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  if ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen > /dev/null
  fi
  $SUDO locale-gen > /dev/null
  echo "setup: generated the locale de_DE.UTF-8"
fi

# The key an installer creates: its presence enables the character files.
# The store lies only in the user's own folders, as the program looks for it: no home, no store.
CONFIG_HOME=${XDG_CONFIG_HOME:-}
HOME_DIR=${HOME:-}
[[ "$HOME_DIR" == /* ]] || HOME_DIR=$(getent passwd "$(id -u)" | cut -d: -f6)
if [[ "$CONFIG_HOME" != /* ]]; then
  if [[ "$HOME_DIR" == /* ]]; then CONFIG_HOME="$HOME_DIR/.config"; else CONFIG_HOME=""; fi
fi
STORE="$CONFIG_HOME/tessival/registry.ini"
KEY='SOFTWARE\Quillfen Studios\Zeltrane\Tessival'
if [[ -z "$CONFIG_HOME" ]]; then
  echo "setup: no home folder (HOME is not set and the password database gives none): the registry key $KEY is not created" >&2
elif ! grep -qiF "[$KEY]" "$STORE" 2>/dev/null; then
  mkdir -p -m 700 "$(dirname "$STORE")"
  tmp=$(mktemp "$STORE.XXXXXX")
  if [[ -f "$STORE" ]]; then cat "$STORE" > "$tmp"; fi
  printf '[%s]\n' "$KEY" >> "$tmp"
  mv -f "$tmp" "$STORE"
  echo "setup: created registry key $KEY in $STORE"
fi
