#!/bin/sh
# Starts the real program on Wayland (Qt's own plugin, not through an X server), under a
# headless compositor of its own, and follows the program's side of the protocol: it must
# make its main window, titled "Corvelle", and attach a picture to it once the compositor
# has configured it. The program is then ended.
#
# Usage: wayland.sh PROGRAM
set -u
program=$1

if ! command -v weston >/dev/null 2>&1; then
    echo "wayland: weston is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
runtime=$(mktemp -d)
compositor=""
client=""
cleanup() {
    [ -n "$client" ] && kill "$client" 2>/dev/null
    [ -n "$compositor" ] && kill "$compositor" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$runtime"
unset DISPLAY
socket=corvelle-test

weston --backend=headless-backend.so --no-config --idle-time=0 --socket="$socket" >"$runtime/weston.log" 2>&1 &
compositor=$!
i=0
while [ ! -S "$runtime/$socket" ] && [ "$i" -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
if [ ! -S "$runtime/$socket" ]; then
    echo "wayland: the compositor did not start" >&2
    cat "$runtime/weston.log" >&2
    exit 1
fi

WAYLAND_DEBUG=client WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$program" >"$runtime/client.log" 2>&1 &
client=$!
shown=""
i=0
while [ "$i" -lt 200 ] && kill -0 "$client" 2>/dev/null; do
    if grep -q 'xdg_toplevel@[0-9]*\.set_title("Corvelle")' "$runtime/client.log" \
        && grep -q 'xdg_surface@[0-9]*\.configure(' "$runtime/client.log" \
        && grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$runtime/client.log"; then
        shown=1
        break
    fi
    sleep 0.1
    i=$((i + 1))
done
if [ -z "$shown" ]; then
    if kill -0 "$client" 2>/dev/null; then
        echo "wayland: no window titled Corvelle was shown" >&2
    else
        echo "wayland: corvelle ended before it showed its window" >&2
    fi
    grep -v '^\[' "$runtime/client.log" >&2
    exit 1
fi
echo "wayland: the main window was configured and drawn"
exit 0
