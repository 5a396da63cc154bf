#!/bin/sh
# Starts the real program on a virtual X display, opens the lab window with F2 as a user
# would, photographs it, then closes the main window (the lab still open) as its close
# button would and expects the program to end with status 0.
#
# Usage: lab.sh PROGRAM PROBE LAB-SHOT.png
set -eu
program=$1
probe=$2
shot=$3

. "$(dirname "$0")/xvfb.sh"
on_xvfb smoke 1024x768x24 xvfb-run xdotool convert -- "$@"

"$program" &
pid=$!
status=0
if "$probe" wait Corvelle 20; then
    sleep 1
    # Without a window manager the keys go to the window under the pointer.
    main=$(xdotool search --name '^Corvelle$' | head -n 1)
    xdotool mousemove --window "$main" 320 30
    xdotool key F2
    if "$probe" wait "Corvelle Lab" 20; then
        sleep 1 # the first paint
        "$probe" shot "$shot" "Corvelle Lab"
        # The time view draws the output in reddish purple.
        if [ "$(convert "$shot" -fill black +opaque '#CC79A7' -fill white -opaque '#CC79A7' -format '%[fx:mean>0]' info:)" != 1 ]; then
            echo "smoke: the lab window shows no output trace" >&2
            status=1
        fi
    else
        status=1
    fi
    "$probe" close Corvelle
else
    status=1
fi

finish "$pid" "$status" "its main window was closed with the lab open"
