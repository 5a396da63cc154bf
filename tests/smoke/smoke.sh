#!/bin/sh
# Starts the real program on a virtual X display, photographs the screen, finds the viewport
# on the photograph (black, with the lime sine and the blue bars in it), checks that the
# window offers the program's icon at each size, then closes the main window as its close
# button would and expects the program to end with status 0.
#
# Usage: smoke.sh PROGRAM PROBE SCREENSHOT.png [ICON.png...]
# CORVELLE_SMOKE_SCREEN sets the virtual screen (1024x768x24 unless set); with
# CORVELLE_SMOKE_VIEWPORT_WIDTH the viewport must be that wide in the photograph's pixels
# (its zero axis may lose a pixel or two at the ends under the traces).
set -eu
program=$1
probe=$2
shot=$3

. "$(dirname "$0")/xvfb.sh"
on_xvfb smoke "${CORVELLE_SMOKE_SCREEN:-1024x768x24}" xvfb-run -- "$@"

shift 3 # the icons are left
"$program" &
pid=$!
status=0
if "$probe" wait Corvelle 20; then
    sleep 1 # the first paint
    "$probe" shot "$shot"
    "$probe" viewport "$shot" ${CORVELLE_SMOKE_VIEWPORT_WIDTH:-} || status=1
    if [ "$#" -gt 0 ]; then
        "$probe" icon Corvelle "$@" || status=1
    fi
    "$probe" close Corvelle
else
    status=1
fi

# The program should be gone a moment after its main window closed.
finish "$pid" "$status" "its main window was closed"
