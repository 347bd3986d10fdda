# Shared pieces of the whole-program tests: a private X server with a window manager, a private copy of
# the bundle (so the diagnostics file beside it is ours alone), private config and runtime folders, and
# helpers that wait on events rather than guessing times. Everything started is ended by PID.
# Source it, then call e2e_setup BUNDLE_DIR [DESKTOP]. E2E_SCREEN_SIZE (default 1280x800) sets the X
# screen's size, for tests that divide it into monitors. DESKTOP names the window manager (and the
# compositor or bar its users run with it) as `start_desktop` knows them; openbox when not given.

work=$(mktemp -d)
diagnostics=""
conf=""
xvfb_pid=""
wm_pid=""
app_pid=""
extra_pids=""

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

e2e_cleanup() {
    local pid
    for pid in $app_pid $extra_pids $wm_pid $xvfb_pid; do
        end_process "$pid"
    done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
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

e2e_setup() {
    local source_bundle=$1
    bundle="$work/build/Tumblefur"
    mkdir -p "$bundle"
    cp "$source_bundle/tumblefur" "$bundle/"
    cp -r "$source_bundle/CatSprites" "$bundle/"
    diagnostics="$work/build/touchbar-diagnostics.json"
    export XDG_CONFIG_HOME="$work/config"
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$XDG_CONFIG_HOME/Tumblefur" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    conf="$XDG_CONFIG_HOME/Tumblefur/Tumblefur.conf"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    # No session bus of the desktop's: the program must run without one.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

    if [ "${2:-}" = weston ]; then
        start_weston
        return 0
    fi
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN_SIZE:-1280x800}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 20 grep -q '^[0-9][0-9]*$' "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
    start_desktop "${2:-openbox}"
}

# weston without a screen, its X server (XWayland) for the program: no Xvfb. XWayland's display number is
# weston's choice, read from its log; the X server starts when the first X client connects.
start_weston() {
    desktop=weston
    local size=${E2E_SCREEN_SIZE:-1280x800}
    env -u DISPLAY weston --backend=headless-backend.so --width="${size%x*}" --height="${size#*x}" --xwayland \
        --socket="tumblefur-$$" --idle-time=0 >"$work/weston.log" 2>&1 &
    wm_pid=$!
    wait_for 20 grep -q 'xserver listening on display' "$work/weston.log" || fail "weston did not start XWayland"
    export DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
    wait_for 20 xdpyinfo || fail "XWayland did not answer"
}

# Starts a program that belongs to the desktop (a compositor, a session bus) and ends with the test.
desktop_helper() {
    local log=$1; shift
    "$@" >"$work/$log.log" 2>&1 &
    extra_pids="$extra_pids $!"
}

# A session bus of the desktop's own, for window managers that will not start without one, its address
# in `bus`; the program keeps running without any (DBUS_SESSION_BUS_ADDRESS stays as e2e_setup left it).
# Not in a subshell: the bus's PID must reach extra_pids.
desktop_bus() {
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/desktop-bus" >"$work/dbus.log" 2>&1 &
    extra_pids="$extra_pids $!"
    wait_for 10 grep -q . "$work/desktop-bus" || fail "the desktop's session bus did not start"
    bus=$(head -n 1 "$work/desktop-bus")
}

