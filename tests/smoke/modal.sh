#!/bin/sh
# The modal information window and the error dialog as a desktop user meets them, on a
# virtual X display, without a window manager (the probe and xdotool play its part) or, with
# CORVELLE_SMOKE_WM=openbox, under openbox:
#   - the information window is a dialog transient for the main window, and active;
#   - minimised, it comes back when the main window is clicked (or, where the window manager
#     minimised the main window with it, as openbox does, when the main window is brought
#     back as a taskbar does), and is the active window again;
#   - taken off the screen behind the program's back, it comes back on a click on the main
#     window;
#   - destroyed from outside (xdotool windowclose), it lets the main window go, and "?"
#     shows it again;
#   - an error dialog destroyed from outside lets the main window go as well, and the
#     program still closes and ends with status 0.
#
# Usage: modal.sh PROGRAM PROBE
set -eu
program=$1
probe=$2

. "$(dirname "$0")/xvfb.sh"
# shellcheck disable=SC2086 # the window manager, if one is asked for, is one more tool to find
on_xvfb modal 1024x768x24 xvfb-run xdotool xprop ${CORVELLE_SMOKE_WM:-} -- "$@"
start_window_manager

fail() {
    echo "modal: $*" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit 1
}

# The one viewable window of that exact title, as a number.
window() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# "?" sits at (8, 8) in the title panel, 25 x 33, of the window's inside (a window manager's
# frame lies around it).
question() {
    xdotool mousemove --window "$main" 20 24 click 1
}

"$program" &
pid=$!
"$probe" wait Corvelle 20 || fail "the main window did not appear"
sleep 1
main=$(window Corvelle)
[ -n "$main" ] || fail "no main window found"

question
"$probe" wait "Corvelle Info" 5 || fail "\"?\" did not show the information window"
info=$(window "Corvelle Info")
transient=$(xprop -id "$info" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
[ "$((transient))" -eq "$main" ] || fail "the information window is not transient for the main window ($transient)"
"$probe" active "Corvelle Info" 5 || fail "the information window is not active"

# Minimised, it comes back when the user clicks the main window. A window manager may have
# minimised the main window with its dialog; then the user brings the main window back.
"$probe" minimize "Corvelle Info"
"$probe" gone "Corvelle Info" 5 || fail "the information window did not minimise"
if [ -n "$(window Corvelle)" ]; then
    xdotool mousemove --window "$main" 300 300 click 1
    how="a click on the main window"
else
    "$probe" activate Corvelle
    how="the main window brought back"
fi
"$probe" wait "Corvelle Info" 5 || fail "$how did not bring the minimised information window back"
"$probe" active "Corvelle Info" 5 || fail "$how brought the minimised information window back, not active"
sleep 0.5 # openbox animates a restore for 150 ms and drops the clicks that come meanwhile
xdotool mousemove --window "$main" 300 300 click 1
sleep 0.5
"$probe" active "Corvelle Info" 5 || fail "a click on the main window took the activation from the information window"

# Taken off the screen by another client, it comes back on a click on the main window.
"$probe" unmap "Corvelle Info"
sleep 0.5
xdotool mousemove --window "$main" 300 300 click 1
"$probe" wait "Corvelle Info" 5 || fail "a click on the main window did not bring back the unmapped information window"
"$probe" active "Corvelle Info" 5 || fail "the unmapped information window came back, not active"

# Destroyed from outside: the main window takes input again.
xdotool windowclose "$(window "Corvelle Info")"
"$probe" gone "Corvelle Info" 5 || fail "the information window is still there after windowclose"
sleep 0.5
question
"$probe" wait "Corvelle Info" 5 || fail "after windowclose, \"?\" did not show the information window again"
"$probe" close "Corvelle Info"
"$probe" gone "Corvelle Info" 5 || fail "the information window did not close"

# A frequency of 0 brings up the error dialog, a second window titled "Corvelle".
xdotool mousemove --window "$main" 240 92 click 1
xdotool key --clearmodifiers ctrl+a
xdotool type 0
xdotool key Return
dialog=""
i=0
while [ -z "$dialog" ] && [ "$i" -lt 50 ]; do
    dialog=$(xdotool search --onlyvisible --name '^Corvelle$' 2>/dev/null | grep -vx "$main" | head -n 1 || true)
    [ -n "$dialog" ] || sleep 0.1
    i=$((i + 1))
done
[ -n "$dialog" ] || fail "a frequency of 0 brought up no error dialog"
xdotool windowclose "$dialog"
sleep 0.5

# The main window is free again: closing it ends the program.
"$probe" close Corvelle
ends_soon "$pid" || fail "corvelle still runs after its main window was closed (a modal loop still waits?)"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || { echo "modal: corvelle ended with status $rc" >&2; exit 1; }
exit 0
