# What the scripts that start the real program on a virtual X display share. Source it with
#     . "$(dirname "$0")/xvfb.sh"
# from a script that was started as `sh SCRIPT ARGS...`.

# on_xvfb NAME SCREEN TOOL... -- ARGS...
# Outside the virtual display: checks that each TOOL is there (else names it, after NAME,
# and exits 1), then starts the calling script again with ARGS under xvfb-run on a screen of
# SCREEN and exits with its status. Inside it: returns at once, the program's platform left
# to Qt's choice and a sanitizer build told which leaks are the libraries' own.
on_xvfb() {
    on_xvfb_name=$1
    on_xvfb_screen=$2
    shift 2
    if [ -z "${CORVELLE_SMOKE_DISPLAY:-}" ]; then
        while [ "$1" != -- ]; do
            if ! command -v "$1" >/dev/null 2>&1; then
                echo "$on_xvfb_name: $1 is missing (scripts/install-deps.sh installs it)" >&2
                exit 1
            fi
            shift
        done
        shift
        CORVELLE_SMOKE_DISPLAY=1 exec xvfb-run -a -s "-screen 0 $on_xvfb_screen" sh "$0" "$@"
    fi
    unset QT_QPA_PLATFORM
    # Only a sanitizer build reads this.
    LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    export LSAN_OPTIONS
}

# start_window_manager: with CORVELLE_SMOKE_WM=openbox, starts openbox on the virtual display,
# with the configuration that its package ships (not the user's), waits until it manages the
# screen and stops it when the script ends. Without CORVELLE_SMOKE_WM: nothing.
start_window_manager() {
    [ -n "${CORVELLE_SMOKE_WM:-}" ] || return 0
    if [ "$CORVELLE_SMOKE_WM" != openbox ]; then
        echo "$on_xvfb_name: no window manager but openbox is known ($CORVELLE_SMOKE_WM)" >&2
        exit 1
    fi
    openbox --config-file /etc/xdg/openbox/rc.xml >/dev/null 2>&1 &
    start_window_manager_pid=$!
    trap 'kill "$start_window_manager_pid" 2>/dev/null || true' EXIT
    start_window_manager_i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        if [ "$start_window_manager_i" -ge 100 ]; then
            echo "$on_xvfb_name: openbox did not start" >&2
            exit 1
        fi
        sleep 0.1
        start_window_manager_i=$((start_window_manager_i + 1))
    done
}

# ends_soon PID: whether the process PID is gone within five seconds.
ends_soon() {
    ends_soon_i=0
    while kill -0 "$1" 2>/dev/null && [ "$ends_soon_i" -lt 50 ]; do
        sleep 0.1
        ends_soon_i=$((ends_soon_i + 1))
    done
    ! kill -0 "$1" 2>/dev/null
}

# finish PID STATUS WHEN: ends the script once the program PID has ended by itself, with
# STATUS, or with 1 when the program ended with another status than 0. A program that still
# runs five seconds on is said to still run after WHEN, killed, and the script ends with 1.
finish() {
    if ! ends_soon "$1"; then
        echo "$on_xvfb_name: corvelle still runs after $3" >&2
        kill "$1"
        wait "$1" || true
        exit 1
    fi
    finish_rc=0
    wait "$1" || finish_rc=$?
    if [ "$finish_rc" -ne 0 ]; then
        echo "$on_xvfb_name: corvelle ended with status $finish_rc" >&2
        exit 1
    fi
    exit "$2"
}
