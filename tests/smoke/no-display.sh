#!/bin/sh
# Started where no display can be opened, the program says so in one line on standard error,
# with the toolkit's own reason after it, and ends with status 1: no abort, no core dump.
#
# Usage: no-display.sh PROGRAM
set -u
program=$1
failed=0

# expect PLATFORM REASON: started on that platform plugin with no display, the one line
# says "cannot open a display" and holds REASON.
expect() {
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=$1 "$program" 2>&1 >/dev/null)
    rc=$?
    printf '%s: stderr: %s\n' "$1" "$err"
    if [ "$rc" -ne 1 ]; then
        echo "no-display: $1: expected status 1, got $rc" >&2
        failed=1
    fi
    lines=$(printf '%s\n' "$err" | wc -l)
    if [ "$lines" -ne 1 ]; then
        echo "no-display: $1: expected one line on standard error, got $lines" >&2
        failed=1
    fi
    case "$err" in
    *"cannot open a display: "*"$2"*) ;;
    *)
        echo "no-display: $1: the line does not say 'cannot open a display' with '$2'" >&2
        failed=1
        ;;
    esac
}

expect xcb "could not connect to display"
expect bogus 'platform plugin "bogus"'
exit "$failed"
