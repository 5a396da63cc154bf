#!/bin/sh
# A PulseAudio server of the tests' own, with one null sink and nothing else: no hardware,
# no session bus, no state outside DIR. Its socket is DIR/native.
#
#   pulse-null-sink.sh start DIR   starts it in the background and returns once it answers
#   pulse-null-sink.sh stop DIR    stops it and removes DIR
#
# The server runs as whoever calls this, root included (CI runs as root; a user-mode server
# then only warns), with its runtime, state and home folders all in DIR.
set -eu
action=$1
dir=$2
case "$dir" in
/*) ;;
*) dir="$PWD/$dir" ;; # the server takes absolute paths only
esac

export HOME="$dir/home"
export XDG_RUNTIME_DIR="$dir"
export XDG_CONFIG_HOME="$dir/home/.config"
export PULSE_RUNTIME_PATH="$dir/runtime"
export PULSE_STATE_PATH="$dir/state"
export PULSE_SERVER="unix:$dir/native"

case "$action" in
start)
    # A server left over from an interrupted run is stopped first.
    if [ -f "$PULSE_RUNTIME_PATH/pid" ]; then
        pulseaudio --kill 2>/dev/null || true
    fi
    rm -rf "$dir"
    mkdir -p "$HOME" "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
    chmod 700 "$dir" "$PULSE_RUNTIME_PATH"
    # -n: no default script; the two modules are all it has. The sink mixes in floats, as
    # a desktop's often does, so that a sound far below 16 bits reaches its monitor. It never exits on idle, and
    # --daemonize returns once the server is up.
    pulseaudio -n --daemonize=yes --use-pid-file=yes --exit-idle-time=-1 --disallow-exit=no \
        --disable-shm=yes --log-target=file:"$dir/server.log" \
        --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        --load="module-null-sink sink_name=corvelle_null rate=48000 channels=2 format=float32le" \
        --load="module-always-sink" 2>>"$dir/server.log" || {
        cat "$dir/server.log" >&2
        exit 1
    }
    i=0
    until pactl info >/dev/null 2>&1; do
        i=$((i + 1))
        if [ "$i" -gt 100 ]; then
            echo "pulse-null-sink: the server does not answer" >&2
            cat "$dir/server.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    pactl set-default-sink corvelle_null
    echo "PulseAudio with a null sink at $PULSE_SERVER"
    ;;
stop)
    if [ -f "$PULSE_RUNTIME_PATH/pid" ]; then
        pid=$(cat "$PULSE_RUNTIME_PATH/pid")
        pulseaudio --kill 2>/dev/null || kill "$pid" 2>/dev/null || true
        i=0
        while kill -0 "$pid" 2>/dev/null; do
            i=$((i + 1))
            if [ "$i" -gt 50 ]; then
                kill -9 "$pid" 2>/dev/null || true
                break
            fi
            sleep 0.1
        done
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
