# Sourced by the fuzz scripts from the repository root: configures (once) and builds the fuzz targets
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer into $BUILD_DIR (build-fuzz/, or
# $TESS_FUZZ_BUILD_DIR), and sets the sanitizer options of the other sanitizer steps.
BUILD_DIR=${TESS_FUZZ_BUILD_DIR:-build-fuzz}
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTESS_SANITIZE=address,undefined -DTESS_FUZZ=ON > /dev/null
fi
# As in the other sanitizer builds, -O1 with line tables: findings keep their file and line, and the
# build takes far less time than with -O2 -g. Set on every run, so that an older folder takes it too.
cmake -S . -B "$BUILD_DIR" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" > /dev/null
cmake --build "$BUILD_DIR" --target fuzz_all -j "$(nproc)"
source scripts/sanitizers/options.sh
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
