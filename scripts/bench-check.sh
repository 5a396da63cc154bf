#!/bin/sh
# Guards the paint's and the lab's speed: runs the benchmark's key cases (five repetitions
# each, pinned to one processor where taskset can do that), divides each median by the median
# of its floor, and fails when a ratio is more than twice the one recorded in
# bench/expected.json. A case "<Name>/<case>" has the floor "<Name>Floor/<case>" where the
# benchmark has one (the spectrum's: KISS FFT's real transform of the same length; a frame's:
# one memset of its surfaces), else "Floor/<size>", one memset of a surface of the size its
# name ends with. A run that fails is repeated once, and only a second failure fails the
# check, so that a busy machine does not; a case that got twice as slow fails both runs.
#
#   sh scripts/bench-check.sh [build folder]    (build/, or $BUILD_DIR, by default)
set -eu
cd "$(dirname "$0")/.."
# Figures with a decimal point, whatever the desktop's language.
export LC_ALL=C
BUILD_DIR=${1:-${BUILD_DIR:-build}}
BENCH="$BUILD_DIR/bench/corvelle-bench"
EXPECTED=bench/expected.json

if [ ! -x "$BENCH" ]; then
    echo "bench-check: $BENCH is missing; build with -DCORVELLE_BUILD_BENCH=ON (the default)" >&2
    exit 1
fi

# The recorded ratios, one "name": ratio pair a line.
cases=$(sed -n 's/^ *"\([A-Za-z]*\/[^"]*\)": *\([0-9.]*\),\{0,1\} *$/\1 \2/p' "$EXPECTED")
if [ -z "$cases" ]; then
    echo "bench-check: no ratios found in $EXPECTED" >&2
    exit 1
fi
# The benchmarks to run: every recorded case, its own floor where it has one, and the floors
# of the sizes.
filter=$(echo "$cases" | awk '{
    own = $1
    sub(/\//, "Floor/", own)
    printf "%s^%s$|^%s$", (NR > 1 ? "|" : ""), $1, own
}')
filter="^Floor/|$filter"

# One processor of those this process may run on, the last of its list.
pin=""
if command -v taskset >/dev/null 2>&1; then
    cpu=$(taskset -cp $$ 2>/dev/null | sed 's/.*: *//; s/.*[,-]//')
    if [ -n "$cpu" ] && taskset -c "$cpu" true 2>/dev/null; then
        pin="taskset -c $cpu"
    fi
fi

# Runs the cases; prints "name ratio expected verdict" a line and returns 1 when any ratio is
# beyond twice the recorded one.
run() {
    out=$(mktemp)
    # shellcheck disable=SC2086
    if ! QT_QPA_PLATFORM=offscreen $pin "$BENCH" --benchmark_filter="$filter" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_min_time=0.1 --benchmark_format=csv \
        >"$out" 2>/dev/null; then
        rm -f "$out"
        echo "bench-check: $BENCH failed" >&2
        return 2
    fi
    status=0
    echo "$cases" | awk -v results="$out" '
        BEGIN {
            # CSV rows: "name_median",iterations,real_time,cpu_time,time_unit,...
            scale["ns"] = 1; scale["us"] = 1e3; scale["ms"] = 1e6; scale["s"] = 1e9
            while ((getline line < results) > 0) {
                n = split(line, f, ",")
                if (n < 5 || f[1] !~ /_median"$/)
                    continue
                name = f[1]
                gsub(/^"|_median"$/, "", name)
                median[name] = f[3] * scale[f[5]]
            }
        }
        {
            name = $1
            own = name
            sub(/\//, "Floor/", own)
            size = name
            sub(/.*\//, "", size)
            floor = (own in median) ? median[own] : median["Floor/" size]
            if (!(name in median) || floor <= 0) {
                printf "%-40s no figure\n", name
                bad = 1
                next
            }
            ratio = median[name] / floor
            verdict = ratio > 2 * $2 ? "TOO SLOW" : "ok"
            if (ratio > 2 * $2)
                bad = 1
            printf "%-40s %8.2f x floor (recorded %.2f, limit %.2f)  %s\n", name, ratio, $2, 2 * $2, verdict
        }
        END { exit bad }' || status=1
    rm -f "$out"
    return $status
}

echo "bench-check: ${pin:-unpinned}; each median over its floor, against twice the recorded ratio"
if run; then
    exit 0
fi
echo "bench-check: a ratio is beyond its limit; running once more"
if run; then
    exit 0
fi
echo "bench-check: a case is more than twice as slow against its floor as recorded in $EXPECTED" >&2
exit 1
