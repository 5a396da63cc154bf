#!/bin/sh
# Starts the real program on a virtual X display, opens the lab window with F2 as a user
# would, checks that it opened beside the main window and not over it, photographs it,
# resizes it to 1600 x 1000 and checks that its views grew with it, clicks the time view and
# presses Ctrl+C and checks that the clipboard holds the view as a PNG image and as SVG, then
# closes the main window (the lab still open) as its close button would and expects the
# program to end with status 0. The lab's settings go to a folder of the test's own, fresh each time.
#
# Usage: lab.sh PROGRAM PROBE LAB-SHOT.png
# CORVELLE_SMOKE_WM=openbox runs it under a window manager.
set -eu
program=$1
probe=$2
shot=$3

. "$(dirname "$0")/xvfb.sh"
on_xvfb smoke 2560x1440x24 xvfb-run xdotool xwininfo convert xclip -- "$@"
start_window_manager

XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"; kill "${start_window_manager_pid:-}" 2>/dev/null || true' EXIT

# frame WINDOW: the window's frame on the screen (the window manager's, where there is one),
# as "LEFT TOP RIGHT BOTTOM".
frame() {
    xwininfo -frame -id "$1" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
        END { print x, y, x + w, y + h }'
}
# ground PICTURE: how many of its pixels are the views' black ground.
ground() {
    convert "$1" -fill white +opaque black -format '%[fx:round((1 - mean) * w * h)]' info:
}

"$program" &
pid=$!
status=0
if "$probe" wait Corvelle 20; then
    sleep 1
    # Without a window manager the keys go to the window under the pointer.
    main=$(xdotool search --onlyvisible --name '^Corvelle$' | head -n 1)
    xdotool mousemove --window "$main" 320 30
    xdotool key F2
    if "$probe" wait "Corvelle Lab" 20; then
        sleep 1 # the first paint
        lab=$(xdotool search --onlyvisible --name '^Corvelle Lab$' | head -n 1)
        set -- $(frame "$main") $(frame "$lab")
        if [ "$5" -lt "$3" ] && [ "$1" -lt "$7" ] && [ "$6" -lt "$4" ] && [ "$2" -lt "$8" ]; then
            echo "smoke: the lab ($5,$6 to $7,$8) opened over the main window ($1,$2 to $3,$4)" >&2
            status=1
        fi
        "$probe" shot "$shot" "Corvelle Lab"
        # The time view draws the output in reddish purple.
        if [ "$(convert "$shot" -fill black +opaque '#CC79A7' -fill white -opaque '#CC79A7' -format '%[fx:mean>0]' info:)" != 1 ]; then
            echo "smoke: the lab window shows no output trace" >&2
            status=1
        fi
        before=$(ground "$shot")
        # Where the screen holds all of it, for the photograph.
        xdotool windowmove "$lab" 0 0
        xdotool windowsize "$lab" 1600 1000
        sleep 1
        "$probe" shot "$shot.large.png" "Corvelle Lab"
        after=$(ground "$shot.large.png")
        # The window grew by about 1.7 times its area; its views by more.
        if [ "$after" -le $((before * 3 / 2)) ]; then
            echo "smoke: the lab's views did not grow with it ($before pixels of ground, then $after)" >&2
            status=1
        fi
        # Ctrl+C on the time view, which a click in its middle (below the legend) focuses: the
        # program offers the clipboard as an image and as SVG, and the image is that view alone
        # (more than twice as wide as high, which both views together are not), with its output
        # trace.
        xdotool mousemove --window "$lab" 1100 300 click 1
        sleep 0.5
        xdotool key ctrl+c
        sleep 1
        clip=$shot.clipboard.png
        targets=$(xclip -selection clipboard -t TARGETS -o 2>/dev/null || true)
        if ! printf '%s\n' "$targets" | grep -qx 'image/png' || ! printf '%s\n' "$targets" | grep -qx 'image/svg+xml'; then
            echo "smoke: after Ctrl+C the clipboard offers no PNG and SVG (it offers: $(echo $targets))" >&2
            status=1
        elif ! xclip -selection clipboard -t image/png -o >"$clip" 2>/dev/null \
            || [ "$(convert "$clip" -format '%[fx:w>=400 && h>=150 && w>2*h]' info: 2>/dev/null)" != 1 ] \
            || [ "$(convert "$clip" -fill black +opaque '#CC79A7' -fill white -opaque '#CC79A7' -format '%[fx:mean>0]' info:)" != 1 ]; then
            echo "smoke: the clipboard's image after Ctrl+C is not the time view" >&2
            status=1
        elif ! xclip -selection clipboard -t image/svg+xml -o 2>/dev/null | grep -q '<svg'; then
            echo "smoke: the clipboard's SVG after Ctrl+C is not SVG" >&2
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
