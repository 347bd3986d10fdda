#!/usr/bin/env bash
# The desktop cat on the desktops people run, one desktop per run: what a user of that desktop expects of
# a cat that lives above their windows. Another program's windows are played by tumblefur-desktop-probe,
# filled with magenta so a screenshot tells them from the cat.
#   desktops_e2e.sh BUNDLE_DIR PROBE DESKTOP
# Every check runs and the failures are listed together, so one run shows all that a desktop gets wrong.
# Desktops listed in TUMBLEFUR_HEAVY_DESKTOPS run only with TUMBLEFUR_ALL_DESKTOPS=1 (else: skipped, 77).
set -euo pipefail
source_bundle=$1
probe=$2
desktop=$3
here=$(cd "$(dirname "$0")" && pwd)

if [[ " ${TUMBLEFUR_HEAVY_DESKTOPS:-} " == *" $desktop "* ]] && [ "${TUMBLEFUR_ALL_DESKTOPS:-0}" != 1 ]; then
    echo "$desktop: skipped (set TUMBLEFUR_ALL_DESKTOPS=1 to run it)"
    exit 77
fi

source "$here/lib.sh"
started=$SECONDS
# GNOME's headless session on a screen of the size its users have.
[ "$desktop" = gnome-wayland ] && export E2E_SCREEN_SIZE=1600x900
e2e_setup "$source_bundle" "$desktop"
size=${E2E_SCREEN_SIZE:-1280x800}
width=${size%x*}
height=${size#*x}

failures=()
check() {
    local what=$1; shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures+=("$what")
        # For a look at what went wrong: E2E_SHOTS names a folder for a screenshot of each failure.
        [ -z "${E2E_SHOTS:-}" ] || import -window root "$E2E_SHOTS/$desktop-${#failures[@]}.png" 2>/dev/null || true
    fi
}

# Starts a probe window: KIND X Y WIDTH HEIGHT TITLE. Its presses go to $work/probe-TITLE.log. Waits
# until it is shown (and, unless it is a menu, managed); its X window id is then in probe_id. Not in a
# subshell: the test must know every PID it started.
probe_pid=()
probe_ids=()
open_probe() {
    local kind=$1 title=$6 id=""
    "$probe" "$@" >"$work/probe-$title.log" 2>&1 &
    probe_pid+=($!)
    extra_pids="$extra_pids $!"
    wait_for 10 grep -q '^window ' "$work/probe-$title.log" || fail "the $title window did not open"
    id=$(awk '/^window / {print $2; exit}' "$work/probe-$title.log")
    if [ "$kind" != menu ]; then
        wait_for 10 managed "$id" || fail "$desktop never managed the $title window"
    fi
    wait_for 10 viewable "$id" || fail "the $title window is not shown"
    probe_id=$id
    probe_ids+=("$id")
}

# Ends the newest probe window, and waits until the window manager has let it go: the next window made
# gets its id, and one made before that may be taken for it (openbox then unframes the new window, and
# xcompmgr stops painting).
close_probe() {
    local last=$((${#probe_pid[@]} - 1)) id
    id=${probe_ids[$last]}
    kill "${probe_pid[$last]}" 2>/dev/null || true
    wait "${probe_pid[$last]}" 2>/dev/null || true
    probe_pid=("${probe_pid[@]:0:$last}")
    probe_ids=("${probe_ids[@]:0:$last}")
    wait_for 5 not_a_client "$id" || failures+=("$desktop kept the closed window $id in its client list")
}

not_a_client() {
    ! xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qiw "$(printf '0x%x' "$(($1))")"
}

managed() {
    xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state'
}

is_fullscreen() {
    xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN
}

viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'
}

panel_id() {
    window_id "Desktop cat"
}

# Whether the panel is mapped, or taken off the screen (as under a fullscreen window).
panel_viewable() {
    local id
    id=$(xdotool search --name "^Desktop cat\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && xwininfo -id "$id" | grep -q IsViewable
}

panel_unmapped() {
    local id
    id=$(xdotool search --name "^Desktop cat\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && xwininfo -id "$id" | grep -q IsUnMapped
}

# Where the panel is, shown or not (X Y WIDTH HEIGHT): a panel taken off the screen is looked for where
# it would be.
panel_frame() {
    local id
    id=$(xdotool search --name "^Desktop cat\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] || return 1
    xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ +Width:/ {w = $NF} /^ +Height:/ {h = $NF} END {print x, y, w, h}'
}

# Looks at the screen around the cat: MODE is `visible` (the cat's pixels show), `hidden` (nothing of it
# shows: the cat's rectangle is all background) or `bare` (around the cat the panel is invisible: every
# pixel of the panel and a margin around it, away from the cat, is background, so no box and no
# shadow). The background is read well above the panel. The cat may walk while the screen is read: the
# cat's rectangle is then the span of where it was before and after.
look() {
    local mode=$1 before after shot="$work/shot.rgb"
    before=$(panel_frame) || return 1
    shoot_screen "$shot" || return 1
    after=$(panel_frame) || return 1
    python3 - "$e2e_lib" "$shot" "$width" "$height" "$before" "$after" "$cat_size" "$mode" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from e2e import cat_rect
shot, W, H = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
before, after = tuple(map(int, sys.argv[5].split())), tuple(map(int, sys.argv[6].split()))
(bx, by, pw, _), (ax, ay, _, _) = before, after
size, mode = int(float(sys.argv[7])), sys.argv[8]
if abs(ax - bx) > 24 or ay != by:
    sys.exit(1)  # moved too far while the screen was read: look again
data = open(shot, "rb").read()
def pixel(x, y):
    i = 3 * (y * W + x)
    return data[i:i + 3]
def near(a, b, tolerance=8):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))
left, right = min(ax, bx), max(ax, bx)
(cx0, cy, _), (cx1, _, _) = cat_rect((left, by, *before[2:]), size), cat_rect((right, by, *before[2:]), size)
cx1 += size
background = pixel(min(max(left + pw // 2, 0), W - 1), max(by - 60, 0))
cat = [(x, y) for y in range(max(cy, 0), min(cy + size, H)) for x in range(max(cx0, 0), min(cx1, W))]
if mode == "visible":
    shown = sum(1 for x, y in cat if not near(pixel(x, y), background, 40))
    sys.exit(0 if shown >= 40 else 1)
if mode == "hidden":
    sys.exit(0 if all(near(pixel(x, y), background) for x, y in cat) else 1)
# Down to the cat's feet: below them the window beneath may have its own border, above a bar.
margin, clearance = 14, 14
bad = 0
for y in range(max(by - margin, 0), min(cy + size, H)):
    for x in range(max(left - margin, 0), min(right + pw + margin, W)):
        if cx0 - clearance <= x < cx1 + clearance and cy - clearance <= y < cy + size + clearance:
            continue
        if not near(pixel(x, y), background):
            bad += 1
sys.exit(0 if bad == 0 else 1)
PY
}

# The screen as 8-bit RGB rows, into the file given. A row whose X root shows no Wayland-native window
# gives its own.
shoot_screen() {
    import -window root -depth 8 "rgb:$1" 2>/dev/null
}

cat_shows() { look visible; }
cat_hidden() { look hidden; }
no_box() { look bare; }

# The first window of the property: xfwm4 writes it with a second, empty one.
active_window() {
    xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'
}

is_active() {
    local active
    active=$(active_window)
    [ -n "$active" ] && [ "$((active))" = "$(($1))" ]
}

# The X window ids of the root's children, topmost first, and the top-level window holding $1.
stacking() {
    xwininfo -root -children | awk '/^ +0x/ {print $1}'
}
top_level() {
    local id=$1 parent
    while :; do
        parent=$(xwininfo -id "$id" -children 2>/dev/null | awk '/Parent window id:/ {print $4}')
        [ -n "$parent" ] || return 1
        if xwininfo -id "$parent" 2>/dev/null | grep -q '(the root window)'; then
            printf '0x%x\n' "$id"
            return 0
        fi
        id=$parent
    done
}
# Whether top-level window $1 is stacked above top-level window $2.
stacked_above() {
    local upper lower
    upper=$(printf '0x%x' "$(($(top_level "$1")))")
    lower=$(printf '0x%x' "$(($(top_level "$2")))")
    for id in $(stacking); do
        [ "$((id))" = "$((upper))" ] && return 0
        [ "$((id))" = "$((lower))" ] && return 1
    done
    return 1
}

switch_workspace() {
    if [ "$desktop" = i3 ]; then
        i3-msg -q "workspace $(($1 + 1))"
    else
        wmctrl -s "$1"
    fi
    wait_for 5 bash -c "xprop -root _NET_CURRENT_DESKTOP | grep -q '= $1\$'"
}

not_demanding_attention() {
    ! xprop -id "$(panel_id)" _NET_WM_STATE 2>/dev/null | grep -q DEMANDS_ATTENTION
}

same_active_after_a_click_and_a_drag() {
    local before x y
    before=$(active_window)
    rm -f "$diagnostics"
    pat_cat || { echo "a click on the cat was not a pat" >&2; return 1; }
    hold_cat
    read -r x y < <(pointer_at)
    xdotool mousemove "$((x + 60))" "$y"
    sleep 0.1
    xdotool mousemove "$((x + 80))" "$y" mouseup 1
    # Putting the cat down stores its place.
    wait_for 5 bash -c "grep -q '^desktopPetPosition=' '$conf'" || { echo "the cat was not put down" >&2; return 1; }
    [ "$(active_window)" = "$before" ] || { echo "active window $before became $(active_window)" >&2; return 1; }
}

# A click of BUTTON (1 when not given) on an empty pixel of the panel, INSET pixels (15) from its top-left
# corner: the cat stands at its bottom middle.
click_goes_through() {
    local x y button=${1:-1} inset=${2:-15}
    read -r x y _ < <(panel_rect)
    xdotool mousemove "$((x + inset))" "$((y + inset))" click "$button"
    wait_for 3 grep -q "^press $((x + inset)) $((y + inset))\$" "$work/probe-under.log"
}

# The compositor's own pointer, which XTEST cannot reach, through the helper $remote_pointer (GNOME:
# RemotePointer.cpp, KWin: FakePointer.cpp), one command a call: `pointer move X Y`, `pointer down`,
# `pointer up`, `pointer click X Y` (and on GNOME `pointer key KEYSYM`).
start_pointer() {
    # exec: the PID bash gives is then the helper's own, for the test to end it by.
    coproc POINTER { WAYLAND_DISPLAY=$wayland_socket exec "$remote_pointer" 2>>"$work/pointer.log"; }
    extra_pids="$extra_pids $POINTER_PID"
    pointer move 1 1 || fail "the compositor's pointer cannot be had (see pointer.log)"
}
pointer() {
    local reply
    echo "$*" >&"${POINTER[1]}"
    read -r reply <&"${POINTER[0]}" || return 1
    [ "$reply" = ok ] || { echo "pointer $*: $reply" >>"$work/pointer.log"; return 1; }
}

# Clicks with the compositor's pointer where the cat is now, until a click is a pat (4 times at most: a
# walking cat can leave the point between the look and the click).
remote_pat() {
    local x y clicks
    for ((clicks = 0; clicks < 4; clicks++)); do
        read -r x y < <(cat_point)
        pointer click "$x" "$y"
        wait_event 4 "desktop pet stroked" && return 0
    done
    return 1
}

# Moves the compositor's pointer to X Y and prints the panel's x once a held panel has had a frame to
# follow.
remote_panel_x_after() {
    pointer move "$1" "$2"
    sleep 0.1
    panel_x
}

# One hold with the compositor's pointer: pressed at the cat's middle and moved by a pixel or two either
# way, as hold_cat does with XTEST. Prints `held` when the panel followed the pointer, `tap` when the
# press was a pat (the cat got it and did not pick itself up), `missed` when it went elsewhere (the cat
# walked away between the look and the press).
remote_hold() {
    local x y result=missed
    read -r x y < <(cat_point)
    rm -f "$diagnostics"
    pointer move "$x" "$y"
    pointer down
    follows_the_pointer remote_panel_x_after "$x" "$y" && result=held
    if [ "$result" = held ]; then
        # Carried a little way and put down.
        pointer move "$((x + 40))" "$y"
        pointer move "$((x + 60))" "$y"
    fi
    pointer up
    if [ "$result" != held ] && wait_event 2 "desktop pet stroked"; then
        result=tap
    fi
    echo "$result"
}

# Ten holds, each a new press: every press that reaches the cat picks it up.
ten_pickups() {
    local held=0 taps=0 misses=0 result
    while [ $((held + taps)) -lt 10 ] && [ "$misses" -lt 10 ]; do
        result=$(remote_hold)
        case "$result" in
        held) held=$((held + 1)) ;;
        tap) taps=$((taps + 1)) ;;
        *) misses=$((misses + 1)) ;;
        esac
        sleep 0.6
    done
    echo "holds with the compositor's pointer: $held picked up, $taps not ($misses missed the walking cat)"
    [ "$held" = 10 ]
}

# The program, the desktop cat only.
printf '[General]\ncompanionDisplay=desktop\n' >"$conf"
start_app
launched cat

# Where the panel is: on the screen's bottom, inside the screen, where the program put it.
placed_on_the_bottom() {
    local x y w h
    read -r x y w h < <(window_frame "Desktop cat")
    [ "$((y + h))" = "$height" ] && [ "$x" -ge 0 ] && [ "$((x + w))" -le "$width" ]
}

# Everything a user of a desktop with windows to click expects of the cat.
window_checks() {
    # The settings window opens at launch; closed, it is out of the screenshots and of the clicks.
    wmctrl -c "Tumblefur Settings" || true
    wait_for 10 bash -c '! xdotool search --onlyvisible --name "^Tumblefur Settings\$"' ||
        fail "the settings window did not close"

    # A window of another program under the cat, clicked (which activates and raises it) and raised.
    open_probe normal 0 0 "$width" "$height" under
    xdotool mousemove $((width / 2)) 120 click 1
    xdotool windowraise "$probe_id" 2>/dev/null || true
    check "above a clicked and raised window" wait_for 5 cat_shows
    # Long enough for the greeting's speech bubble to go.
    check "no box or shadow around the cat" wait_for 15 no_box
    check "a click on an empty pixel reaches the window beneath" click_goes_through
    check "a right-click on an empty pixel reaches the window beneath" click_goes_through 3 21
    check "the active window stays through a click and a drag on the cat" same_active_after_a_click_and_a_drag

    open_probe normal 0 0 "$width" "$height" newer
    check "above a newly opened window" wait_for 5 cat_shows

    # Another program's menu, and a window opened after it: the cat comes above the window, not the menu.
    open_probe menu 10 10 60 60 menu
    local menu=$probe_id
    open_probe normal 0 0 "$width" "$height" newest
    check "above the window opened after a menu" wait_for 5 cat_shows
    check "below another program's menu" stacked_above "$menu" "$(panel_id)"
    close_probe
    close_probe
    close_probe

    # Some window managers (fluxbox) take the state only when asked once the window is up.
    open_probe fullscreen 0 0 "$width" "$height" fullscreen
    is_fullscreen "$probe_id" || wmctrl -i -r "$probe_id" -b add,fullscreen
    wait_for 5 is_fullscreen "$probe_id" || failures+=("$desktop made no window fullscreen")
    xdotool windowactivate "$probe_id" 2>/dev/null || true
    wait_for 5 is_active "$probe_id" ||
        failures+=("$desktop did not activate the fullscreen window")
    check "below an active fullscreen window" wait_for 5 cat_hidden
    wmctrl -i -r "$probe_id" -b remove,fullscreen
    check "back above once the window leaves fullscreen" wait_for 5 cat_shows
    wmctrl -i -r "$probe_id" -b add,fullscreen
    check "below the window fullscreen again" wait_for 5 cat_hidden
    # Another window taking the focus: the fullscreen window is no longer the one the user looks at. (i3
    # shows nothing of a workspace but its fullscreen window, and manages no new one there meanwhile.)
    if [ "$desktop" != i3 ]; then
        local fullscreen=$probe_id
        open_probe normal 100 100 300 200 other
        xdotool windowactivate "$probe_id" 2>/dev/null || true
        if wait_for 5 is_active "$probe_id"; then
            check "back above once the fullscreen window loses the focus" wait_for 5 cat_shows
        else
            failures+=("$desktop did not activate a window over the fullscreen one")
        fi
        close_probe
        probe_id=$fullscreen
    fi
    close_probe
    check "back above once the fullscreen window is gone" wait_for 5 cat_shows

    # A window closed and another one opened and made fullscreen: the X server gives the new window the
    # closed one's id (a new client gets the id range the last one left), and openbox leaves that id
    # named as the active window meanwhile.
    local closed reused=""
    open_probe normal 100 100 300 200 closed
    closed=$probe_id
    xdotool windowactivate "$probe_id" 2>/dev/null || true
    wait_for 5 is_active "$probe_id" || true
    close_probe
    open_probe fullscreen 0 0 "$width" "$height" reopened
    [ "$((probe_id))" = "$((closed))" ] && reused=" (the closed window's id)"
    is_fullscreen "$probe_id" || wmctrl -i -r "$probe_id" -b add,fullscreen
    xdotool windowactivate "$probe_id" 2>/dev/null || true
    if wait_for 5 is_active "$probe_id"; then
        check "below a fullscreen window opened after another closed$reused" wait_for 5 cat_hidden
    else
        failures+=("$desktop did not activate the reopened fullscreen window")
    fi
    close_probe
    check "back above once that window is gone" wait_for 5 cat_shows

    wmctrl -n 4 >/dev/null 2>&1 || true
    if switch_workspace 1; then
        check "shown on workspace 2" wait_for 5 bash -c "xwininfo -id $(panel_id) | grep -q IsViewable"
        check "drawn on workspace 2" wait_for 5 cat_shows
        switch_workspace 0 || true
    else
        failures+=("could not switch to workspace 2")
    fi
}

# The bottom dock of Xfce's default layout: it hides when a window overlaps it and keeps no edge, so the
# cat walks along the screen's bottom, under it. Docks and bars stay above the cat.
bottom_dock() {
    local id
    for id in $(xfce_docks); do
        xwininfo -id "$id" | awk -v h="$height" '/Absolute upper-left Y/ {y = $NF} /^ +Height:/ {hh = $NF}
            END {exit !(y + hh == h && hh > 20)}' && { echo "$id"; return 0; }
    done
    return 1
}

# Whether the cat overlaps the span X WIDTH of the screen's bottom.
cat_under() {
    local cx cy size
    read -r cx cy size < <(cat_rect) || return 1
    [ "$((cx + size))" -gt "$1" ] && [ "$cx" -lt "$(($1 + $2))" ]
}

dock_checks() {
    wmctrl -c "Tumblefur Settings" || true
    wait_for 10 bash -c '! xdotool search --onlyvisible --name "^Tumblefur Settings\$"' ||
        fail "the settings window did not close"
    local dock x y w h
    wait_for 10 bottom_dock || fail "xfce4-panel showed no dock at the bottom"
    dock=$(bottom_dock)
    read -r x y w h < <(xwininfo -id "$dock" | awk '/Absolute upper-left X/ {x = $NF}
        /Absolute upper-left Y/ {y = $NF} /^ +Width:/ {w = $NF} /^ +Height:/ {h = $NF} END {print x, y, w, h}')
    check "on the screen's bottom under a dock that keeps no edge" wait_for 5 placed_on_the_bottom

    # A window of another program above the dock (which stays shown), clicked and raised: the cat comes
    # above the window and stays below the dock.
    open_probe normal 0 0 "$width" "$((height / 2))" under
    xdotool mousemove $((width / 2)) 120 click 1
    xdotool windowraise "$probe_id" 2>/dev/null || true
    check "above a clicked and raised window" wait_for 5 cat_shows
    check "below the dock" wait_for 5 stacked_above "$dock" "$(panel_id)"

    # The cat under the dock (it starts in the screen's middle, where the dock is), and the window raised
    # again.
    check "walking under the dock" wait_for 30 cat_under "$x" "$w"
    xdotool mousemove $((width / 2)) 120 click 1
    xdotool windowraise "$probe_id" 2>/dev/null || true
    check "below the dock while under it" wait_for 5 stacked_above "$dock" "$(panel_id)"
    check "above the raised window while under the dock" stacked_above "$(panel_id)" "$probe_id"
    [ -z "${E2E_SHOTS:-}" ] || import -window root "$E2E_SHOTS/$desktop-under-the-dock.png" 2>/dev/null || true
    close_probe
}

# No window manager, so no work area: a dock keeps the bottom edge by its strut alone, and nobody but the
# dock tells when it goes.
bare_dock_checks() {
    wait_for 10 window_shown "Desktop cat" || fail "the cat is not shown"
    check "on the screen's bottom" wait_for 5 placed_on_the_bottom
    local top=$((height - 300))
    "$probe" dock 0 "$top" "$width" 300 dock >"$work/probe-dock.log" 2>&1 &
    local dock_pid=$!
    extra_pids="$extra_pids $dock_pid"
    wait_for 10 grep -q '^window ' "$work/probe-dock.log" || fail "the dock did not open"
    check "on the dock's top once it opens" wait_for 5 panel_bottom_is "$top"
    end_helper "$dock_pid"
    check "back on the screen's bottom once the dock goes" wait_for 5 panel_bottom_is "$height"
}

panel_bottom_is() {
    local y h
    read -r _ y _ h < <(window_frame "Desktop cat") || return 1
    [ "$((y + h))" = "$1" ]
}

if [ "$desktop" = xfwm4-panel ]; then
    dock_checks
elif [ "$desktop" = none ]; then
    bare_dock_checks
elif [ "$desktop" = weston ]; then
    # XWayland draws no root window to look at; what goes wrong there is where the panel is put.
    check "placed on the screen's bottom, not where the window manager chose" wait_for 5 placed_on_the_bottom
elif [ "$desktop" = kwin-wayland ]; then
    remote_pointer=${TUMBLEFUR_FAKE_POINTER:?the fake input pointer helper}
    kwin_screenshot=${TUMBLEFUR_KWIN_SCREENSHOT:?the KWin screenshot helper}
    source "$here/kwin_wayland.sh"
    kwin_wayland_checks
elif [ "$desktop" = gnome-wayland ]; then
    remote_pointer=${TUMBLEFUR_REMOTE_POINTER:?the remote pointer helper}
    source "$here/gnome_wayland.sh"
    gnome_wayland_checks
else
    window_checks
fi
check "not demanding attention" not_demanding_attention
# mutter complains in its log when asked to stack a window it does not manage (it raises a dock as the
# pointer enters it and lowers it as it leaves).
check "no window-manager stacking of our unmanaged windows" \
    bash -c "! grep -s 'override_redirect' '$work/wm.log'"

app_running || fail "the program ended"

# The process's CPU time so far, in clock ticks.
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$app_pid/stat"
}

# Another client rewriting the work area as fast as it can: the program keeps up, is quiet once the
# flood ends, and answers SIGTERM during one at once.
if [ "$desktop" = openbox ]; then
    flood() {
        "$probe" flood 0 0 "$width" "$((height - 30))" flood >"$work/flood.log" 2>&1 &
        flood_pid=$!
        extra_pids="$extra_pids $flood_pid"
        wait_for 5 grep -q flooding "$work/flood.log" || fail "the flood did not start"
    }
    flood
    sleep 5
    end_helper "$flood_pid"
    # Work still queued shows as CPU time spent after the flood.
    sleep 1
    ticks=$(cpu_ticks)
    sleep 2
    spent=$(($(cpu_ticks) - ticks))
    hz=$(getconf CLK_TCK)
    echo "CPU in the 2 s after a 5 s flood: $((spent * 1000 / hz)) ms"
    [ "$spent" -le "$((hz / 2))" ] || failures+=("busy after a flood of work area changes ($spent ticks in 2 s)")
    flood
    sleep 2
    kill -TERM "$app_pid"
    sent=$(date +%s%N)
    # Ended once it is gone or a zombie waiting for us.
    app_gone() {
        [ ! -e "/proc/$app_pid" ] || [ "$(sed 's/.*) //' "/proc/$app_pid/stat" 2>/dev/null | cut -d' ' -f1)" = Z ]
    }
    until app_gone || [ $(($(date +%s%N) - sent)) -ge 1000000000 ]; do sleep 0.02; done
    answered=$((($(date +%s%N) - sent) / 1000000))
    end_helper "$flood_pid"
    if ! app_gone; then
        failures+=("SIGTERM during a flood of work area changes not answered within a second")
    else
        echo "SIGTERM during a flood answered in $answered ms"
        wait "$app_pid" || true
        app_pid=""
    fi
fi

echo "$desktop: $((SECONDS - started)) s"
if [ ${#failures[@]} -gt 0 ]; then
    for f in "${failures[@]}"; do echo "$desktop: $f" >&2; done
    fail "$desktop: ${#failures[@]} check(s) failed"
fi
echo "$desktop: passed"