# Starts a desktop by name, as its users start it: the window manager, with the compositor or bar that
# makes the desktop what it is (openbox, xfwm4, xfwm4-compositor, fluxbox-picom, icewm-picom, i3, kwin,
# mutter, metacity). Window managers keep their files in a private home.
start_desktop() {
    desktop=$1
    local home="$work/home" bus
    mkdir -p "$home"
    case "$desktop" in
    openbox)
        # openbox names itself on the root window before it is ready to manage windows: a window mapped in
        # between stays unmapped and unmanaged. It runs the startup command once it is ready.
        HOME=$home openbox --startup "touch $work/openbox-ready" >"$work/openbox.log" 2>&1 &
        wm_pid=$!
        wait_for 20 test -f "$work/openbox-ready" || fail "openbox did not start"
        return 0
        ;;
    xfwm4 | xfwm4-compositor)
        # Its settings come through xfconf, over the session bus; its compositor is chosen on the command line.
        desktop_bus
        local compositor=off
        [ "$desktop" = xfwm4-compositor ] && compositor=on
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus NO_AT_BRIDGE=1 xfwm4 --compositor=$compositor >"$work/wm.log" 2>&1 &
        ;;
    fluxbox-picom)
        # Without a wallpaper setter its default start-up pops up a message box over the screen.
        mkdir -p "$home/.fluxbox"
        printf 'session.styleOverlay: %s\n' "$home/.fluxbox/overlay" >"$home/.fluxbox/init"
        printf 'background: none\n' >"$home/.fluxbox/overlay"
        printf '[begin] (fluxbox)\n[end]\n' >"$home/.fluxbox/menu"
        HOME=$home fluxbox -rc "$home/.fluxbox/init" >"$work/wm.log" 2>&1 &
        ;;
    icewm-picom)
        HOME=$home icewm >"$work/wm.log" 2>&1 &
        ;;
    i3)
        # A bar along the bottom, as i3's own default configuration has; no status line.
        printf '# i3 config file (v4)\nfont pango:DejaVu Sans 8\nbar {\n    position bottom\n}\n' >"$work/i3.conf"
        HOME=$home i3 -c "$work/i3.conf" >"$work/wm.log" 2>&1 &
        ;;
    kwin)
        desktop_bus
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus QT_QPA_PLATFORM=xcb kwin_x11 >"$work/wm.log" 2>&1 &
        ;;
    mutter)
        desktop_bus
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus mutter --x11 --sm-disable >"$work/wm.log" 2>&1 &
        ;;
    metacity)
        desktop_bus
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus metacity --sm-disable >"$work/wm.log" 2>&1 &
        ;;
    *)
        fail "unknown desktop $desktop"
        ;;
    esac
    wm_pid=$!
    wait_for 30 window_manager_ready || fail "$desktop did not start"
    case "$desktop" in
    *-picom)
        # Its shipped sample configuration: shadows on every window, inactive windows dimmed. Xvfb has no GL
        # and no vertical blank to wait for.
        desktop_helper picom picom --config /usr/share/doc/picom/examples/picom.sample.conf --backend xrender \
            --no-vsync
        wait_for 20 compositor_running || fail "picom did not start"
        ;;
    i3)
        wait_for 20 bar_shown || fail "i3bar did not show"
        ;;
    esac
}

# Whether the window manager manages windows: a window mapped now gets its WM_STATE. A window mapped
# before it is ready may stay unmanaged for good, so each try maps a new one.
window_manager_ready() {
    local probe state
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || return 1
    xmessage -name tumblefur-wm-probe -geometry +0+0 probe >/dev/null 2>&1 &
    probe=$!
    state=1
    wait_for 3 probe_managed && state=0
    kill "$probe" 2>/dev/null
    wait "$probe" 2>/dev/null
    return $state
}

probe_managed() {
    local id
    id=$(xdotool search --classname tumblefur-wm-probe 2>/dev/null | head -n 1)
    [ -n "$id" ] && xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state'
}

compositor_running() {
    [ -n "$(xdotool search --class '^picom$' 2>/dev/null | head -n 1)" ]
}

bar_shown() {
    xwininfo -root -tree 2>/dev/null | grep -q '"i3bar"'
}

start_app() {
    "$bundle/tumblefur" "$@" >"$work/app.log" 2>&1 &
    app_pid=$!
}

app_running() {
    kill -0 "$app_pid" 2>/dev/null
}

# Waits at most $1 seconds for the program to end and puts its exit status in exit_status.
wait_exit() {
    local limit=$1
    wait_for "$limit" bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end"
    exit_status=0
    wait "$app_pid" || exit_status=$?
    app_pid=""
}

