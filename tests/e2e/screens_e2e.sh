#!/usr/bin/env bash
# The whole program on two monitors: Xvfb's one screen divided into RandR monitors with xrandr, monitors
# removed while the program runs, driven with xdotool and read through the diagnostics and settings files.
#   screens_e2e.sh BUNDLE_DIR SCENARIO
# Scenarios:
#   right      the cat lives on a second monitor right of the primary; that monitor goes
#   mid-drag   the monitor goes while the user carries the cat on it
#   left       a monitor left of the primary (negative design coordinates): the cat lives there, is
#              carried to the primary and back, and that monitor goes
#   above      a monitor above the primary: the cat lives there; that monitor goes
#   resolution the screen goes from 1920 × 1080 to 640 × 480 and back: the cat stands on its bottom
#   struts     i3 with its bar, which publishes no work area: the cat walks above the bar
#   strip      the cat and the virtual Touch Bar strip both shown: the cat walks above the strip
set -euo pipefail
source_bundle=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

desktop=openbox
case "$scenario" in
above) E2E_SCREEN_SIZE=1280x1600 ;;
resolution) E2E_SCREEN_SIZE=1920x1080 ;;
struts | strip) E2E_SCREEN_SIZE=1280x800 ;;
*) E2E_SCREEN_SIZE=2560x800 ;;
esac
[ "$scenario" = struts ] && desktop=i3
e2e_setup "$source_bundle" "$desktop"

# monitor NAME WIDTHxHEIGHT+X+Y [primary]: a monitor of 96 dpi; the primary one takes Xvfb's output.
monitor() {
    local name=$1 width height x y
    IFS='x+' read -r width height x y <<<"$2"
    local geometry="$width/$((width * 254 / 960))x$height/$((height * 254 / 960))+$x+$y"
    if [ "${3:-}" = primary ]; then
        xrandr --setmonitor "*$name" "$geometry" screen >/dev/null
    else
        xrandr --setmonitor "$name" "$geometry" none >/dev/null
    fi
}

# The held panel's x once it has caught up with the pointer: the same in two looks 0.1 s apart.
held_panel_x() {
    local a b tries
    b=$(panel_x)
    for ((tries = 0; tries < 50; tries++)); do
        sleep 0.1
        a=$b
        b=$(panel_x)
        [ "$a" = "$b" ] && { echo "$b"; return 0; }
    done
    fail "the held cat does not keep still"
}

# Whether the cat's panel stands on the line Y (X11 coordinates): its bottom edge there.
panel_bottom_is() {
    local y height
    read -r _ y _ height < <(window_frame "Desktop cat") || return 1
    [ "$((y + height))" = "$1" ]
}

# A click on the cat reaches it: it is drawn, takes clicks and is free of any earlier press.
cat_takes_a_click() {
    rm -f "$diagnostics"
    pat_cat || fail "a click on the cat was not a pat"
}

# The stored place matches a panel put down at X on the monitor at LEFT, WIDTH wide.
stored_place_is() {
    local want
    want=$(python3 "$e2e_lib/e2e.py" stored-position "$@")
    python3 -c "import sys; sys.exit(0 if abs($want - float('$(stored desktopPetPosition)')) < 0.01 else 1)"
}

# Carries the cat to X Y, on the 1280 × 800 monitor NAME whose left edge is at LEFT, and puts it down
# there: the stored screen is that monitor and the stored place is where the cat was put down.
carry_onto() {
    local to_x=$1 to_y=$2 name=$3 left=$4 x
    hold_cat
    carry_to "$to_x" "$to_y"
    wait_for 10 cat_inside "$left" 0 1280 800 || fail "the cat was not carried onto $name"
    # Read while held: once put down the cat may wander off.
    x=$(held_panel_x)
    xdotool mouseup 1
    wait_for 10 stored_is desktopPetScreen "$name" || fail "stored screen $(stored desktopPetScreen)"
    stored_place_is "$x" "$left" 1280 || fail "stored place $(stored desktopPetPosition) for a panel at $x"
}

case "$scenario" in
right | above)
    # The second monitor, right of or above the primary: where it is on the screen, and where the design
    # puts it (y grows upwards from the primary's bottom: the monitor above starts at 800).
    case $scenario in
    right) primary=1280x800+0+0 other=1280x800+1280+0 on_screen="1280 0" designed="1280 0" ;;
    above) primary=1280x800+0+800 other=1280x800+0+0 on_screen="0 0" designed="0 800" ;;
    esac
    monitor MAIN "$primary" primary
    monitor OTHER "$other"
    printf '[General]\ndesktopPetScreen=OTHER\n' >"$conf"
    start_app
    launched cat
    wait_for 10 cat_inside $on_screen 1280 800 || fail "the cat is not on its stored monitor: $(window_origin "Desktop cat")"
    reported_inside $designed 1280 800 || fail "reported frame $(report desktopFrame)"
    xrandr --delmonitor OTHER
    read -r _ _ x y <<<"${primary//[x+]/ }"
    wait_for 10 cat_inside "$x" "$y" 1280 800 || fail "the cat did not come to the primary: $(window_origin "Desktop cat")"
    wait_for 10 reported_inside 0 0 1280 800 || fail "reported frame $(report desktopFrame)"
    cat_takes_a_click
    end_app TERM
    stored_is desktopPetScreen MAIN || fail "stored screen $(stored desktopPetScreen)"
    python3 -c "import sys; sys.exit(0 if 0 <= float('$(stored desktopPetY)') < 800 else 1)" ||
        fail "stored height $(stored desktopPetY)"
    ;;
