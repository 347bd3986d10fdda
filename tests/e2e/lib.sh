# The whole-program test library, for every e2e folder and the monkey run: a private X server with a
# desktop (desktop.sh), private config and runtime folders, the program or a demo started and every
# process ended by PID, waits with a deadline in seconds on an event (a window, a file, a report), the
# settings window's controls clicked by name and the desktop cat found in its panel (both from the
# layout the program's code tells, which the monkey run reads too, through e2e.py), patted, picked up and
# carried.
# Source it, then call e2e_setup BUNDLE_DIR [DESKTOP] for the program, or e2e_desktop [DESKTOP] alone for
# a demo. DESKTOP names the desktop as start_desktop knows it; openbox when not given.

e2e_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
layout="$work/layout.txt"
diagnostics=""
conf=""
xvfb_pid=""
wm_pid=""
app_pid=""
extra_pids=""
mounts=""

# Ends one process we started: asked first, killed after 5 s (fluxbox can hang in its own SIGTERM
# handler).
end_process() {
    local pid=$1 tries
    kill "$pid" 2>/dev/null || return 0
    for ((tries = 0; tries < 50; tries++)); do
        # Ended once it is gone or a zombie waiting for us.
        [ "$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)" = Z ] && break
        [ -e "/proc/$pid" ] || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# The newest first: a demo before the compositor it draws under, the window manager before its X server.
e2e_cleanup() {
    local pid pids=() i
    for pid in $xvfb_pid $wm_pid $extra_pids $app_pid; do pids+=("$pid"); done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        end_process "${pids[$i]}"
    done
    for mount in $mounts; do umount -l "$mount" 2>/dev/null || true; done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap e2e_cleanup EXIT

# A test may define e2e_on_fail to print more of what it knows when it fails.
fail() {
    echo "FAIL: $*" >&2
    if declare -F e2e_on_fail >/dev/null; then e2e_on_fail >&2 || true; fi
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    [ -f "$diagnostics" ] && { echo "--- diagnostics" >&2; cat "$diagnostics" >&2; }
    [ -f "$conf" ] && { echo "--- settings" >&2; cat "$conf" >&2; }
    exit 1
}

# Waits until the command succeeds, checking every 0.1 s for at most $1 seconds (however long each check
# takes).
wait_for() {
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
        sleep 0.1
    done
}

# Starts a program that ends with the test (a compositor, a bus, a demo): its output goes to
# $work/NAME.log, its PID to helper_pid. Not in a subshell: the PID must reach extra_pids.
start_helper() {
    local name=$1; shift
    "$@" >"$work/$name.log" 2>&1 &
    helper_pid=$!
    extra_pids="$extra_pids $helper_pid"
}

# Ends a helper started above, before the test ends.
end_helper() {
    end_process "$1"
    extra_pids=$(tr ' ' '\n' <<<"$extra_pids" | grep -vx "$1" | tr '\n' ' ')
}

# Private config and runtime folders, no session bus of the desktop's (the program must run without one).
# Mounts a small tmpfs of the test's own at $1 with the options $2 (a full or read-only disk), or skips
# the scenario (status 77) where mounting is not permitted.
mount_tmpfs() {
    mkdir -p "$1"
    if ! mount -t tmpfs -o "$2" tumblefur-e2e "$1" 2>"$work/mount.err"; then
        echo "skipped: a tmpfs cannot be mounted here ($(cat "$work/mount.err"))"
        exit 77
    fi
    mounts="$1 $mounts"
}

e2e_session() {
    export XDG_CONFIG_HOME="$work/config"
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$XDG_CONFIG_HOME/Tumblefur" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    conf="$XDG_CONFIG_HOME/Tumblefur/Tumblefur.conf"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
}

source "$e2e_lib/desktop.sh"

# What the tests take from the program's layout (the settings window's controls, the cat in its panel,
# the bounds of a stored place; rows as WholeProgramLayout.h describes them), printed by the program's own
# code: the probe tumblefur-e2e-layout, which the test's CMake names in TUMBLEFUR_E2E_LAYOUT_PROBE. Into
# $layout, and exported for e2e.py.
e2e_layout() {
    [ -x "${TUMBLEFUR_E2E_LAYOUT_PROBE:-}" ] || fail "TUMBLEFUR_E2E_LAYOUT_PROBE names no layout probe"
    QT_QPA_PLATFORM=offscreen "$TUMBLEFUR_E2E_LAYOUT_PROBE" >"$layout" 2>"$work/layout-probe.log" ||
        fail "the layout probe failed"
    export TUMBLEFUR_E2E_LAYOUT="$layout"
}

# A private copy of the bundle (so the diagnostics file beside it is ours alone), then the desktop.
e2e_setup() {
    local source_bundle=$1
    bundle="$work/build/Tumblefur"
    mkdir -p "$bundle"
    cp "$source_bundle/tumblefur" "$bundle/"
    cp -r "$source_bundle/CatSprites" "$bundle/"
    diagnostics="$work/build/touchbar-diagnostics.json"
    e2e_layout
    e2e_session
    e2e_desktop "${2:-}"
}

# --- The program ------------------------------------------------------------------------------------

start_app() {
    "$bundle/tumblefur" "$@" >"$work/app.log" 2>&1 &
    app_pid=$!
}

app_running() {
    kill -0 "$app_pid" 2>/dev/null
}

# Waits until the launch is done: the settings window is open and the diagnostics file written; with
# `cat`, the desktop cat is shown too. Its size is then in cat_size.
launched() {
    wait_for 60 window_shown "Tumblefur Settings" || fail "the settings window did not open"
    wait_for 10 test -f "$diagnostics" || fail "no diagnostics file beside the bundle"
    cat_size=$(report desktopCatSize | cut -d. -f1)
    if [ "${1:-}" = cat ]; then
        wait_for 10 window_shown "Desktop cat" || fail "the desktop cat is not shown"
    fi
}

# Waits at most $1 seconds for the program to end and puts its exit status in exit_status.
wait_exit() {
    local limit=$1
    wait_for "$limit" bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end"
    exit_status=0
    wait "$app_pid" || exit_status=$?
    app_pid=""
}

# Sends the program a signal (TERM when not given) and expects it to end within 10 s with status 0.
end_app() {
    kill "-${1:-TERM}" "$app_pid"
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "SIG${1:-TERM} ended the program with $exit_status"
}

# --- What it reports and stores -----------------------------------------------------------------------

# The value of a diagnostics key, as JSON text.
report() {
    python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))' "$diagnostics" "$1"
}

