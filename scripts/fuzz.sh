#!/bin/sh
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/ (or the folder given as $FUZZ_BUILD_DIR) and runs every target at once for
# a fixed time ($FUZZ_SECONDS, 30 by default). Each run starts from the committed seeds in
# fuzz/corpus/<target>/ and keeps the inputs it adds in the build folder, never in the
# source tree. A crash, an exception other than the platform's, a sanitizer finding, a leak
# or an input that takes longer than its target's time limit fails the run; the input that
# did it is left in <build folder>/fuzz-artifacts/. The limit is a second for reading a
# number; a viewport may draw every one of up to 2^24 samples, which takes a few seconds
# under the sanitizers and the fuzzer's counters, so a paint has 15.
set -eu
cd "$(dirname "$0")/.."
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
TARGETS="number_text viewport lab setup"

cmake -S . -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVELLE_FUZZ=ON -DCORVELLE_BUILD_TESTS=OFF -DCORVELLE_BUILD_BENCH=OFF
build_targets=""
for t in $TARGETS; do
    build_targets="$build_targets fuzz_$t"
done
# shellcheck disable=SC2086
cmake --build "$FUZZ_BUILD_DIR" --parallel --target $build_targets

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
artifacts="$FUZZ_BUILD_DIR/fuzz-artifacts"
mkdir -p "$artifacts"
pids=""
for t in $TARGETS; do
    mkdir -p "$FUZZ_BUILD_DIR/fuzz-corpus/$t"
    case $t in
    viewport) limit=15 ;;
    *) limit=1 ;;
    esac
    "$FUZZ_BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$FUZZ_SECONDS" -timeout="$limit" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$t-" "$FUZZ_BUILD_DIR/fuzz-corpus/$t" "fuzz/corpus/$t" \
        >"$FUZZ_BUILD_DIR/fuzz-$t.log" 2>&1 &
    pids="$pids $!"
done

status=0
set -- $pids
for t in $TARGETS; do
    log="$FUZZ_BUILD_DIR/fuzz-$t.log"
    if wait "$1"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        done_line=$(grep '^Done ' "$log" || true)
        echo "fuzz_$t: ok, $runs executions ($done_line)"
    else
        status=1
        echo "fuzz_$t: FAILED, log in $log:"
        tail -n 60 "$log"
    fi
    shift
done
exit $status
