#!/usr/bin/env bash
# The virtual Touch Bar on a real X server: a mouse click on the pet in the strip reaches the pet view as a
# tap; a click on the close box dismisses the presented bar, and the scene item becomes invisible; neither
# click takes the keyboard focus from our settings window. Starts its own Xvfb and ends everything it
# started, by PID.
# Usage: close_box_test.sh DEMO_PROGRAM SCREENSHOT_FILE
set -euo pipefail
demo=$1
screenshot=$2
work=$(mktemp -d)
xvfb_pid=""
demo_pid=""

cleanup() {
    local pid
    for pid in $demo_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits until the command succeeds, checking every 0.1 s for at most $1 seconds.
wait_for() {
    local limit=$1; shift
    local tries=$((limit * 10))
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        if [ "$tries" -le 0 ]; then return 1; fi
        sleep 0.1
    done
}

# Xvfb picks a free display number itself and reports it once it accepts clients, so parallel tests
# never race for the same number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! wait_for 20 grep -q '^[0-9][0-9]*$' "$work/display"; then
    echo "Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
display=":$(head -n 1 "$work/display")"

DISPLAY=$display QT_QPA_PLATFORM=xcb "$demo" --screenshot "$screenshot" >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!
if ! wait_for 30 grep -q '^ready closebox' "$work/demo.out"; then
    echo "the strip never showed its close box" >&2
    cat "$work/demo.out" "$work/demo.err" >&2
    exit 1
fi
grep -q '^scene visible true$' "$work/demo.out" || { echo "scene was never visible" >&2; exit 1; }
read -r _ _ x y < <(grep '^ready closebox' "$work/demo.out")
read -r _ pet_x pet_y < <(grep '^pet [0-9]' "$work/demo.out")
# The settings window holds the focus (there is no window manager, so nothing else moves it).
focus_before=$(DISPLAY=$display xdotool getwindowfocus)
if [ "$(DISPLAY=$display xdotool getwindowname "$focus_before")" != "Tumblefur" ]; then
    echo "the settings window does not have the focus before the clicks" >&2
    exit 1
fi

DISPLAY=$display xdotool mousemove "$pet_x" "$pet_y" click 1
if ! wait_for 10 grep -q '^pet tapped$' "$work/demo.out"; then
    echo "clicking the pet at $pet_x,$pet_y did not reach the pet view as a tap" >&2
    cat "$work/demo.out" "$work/demo.err" >&2
    exit 1
fi

DISPLAY=$display xdotool mousemove "$x" "$y" click 1
if ! wait_for 10 grep -q '^scene visible false$' "$work/demo.out"; then
    echo "clicking the close box at $x,$y did not hide the scene" >&2
    cat "$work/demo.out" "$work/demo.err" >&2
    exit 1
fi
# The strip never takes the focus, not even when clicked.
focus_after=$(DISPLAY=$display xdotool getwindowfocus)
if [ "$focus_after" != "$focus_before" ]; then
    echo "clicking the strip moved the focus from window $focus_before to $focus_after" \
         "($(DISPLAY=$display xdotool getwindowname "$focus_after" 2>/dev/null || true))" >&2
    exit 1
fi
# The launcher stays in the Control Strip.
only_launcher_left() {
    [ "$(grep '^strip items' "$work/demo.out" | tail -n 1)" = "strip items 0 controlstrip 1" ]
}
if ! wait_for 10 only_launcher_left; then
    echo "after the close box the strip shows '$(grep '^strip items' "$work/demo.out" | tail -n 1)'," \
         "expected only the launcher" >&2
    exit 1
fi
# Only for looking at: the compact strip's picture is taken a moment later.
wait_for 10 grep -q '^compact screenshot saved$' "$work/demo.out" || echo "no picture of the compact strip" >&2
echo "close box at $x,$y dismissed the bar; screenshot: $screenshot"