report_is() {
    [ -f "$diagnostics" ] && [ "$(report "$1" 2>/dev/null)" = "$2" ]
}

# Waits at most $1 seconds for the diagnostics file to report the event $2 (its phrase).
wait_event() {
    wait_for "$1" report_is event "\"$2\""
}

# The stored setting's value, as the INI file holds it (empty when absent).
stored() {
    python3 - "$conf" "$1" <<'PY'
import configparser, sys
p = configparser.RawConfigParser(strict=False, allow_no_value=True)
p.optionxform = str
try:
    # Hand-edited files may hold lines without '=' and bytes that are not UTF-8.
    p.read_string(open(sys.argv[1], encoding="utf-8", errors="replace").read())
    print(p.get("General", sys.argv[2]))
except Exception:
    print("")
PY
}

stored_is() {
    [ "$(stored "$1")" = "$2" ]
}

stored_differs() {
    [ "$(stored "$1")" != "$2" ]
}

# Field N of the layout's row KIND (its first field after the kind is 1).
layout_value() {
    awk -v kind="$1" -v field="$2" '$1 == kind { print $(field + 1); found = 1 } END { exit !found }' "$layout"
}

# Whether a stored place lies within the bounds of the layout's place row.
place_in_range() {
    awk -v place="$1" '$1 == "place" { found = 1; ok = place + 0 >= $2 && place + 0 <= $3 }
        END { exit !(found && ok && place ~ /^[0-9.eE+-]+$/) }' "$layout"
}

# --- Windows and the pointer --------------------------------------------------------------------------

window_id() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

window_shown() {
    [ -n "$(window_id "$1")" ]
}

# Closes the window titled $1 as a user does, with Alt+F4 once it is active; true once it no longer
# shows. On a loaded two-core machine the press right after the activation was once lost (the window
# stayed open for the 5 s waited): it is pressed again, up to three times. A window that ignores the
# close still fails.
close_with_keyboard() {
    local id
    for _ in 1 2 3; do
        id=$(window_id "$1")
        [ -n "$id" ] || return 0
        xdotool windowactivate --sync "$id" key alt+F4 2>/dev/null || true
        wait_for 3 bash -c "! xdotool search --onlyvisible --name '^$1\$' >/dev/null" && return 0
    done
    return 1
}