mid-drag)
    monitor MAIN 1280x800+0+0 primary
    monitor RIGHT 1280x800+1280+0
    printf '[General]\ndesktopPetScreen=RIGHT\n' >"$conf"
    start_app
    launched cat
    wait_for 10 cat_inside 1280 0 1280 800 || fail "the cat is not on its stored monitor"
    hold_cat
    carry_to 1900 300
    wait_for 10 cat_inside 1500 0 1060 500 || fail "the carried cat did not follow: $(window_origin "Desktop cat")"
    xrandr --delmonitor RIGHT
    wait_for 10 cat_inside 0 0 1280 800 || fail "the carried cat stayed off screen: $(window_origin "Desktop cat")"
    # The pointer where no monitor is any more: the cat stays on the primary.
    carry_to 2200 200
    sleep 0.3
    cat_inside 0 0 1280 800 || fail "the cat followed the pointer off every monitor: $(window_origin "Desktop cat")"
    # Back over the primary, the cat follows again.
    carry_to 600 300
    wait_for 10 cat_inside 200 0 700 500 || fail "the cat did not follow on the primary: $(window_origin "Desktop cat")"
    xdotool mouseup 1
    wait_for 10 stored_is desktopPetScreen MAIN || fail "putting the cat down stored the screen $(stored desktopPetScreen)"
    place_in_range "$(stored desktopPetPosition)" || fail "stored place $(stored desktopPetPosition)"
    python3 -c "import sys; sys.exit(0 if 0 <= float('$(stored desktopPetY)') <= 800 - $(layout_value cat-panel 2) else 1)" ||
        fail "stored height $(stored desktopPetY)"
    cat_inside 0 0 1280 800 || fail "the cat was put down off screen: $(window_origin "Desktop cat")"
    cat_takes_a_click
    ;;
left)
    monitor LEFT 1280x800+0+0
    monitor MAIN 1280x800+1280+0 primary
    printf '[General]\ndesktopPetScreen=LEFT\ndesktopPetPosition=%s\n' "$(layout_value place 1)" >"$conf"
    start_app
    launched cat
    wait_for 10 cat_inside 0 0 1280 800 || fail "the cat is not on its stored monitor: $(window_origin "Desktop cat")"
    # The primary's bottom-left corner is the origin: the left monitor lies at negative x.
    reported_inside -1280 0 1280 800 || fail "reported frame $(report desktopFrame)"
    carry_onto 1900 400 MAIN 1280
    carry_onto 500 400 LEFT 0
    xrandr --delmonitor LEFT
    wait_for 10 cat_inside 1280 0 1280 800 || fail "the cat did not come to the primary: $(window_origin "Desktop cat")"
    cat_takes_a_click
    ;;
resolution)
    # Xvfb knows one mode, its screen's size: give it a smaller one to change to, as a monitor has.
    xrandr --newmode 640x480 25.175 640 656 752 800 480 490 492 525 >/dev/null
    xrandr --addmode screen 640x480
    start_app
    launched cat
    # No panels under openbox here: the panel's bottom is the screen's bottom.
    wait_for 10 panel_bottom_is 1080 || fail "the cat does not start on the bottom: $(window_origin "Desktop cat")"
    xrandr --output screen --mode 640x480
    wait_for 10 panel_bottom_is 480 || fail "the cat is not on the small screen's bottom: $(window_origin "Desktop cat")"
    xrandr --output screen --mode 1920x1080
    wait_for 10 panel_bottom_is 1080 || fail "the cat floats above the bottom: $(window_origin "Desktop cat")"
    cat_takes_a_click
    end_app TERM
    stored_is desktopPetY 0 || fail "stored height $(stored desktopPetY)"
    ;;
struts)
    start_app
    launched cat
    bar_top=$(xwininfo -id "$(xdotool search --class '^i3bar$' | head -n 1)" |
        awk '/Absolute upper-left Y/ {print $NF}')
    [ "$bar_top" -lt 800 ] || fail "no bar along the bottom (top at $bar_top)"
    wait_for 10 panel_bottom_is "$bar_top" || fail "the cat does not walk on the bar at $bar_top: $(window_origin "Desktop cat")"
    wait_for 10 reported_inside 0 $((800 - bar_top)) 1280 "$bar_top" || fail "reported frame $(report desktopFrame)"
    cat_takes_a_click
    ;;
strip)
    printf '[General]\ncompanionDisplay=both\n' >"$conf"
    start_app
    launched cat
    wait_for 10 window_shown "Touch Bar" || fail "the strip is not shown"
    strip_top=$(window_origin "Touch Bar" | cut -d' ' -f2)
    wait_for 10 panel_bottom_is "$strip_top" || fail "the cat does not walk above the strip at $strip_top: $(window_origin "Desktop cat")"
    cat_takes_a_click
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "$scenario: passed"
