#!/bin/sh
# Installs what is missing, then builds and runs every test three ways:
#   1. the normal build (build/, or $BUILD_DIR) and its whole test suite, run once more under
#      a locale that writes a decimal comma (de_DE.UTF-8, which install-deps.sh generates);
#      then the benchmark's key cases against their recorded ratios to the floor
#      (scripts/bench-check.sh, bench/expected.json); then the Debian package made from it, checked by lintian, installed with dpkg -i,
#      run and removed again (scripts/test-package.sh);
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-asan/, or $ASAN_BUILD_DIR), where any finding or leak fails its test;
#   3. the fuzz targets for a short fixed time each (scripts/fuzz.sh, build-fuzz/).
# Each ctest run starts the sound tests' own PulseAudio server with a null sink in its build
# folder (tests/sound/pulse-null-sink.sh, a CTest fixture) and stops it after them, also
# when a test fails.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
ASAN_BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}

BUILD_DIR="$BUILD_DIR" sh scripts/build.sh
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)"
LC_ALL=de_DE.UTF-8 ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)"
sh scripts/bench-check.sh "$BUILD_DIR"
sh scripts/test-package.sh "$BUILD_DIR"

BUILD_DIR="$ASAN_BUILD_DIR" sh scripts/build.sh -DCORVELLE_SANITIZE=ON
ctest --test-dir "$ASAN_BUILD_DIR" --output-on-failure --parallel "$(nproc)"

sh scripts/fuzz.sh