# Prints "X Y WIDTH HEIGHT" of the window (its content, without decorations). xwininfo, because
# xdotool's geometry is off by the frame under a reparenting window manager.
window_frame() {
    local id
    id=$(window_id "$1")
    [ -n "$id" ] || return 1
    xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ +Width:/ {w = $NF} /^ +Height:/ {h = $NF} END {print x, y, w, h}'
}

# Prints "X Y" of the window's top-left corner.
window_origin() {
    local frame
    frame=$(window_frame "$1") || return 1
    cut -d' ' -f1-2 <<<"$frame"
}

# Prints "X Y" of the pointer.
pointer_at() {
    xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd' '
}

# --- The settings window ------------------------------------------------------------------------------

# Prints "X Y" of a settings control's centre on the screen, by its name in the layout ("economyButton").
control_point() {
    local origin
    origin=$(window_origin "Tumblefur Settings") || return 1
    awk -v name="$1" -v origin="$origin" '
        BEGIN { split(origin, o, " ") }
        $1 == "control" && $2 == "content" { height = $6 }
        $1 == "control" && $2 == name { x = $3; y = $4; w = $5; h = $6; found = 1 }
        END { if (!found) exit 1; print o[1] + x + int(w / 2), o[2] + height - (y + int(h / 2)) }' "$layout"
}

click_control() {
    local x y
    read -r x y < <(control_point "$1") || fail "no settings window"
    xdotool mousemove "$x" "$y" click 1
}

# The pixels of the settings window's line under its title (the layout's subtitle), into the file $1:
# read from the window itself, which XWayland's root does not show.
subtitle_shot() {
    local id x y w h
    id=$(window_id "Tumblefur Settings")
    [ -n "$id" ] || return 1
    read -r x y w h < <(awk '$1 == "control" && $2 == "content" { height = $6 }
        $1 == "control" && $2 == "subtitle" { print $3, height - ($4 + $6), $5, $6 }' "$layout")
    command import -window "$id" -crop "${w}x$h+$x+$y" -depth 8 "rgb:$1"
}

subtitle_is() {
    subtitle_shot "$work/subtitle-now.rgb" && cmp -s "$1" "$work/subtitle-now.rgb"
}

subtitle_differs() {
    subtitle_shot "$work/subtitle-now.rgb" && ! cmp -s "$1" "$work/subtitle-now.rgb"
}

# Opens the pop-up list of a control and picks the entry the keys given lead to, once it is open.
pick_entry() {
    local control=$1; shift
    click_control "$control"
    python3 "$e2e_lib/e2e.py" wait-popup open 5 || fail "the $control list did not open"
    xdotool key "$@"
    python3 "$e2e_lib/e2e.py" wait-popup closed 5 || fail "the $control list stayed open"
}

# --- The desktop cat ----------------------------------------------------------------------------------

# Prints "X Y SIZE" of the cat's square (its top-left corner) on the screen, now: centred in its panel,
# its feet above the panel's bottom by the layout's cat-feet.
cat_rect() {
    local frame
    [ -n "${cat_size:-}" ] || cat_size=$(report desktopCatSize | cut -d. -f1)
    frame=$(window_frame "Desktop cat") || return 1
    awk -v frame="$frame" -v size="$cat_size" '$1 == "cat-feet" {
        split(frame, f, " "); print f[1] + int(f[3] / 2) - int(size / 2), f[2] + f[4] - $2 - size, size }' "$layout"
}

# Prints "X Y WIDTH HEIGHT" of the desktop cat's panel. Under XWayland its window covers only the part that
# shows, centred on the panel's middle and reaching down to its bottom.
panel_rect() {
    local frame
    frame=$(window_frame "Desktop cat") || return 1
    awk -v frame="$frame" '$1 == "cat-panel" { split(frame, f, " ");
        print f[1] + int(f[3] / 2) - int($2 / 2), f[2] + f[4] - $3, $2, $3 }' "$layout"
}

# Whether the cat is shown and wholly inside the rectangle X Y WIDTH HEIGHT (X11 coordinates). The cat,
# not its panel: at the top of a screen the panel's empty upper part may stick out.
cat_inside() {
    local x y size
    read -r x y size < <(cat_rect) || return 1
    [ "$x" -ge "$1" ] && [ "$y" -ge "$2" ] && [ $((x + size)) -le $(($1 + $3)) ] && [ $((y + size)) -le $(($2 + $4)) ]
}

