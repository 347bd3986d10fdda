#!/usr/bin/env bash
# The desktop cat's panel on a real X server with a window manager (openbox), optionally with a
# compositor (xcompmgr): a click on a transparent pixel of the panel reaches the window beneath, a click
# on the cat reaches the view, a hold and drag moves the panel, the panel never takes the keyboard focus
# nor changes the active window, is an unmanaged window that stays above a clicked and a newly opened
# window, and shows no black box around the cat. Starts its own X
# server and ends everything it started, by PID.
# Usage: desktop_panel_test.sh DEMO_PROGRAM plain|composited SCREENSHOT_FILE
set -euo pipefail
demo=$1
mode=$2
screenshot=$3
source "$(dirname "$0")/../e2e/lib.sh"

e2e_on_fail() {
    echo "$mode: pointer: $(xdotool getmouselocation 2>&1); focus: $(xdotool getwindowfocus 2>&1)"
}

e2e_desktop openbox
if [ "$mode" = composited ]; then start_helper xcompmgr xcompmgr; fi
export QT_QPA_PLATFORM=xcb

start_helper demo "$demo" --at 300,300
wait_for 30 grep -q '^ready panel' "$work/demo.log" || fail "the panel never showed"
expected_compositor=false
[ "$mode" = composited ] && expected_compositor=true
compositor_is() { [ "$(grep '^compositor' "$work/demo.log" | tail -n 1)" = "compositor $1" ]; }
wait_for 10 compositor_is "$expected_compositor" ||
    fail "the panel did not see the compositor state '$expected_compositor'"

read -r _ _ panel panel_x panel_y _ _ < <(grep '^ready panel' "$work/demo.log")
read -r _ cat_x cat_y < <(grep '^cat ' "$work/demo.log")
read -r _ clear_x clear_y < <(grep '^transparent ' "$work/demo.log")
read -r _ beneath < <(grep '^beneath [0-9]' "$work/demo.log")

# Unmanaged: the window manager neither frames, focuses nor lists it, and it is on every workspace.
xwininfo -id "$panel" | grep -q "Override Redirect State: yes" || fail "the panel is a managed window"

# The window manager gives the focus to the window beneath; the panel must never take it.
focused_beneath() { [ "$(xdotool getwindowfocus)" = "$beneath" ]; }
wait_for 10 focused_beneath || fail "the window beneath never got the focus"

# No black box: the transparent part of the panel shows the green window beneath, the cat does not.
pixel() { convert "$screenshot" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
shows_green_around_the_cat() {
    import -window root "$screenshot" && [ "$(pixel "$clear_x" "$clear_y")" = "0,160,0" ] &&
        [ "$(pixel "$cat_x" "$cat_y")" != "0,160,0" ]
}
wait_for 10 shows_green_around_the_cat ||
    fail "at $clear_x,$clear_y the screen shows $(pixel "$clear_x" "$clear_y") instead of the green beneath" \
         "(cat at $cat_x,$cat_y: $(pixel "$cat_x" "$cat_y"))"

# A click on a transparent pixel passes through to the window beneath, which the window manager raises
# and activates: the cat stays above it.
xdotool mousemove --sync "$clear_x" "$clear_y" click 1
wait_for 10 grep -q "^beneath click $clear_x $clear_y\$" "$work/demo.log" ||
    fail "the click on a transparent pixel at $clear_x,$clear_y did not reach the window beneath"
wait_for 10 shows_green_around_the_cat || fail "the clicked window beneath covers the cat"
active=$(xdotool getactivewindow)
# A click on the cat reaches the view.
xdotool mousemove --sync "$cat_x" "$cat_y" click 1
wait_for 10 grep -qx tap "$work/demo.log" || fail "the click on the cat at $cat_x,$cat_y was not a tap"
if [ "$(grep -c '^beneath click' "$work/demo.log")" != 1 ]; then fail "the click on the cat also reached beneath"; fi

# Hold the cat, carry it 80 right and 30 up, let go.
xdotool mousemove "$cat_x" "$cat_y" mousedown 1
wait_for 10 grep -qx pickup "$work/demo.log" || fail "holding the cat did not pick it up"
xdotool mousemove $((cat_x + 40)) $((cat_y - 15))
xdotool mousemove $((cat_x + 80)) $((cat_y - 30))
wait_for 10 grep -qx "moved $((panel_x + 80)) $((panel_y - 30))" "$work/demo.log" || fail "the drag did not follow"
xdotool mouseup 1
wait_for 10 grep -qx release "$work/demo.log" || fail "letting go did not release the cat"
at_drop() {
    local geometry
    geometry=$(xwininfo -id "$panel")
    grep -q "Absolute upper-left X:  $((panel_x + 80))\$" <<<"$geometry" &&
        grep -q "Absolute upper-left Y:  $((panel_y - 30))\$" <<<"$geometry"
}
wait_for 10 at_drop || fail "the panel is not where the cat was dropped: $(xwininfo -id "$panel" | grep Absolute)"

focused_beneath || fail "the panel took the focus: $(xdotool getwindowfocus) instead of $beneath"
[ "$(xdotool getactivewindow)" = "$active" ] ||
    fail "a click and a drag on the cat made $(xdotool getactivewindow) active instead of $active"
grep -q '^stroke' "$work/demo.log" && fail "a hold became a stroke"

# A window opened over the cat maps above it, and the cat comes back on top; the rest of the panel shows
# the new window.
read -r drop_x drop_y < <(xwininfo -id "$panel" |
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
start_helper xterm xterm -bg blue -geometry 60x30+$((drop_x - 20))+$((drop_y - 20)) -title Cover
wait_for 10 xdotool search --onlyvisible --name '^Cover$' || fail "the covering window never showed"
clear_x=$((drop_x + 6)) clear_y=$((drop_y + 6))
# The cat may have changed its pose since it was put down: any drawing in the panel's area will do.
colours_in_panel() { convert "$screenshot" -crop "220x192+$drop_x+$drop_y" +repage -format %k info:; }
shows_cat_over_blue() {
    import -window root "$screenshot" && [ "$(pixel "$clear_x" "$clear_y")" = "0,0,255" ] &&
        [ "$(colours_in_panel)" -gt 3 ]
}
wait_for 10 shows_cat_over_blue ||
    fail "a new window covers the cat: $(colours_in_panel) colours in the panel's area," \
         "$(pixel "$clear_x" "$clear_y") at $clear_x,$clear_y"

# Placed exactly where asked, partly above and left of the screen included.
start_helper offscreen "$demo" --at -60,-50
wait_for 30 grep -q '^ready panel' "$work/offscreen.log" || fail "the second panel never showed"
read -r _ _ offscreen_panel _ < <(grep '^ready panel' "$work/offscreen.log")
placed_off_screen() {
    local geometry
    geometry=$(xwininfo -id "$offscreen_panel")
    grep -q "Absolute upper-left X:  -60\$" <<<"$geometry" && grep -q "Absolute upper-left Y:  -50\$" <<<"$geometry"
}
wait_for 10 placed_off_screen || fail "a panel asked for -60,-50 is at $(xwininfo -id "$offscreen_panel" | grep Absolute)"
echo "$mode: click-through, tap, drag, focus and placement hold; screenshot $screenshot"
