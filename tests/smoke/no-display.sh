#!/bin/sh
# Started where no display can be opened, the program says so in one line on standard error
# and ends with status 1: no abort, no core dump.
#
# Usage: no-display.sh PROGRAM
set -u
program=$1
err=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" 2>&1 >/dev/null)
rc=$?
printf 'stderr: %s\n' "$err"
if [ "$rc" -ne 1 ]; then
    echo "no-display: expected status 1, got $rc" >&2
    exit 1
fi
lines=$(printf '%s\n' "$err" | wc -l)
if [ "$lines" -ne 1 ]; then
    echo "no-display: expected one line on standard error, got $lines" >&2
    exit 1
fi
case "$err" in
*display*) ;;
*)
    echo "no-display: the line does not mention the display" >&2
    exit 1
    ;;
esac