# Whether the cat of the panel frame in the diagnostics file is inside X Y WIDTH HEIGHT (the design's
# coordinates: origin at the primary monitor's bottom-left corner, y up).
reported_inside() {
    python3 "$e2e_lib/e2e.py" reported-inside "$diagnostics" "$cat_size" "$@"
}

# Where the cat's body is, now: its square's middle.
cat_point() {
    local x y size
    read -r x y size < <(cat_rect) || return 1
    echo "$((x + size / 2)) $((y + size / 2))"
}

# The desktop cat's panel's x (X11 coordinates).
panel_x() {
    panel_rect | cut -d' ' -f1
}

# Clicks the cat where it is now until a click is a pat, 4 times at most (a walking cat can leave the
# point between the look and the click, and then the click goes through to the desktop). The caller
# removes the diagnostics file first, so only a new pat counts.
pat_cat() {
    local x y clicks
    for ((clicks = 0; clicks < 4; clicks++)); do
        read -r x y < <(cat_point)
        xdotool mousemove "$x" "$y" click 1
        wait_event 4 "desktop pet stroked" && return 0
    done
    return 1
}

# Whether the pressed panel follows the pointer as it wiggles by a pixel or two around X Y, each try on
# the other side. AFTER moves the pointer to the X Y given and prints the panel's x once it has had a
# frame to follow (panel_x_after with XTEST, remote_panel_x_after with the compositor's pointer).
follows_the_pointer() {
    local after=$1 x=$2 y=$3 side a b c d tries
    for ((tries = 0; tries < 16; tries++)); do
        side=$((tries % 2 ? -1 : 1))
        a=$("$after" "$((x + 2 * side))" "$y")
        b=$("$after" "$((x + side))" "$y")
        [ $((a - b)) = "$side" ] || continue
        # A cat walking on its own never goes back and forth with the pointer: two more steps to be sure.
        c=$("$after" "$((x + 2 * side))" "$y")
        d=$("$after" "$((x + side))" "$y")
        [ $((c - b)) = "$side" ] && [ $((c - d)) = "$side" ] && return 0
    done
    return 1
}

# Presses the cat at its middle and waits until it is held: then the panel follows the pointer exactly.
# The hold is told from the panel, not from the diagnostics file: the program writes that file at the
# events it logs (a pat, a sleep, a change of place), and picking the cat up is not one of them, so the
# file's desktopMood says "carried" only if something else happens to be logged during the hold.
# Until the hold the pointer stays within 2 pixels of the press (the program reads the pointer when it
# gets to the press, perhaps after a move), so the press never becomes a stroke (more than 3 points).
# The pointer wiggles on one side of the press, each try the other side: a held cat at the edge of the
# screens cannot follow it outwards. A walking cat can leave the point between the look and the press,
# and then the press goes through to the desktop: let go and press it again where it is now.
hold_cat() {
    local x y presses
    for ((presses = 0; presses < 8; presses++)); do
        read -r x y < <(cat_point)
        xdotool mousemove "$x" "$y" mousedown 1
        follows_the_pointer panel_x_after "$x" "$y" && return 0
        xdotool mouseup 1
        sleep 0.5
    done
    fail "pressing the cat never picked it up (last press at $x,$y)"
}

# Moves the pointer to X Y in steps of at most 100 pixels, as a hand would (a held cat is carried along).
carry_to() {
    local to_x=$1 to_y=$2 x y steps i
    read -r x y < <(pointer_at)
    local dx=$((to_x - x)) dy=$((to_y - y))
    dx=${dx#-}
    dy=${dy#-}
    steps=$(((dx > dy ? dx : dy) / 100 + 1))
    for ((i = 1; i <= steps; i++)); do
        xdotool mousemove "$((x + (to_x - x) * i / steps))" "$((y + (to_y - y) * i / steps))"
        sleep 0.02
    done
}

# Whether the panel has left the x given.
panel_left() {
    [ "$(panel_x)" != "$1" ]
}

# Moves the pointer to X Y and prints the panel's x once a held panel has had a frame to follow.
panel_x_after() {
    xdotool mousemove "$1" "$2"
    sleep 0.1
    panel_x
}