# The value of a diagnostics key, as JSON text.
report() {
    python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))' "$diagnostics" "$1"
}

report_is() {
    [ -f "$diagnostics" ] && [ "$(report "$1" 2>/dev/null)" = "$2" ]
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

window_id() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

window_shown() {
    [ -n "$(window_id "$1")" ]
}

# Prints "X Y" of the window's top-left corner (its content, without decorations). xwininfo, because
# xdotool's geometry is off by the frame under a reparenting window manager.
window_origin() {
    local id
    id=$(window_id "$1")
    [ -n "$id" ] || return 1
    xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}

# Where the desktop cat's body is, now: the middle of the cat inside its 220 × 192 panel.
cat_point() {
    local origin x y size
    origin=$(window_origin "Desktop cat") || return 1
    read -r x y <<<"$origin"
    if [ -z "${cat_size:-}" ]; then
        cat_size=$(python3 -c 'import json,sys; print(int(json.load(open(sys.argv[1]))["desktopCatSize"]))' \
            "$diagnostics")
    fi
    size=$cat_size
    echo "$((x + 110)) $((y + 192 - 10 - size / 2))"
}

# Clicks a point of the settings window given in its own bottom-left based coordinates (430 × 370).
click_settings() {
    local origin x y
    origin=$(window_origin "Tumblefur Settings") || fail "no settings window"
    read -r x y <<<"$origin"
    xdotool mousemove "$((x + $1))" "$((y + 370 - $2))" click 1
}

# Prints "X Y" of the pointer.
pointer_at() {
    xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd' '
}

# The desktop cat's panel's x (X11 coordinates).
panel_x() {
    window_origin "Desktop cat" | cut -d' ' -f1
}

# Clicks the cat where it is now until a click is a pat, 4 times at most (a walking cat can leave the
# point between the look and the click, and then the click goes through to the desktop). The caller
# removes the diagnostics file first, so only a new pat counts.
pat_cat() {
    local x y clicks
    for ((clicks = 0; clicks < 4; clicks++)); do
        read -r x y < <(cat_point)
        xdotool mousemove "$x" "$y" click 1
        wait_for 4 report_is event '"desktop pet stroked"' && return 0
    done
    return 1
}

# Presses the cat at its middle and waits until it is held: then the panel follows the pointer exactly.
# Until the hold the pointer stays within 2 pixels of the press (the program reads the pointer when it
# gets to the press, perhaps after a move), so the press never becomes a stroke (more than 3 points).
# The pointer wiggles on one side of the press, each try the other side: a held cat at the edge of the
# screens cannot follow it outwards. A walking cat can leave the point between the look and the press,
# and then the press goes through to the desktop: let go and press it again where it is now.
hold_cat() {
    local x y side a b c d presses tries
    for ((presses = 0; presses < 8; presses++)); do
        read -r x y < <(cat_point)
        xdotool mousemove "$x" "$y" mousedown 1
        for ((tries = 0; tries < 16; tries++)); do
            side=$((tries % 2 ? -1 : 1))
            xdotool mousemove "$((x + 2 * side))" "$y"
            sleep 0.1
            a=$(panel_x)
            xdotool mousemove "$((x + side))" "$y"
            sleep 0.1
            b=$(panel_x)
            [ $((a - b)) = "$side" ] || continue
            # A cat walking on its own never goes back and forth with the pointer: two more steps to be sure.
            xdotool mousemove "$((x + 2 * side))" "$y"
            sleep 0.1
            c=$(panel_x)
            xdotool mousemove "$((x + side))" "$y"
            sleep 0.1
            d=$(panel_x)
            [ $((c - b)) = "$side" ] && [ $((c - d)) = "$side" ] && return 0
        done
        xdotool mouseup 1
        sleep 0.5
    done
    fail "pressing the cat never picked it up (last press at $x,$y)"
}
