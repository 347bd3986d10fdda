#!/usr/bin/env bash
# The virtual Touch Bar on a real X server: a mouse click on the pet in the strip reaches the pet view as a
# tap; a click on the close box dismisses the presented bar, and the scene item becomes invisible; neither
# click takes the keyboard focus from our settings window. Starts its own Xvfb and ends everything it
# started, by PID.
# Usage: close_box_test.sh DEMO_PROGRAM SCREENSHOT_FILE
set -euo pipefail
demo=$1
screenshot=$2
source "$(dirname "$0")/../e2e/lib.sh"

# No window manager: nothing but the clicks could move the focus.
e2e_desktop none
export QT_QPA_PLATFORM=xcb
start_helper demo "$demo" --screenshot "$screenshot"
out="$work/demo.log"
wait_for 30 grep -q '^ready closebox' "$out" || fail "the strip never showed its close box"
grep -q '^scene visible true$' "$out" || fail "scene was never visible"
read -r _ _ x y < <(grep '^ready closebox' "$out")
read -r _ pet_x pet_y < <(grep '^pet [0-9]' "$out")
# The settings window holds the focus.
focus_before=$(xdotool getwindowfocus)
[ "$(xdotool getwindowname "$focus_before")" = "Tumblefur" ] ||
    fail "the settings window does not have the focus before the clicks"

xdotool mousemove "$pet_x" "$pet_y" click 1
wait_for 10 grep -q '^pet tapped$' "$out" || fail "clicking the pet at $pet_x,$pet_y did not reach the pet view as a tap"

xdotool mousemove "$x" "$y" click 1
wait_for 10 grep -q '^scene visible false$' "$out" || fail "clicking the close box at $x,$y did not hide the scene"
# The strip never takes the focus, not even when clicked.
focus_after=$(xdotool getwindowfocus)
[ "$focus_after" = "$focus_before" ] ||
    fail "clicking the strip moved the focus from window $focus_before to $focus_after" \
        "($(xdotool getwindowname "$focus_after" 2>/dev/null || true))"
# The launcher stays in the Control Strip.
only_launcher_left() {
    [ "$(grep '^strip items' "$out" | tail -n 1)" = "strip items 0 controlstrip 1" ]
}
wait_for 10 only_launcher_left ||
    fail "after the close box the strip shows '$(grep '^strip items' "$out" | tail -n 1)', expected only the launcher"
# Only for looking at: the compact strip's picture is taken a moment later.
wait_for 10 grep -q '^compact screenshot saved$' "$out" || echo "no picture of the compact strip" >&2
echo "close box at $x,$y dismissed the bar; screenshot: $screenshot"
