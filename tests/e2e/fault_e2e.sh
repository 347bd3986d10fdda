#!/usr/bin/env bash
# The whole program under Xvfb with openbox while the world around it fails. One scenario per run:
#   fault_e2e.sh BUNDLE_DIR FAKE_LOGIND SCENARIO
# Scenarios:
#   compositor            xcompmgr starts and stops while the cat walks: never a black box around it
#   window-manager        openbox is killed, then another one starts: the program lives on, the cat's
#                         panel still never takes the focus and lets clicks beside the cat through
#   sleep-without-bus     no session bus; logind (a stand-in on a private system bus) announces sleep
#                         and wake twice each
#   settings-garbage      the settings file is overwritten with garbage, then a setting changes
#   settings-read-only    the settings file, then its folder, are made read-only, then settings change
#                         and the program ends: the file is left exactly as it was
#   settings-full-disk    the settings folder's disk (a small tmpfs) fills up, then settings change: it is
#                         said once on standard error and in the settings window until a save succeeds
#   settings-removed      the settings file is removed, then a setting changes: the file comes back
#   settings-hand-edited  a hand-edited settings file (a Latin-1 comment, a line without '=', a continued
#                         line, other sections and keys): a change and the end keep every other line
#   settings-fifo         a FIFO is the settings file at start: the program starts, ends on SIGTERM and
#                         leaves it alone
#   settings-fifo-later   the settings file is replaced by a FIFO while the program runs, then a setting
#                         changes: the change replaces the FIFO with a settings file
#   autostart-fifo        a FIFO is the start-at-login entry: the program starts and ends on SIGTERM
#   diagnostics-read-only the diagnostics file's folder is made read-only while events happen
#   diagnostics-system-folder the folder beside the bundle cannot be written from the start (as for an
#                         installed package): the diagnostics go to the user's state folder
#   sigterm-drag          SIGTERM while the cat is dragged off the screen's top edge
set -euo pipefail
source_bundle=$1
fake_logind=$2
scenario=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

e2e_setup "$source_bundle"

# Permissions do not hold back root: as root, the program runs without the capabilities that override
# them, so a read-only file is read-only to it too.
unprivileged=()
if [ "$(id -u)" = 0 ]; then
    unprivileged=(setpriv --bounding-set=-dac_override,-dac_read_search,-fowner --)
fi

# A plain desktop background, so that anything painted over it shows. A compositor paints its own
# (xcompmgr: grey), so each look compares with the background of the same screenshot, never black.
background_shown() {
    xsetroot -solid "#204060"
    command import -window root -crop 1x1+0+0 -depth 8 rgb:- | cmp -s - <(printf '\x20\x40\x60')
}
wait_for 10 background_shown || fail "the desktop background could not be set"

# Whether every pixel of the panel's two top corners (16 × 16, 4 px in) shows the background: the cat
# and its effects stay near the bottom middle of its panel, so anything else there is a box painted over
# the desktop.
panel_corners_clear() {
    local frame
    import -window root -depth 8 "rgb:$work/screen.rgb" || return 1
    frame=$(window_frame "Desktop cat") || return 1
    python3 - "$work/screen.rgb" $frame <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
x0, y0, panel_width = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
width, height = 1280, 800
background = data[(2 * width + 2) * 3:(2 * width + 2) * 3 + 3]
if background == bytes(3):
    print("the desktop itself is black", file=sys.stderr)
    sys.exit(1)
bad = []
for cx in (x0 + 4, x0 + panel_width - 20):
    for y in range(y0 + 4, y0 + 20):
        for x in range(cx, cx + 16):
            if 0 <= x < width and 0 <= y < height:
                i = (y * width + x) * 3
                if data[i:i + 3] != background:
                    bad.append((x, y, tuple(data[i:i + 3])))
if bad:
    print(f"{len(bad)} pixels differ from the desktop {tuple(background)}, first {bad[0]}", file=sys.stderr)
    sys.exit(1)
PY
}

# The panel shows no box now, and keeps showing none while the cat walks on for a while.
no_black_box() {
    local what=$1 i
    wait_for 15 panel_corners_clear || { panel_corners_clear || true; fail "$what: a box around the cat"; }
    for i in 1 2 3 4 5; do
        sleep 0.3
        panel_corners_clear || fail "$what: a box around the cat after $i looks"
    done
}

# Clicks a check box of the settings window (by its name) through the transparent top of the cat's
# panel: the settings window is moved so that the box lies under the panel's top middle, which the
# panel, kept above, covers. Only a click that passes the panel reaches it.
click_through_panel() {
    local id px py pw sx sy box_x box_y tries
    id=$(window_id "Tumblefur Settings")
    [ -n "$id" ] || fail "no settings window"
    # The box's centre relative to the window's content.
    read -r sx sy < <(window_origin "Tumblefur Settings")
    read -r box_x box_y < <(control_point "$1")
    box_x=$((box_x - sx)) box_y=$((box_y - sy))
    for tries in 1 2 3 4 5; do
        read -r px py pw _ < <(window_frame "Desktop cat") || fail "no cat panel"
        px=$((px + pw / 2)) py=$((py + 12))
        # Where the box's window must go; the window manager may add its frame, so correct once.
        local want_x=$((px - box_x)) want_y=$((py - box_y))
        xdotool windowmove --sync "$id" "$want_x" "$want_y" 2>/dev/null || true
        read -r sx sy < <(window_origin "Tumblefur Settings")
        xdotool windowmove --sync "$id" "$((2 * want_x - sx))" "$((2 * want_y - sy))" 2>/dev/null || true
        read -r sx sy < <(window_origin "Tumblefur Settings")
        [ "$sx" = "$want_x" ] && [ "$sy" = "$want_y" ] || continue
        # The cat walks: the point must still be well inside the panel's top.
        local cx cy
        read -r cx cy < <(window_origin "Desktop cat")
        if [ "$px" -ge "$((cx + 8))" ] && [ "$px" -le "$((cx + pw - 8))" ] && [ "$cy" = "$((py - 12))" ]; then
            xdotool mousemove "$px" "$py" click 1
            sleep 0.3
            # Out of the cat's way again (without a window manager nothing keeps the panel above it).
            xdotool windowmove --sync "$id" 0 0 2>/dev/null || true
            return 0
        fi
    done
    fail "could not put the settings window under the cat's panel"
}

# A click on the cat is a pat; afterwards the panel does not hold the focus.
pat_without_focus() {
    local cat
    rm -f "$diagnostics"
    pat_cat || fail "$1: a click on the cat was not a pat"
    cat=$(window_id "Desktop cat")
    [ "$(($(xdotool getwindowfocus 2>/dev/null || echo 0)))" != "$((cat))" ] || fail "$1: the cat took the focus"
}

file_digest() {
    sha256sum "$1" 2>/dev/null | cut -d' ' -f1
}

# A file QSettings (and any INI reader) takes whole: a [General] section, every line a key=value.
valid_ini() {
    python3 - "$1" <<'PY'
import configparser, sys
text = open(sys.argv[1], "rb").read().decode("utf-8")
p = configparser.RawConfigParser(strict=True, interpolation=None)
p.optionxform = str
p.read_string(text)
assert p.has_section("General"), "no [General]"
PY
}

# Every key in the file is one the program writes.
only_our_keys() {
    python3 - "$1" <<'PY'
import configparser, sys
p = configparser.RawConfigParser(strict=False, interpolation=None)
p.optionxform = str
p.read(sys.argv[1])
ours = {"companion", "companionDisplay", "petNickname", "economical", "gentleCheers", "desktopPetPosition",
        "desktopPetY", "desktopPetScreen", "desktopPetSize", "desktopPetPinned", "compactDesktopSizeV2"}
foreign = [(s, k) for s in p.sections() for k in p.options(s) if s != "General" or k not in ours]
if foreign:
    print("foreign keys:", foreign[:5], file=sys.stderr)
    sys.exit(1)
PY
}

case "$scenario" in
compositor)
    start_app
    launched cat
    # The settings window is not needed, and must not stand behind the cat.
    close_with_keyboard "Tumblefur Settings" || fail "the settings window did not close"

    no_black_box "without a compositor"
    start_helper xcompmgr xcompmgr
    no_black_box "after the compositor started"
    end_helper "$helper_pid"
    no_black_box "after the compositor stopped"
    start_helper xcompmgr xcompmgr
    no_black_box "after a compositor started again"
    app_running || fail "the program ended"
    ;;
window-manager)
    start_app
    launched cat
    click_through_panel economyButton
    wait_for 10 stored_is economical true || fail "before: a click beside the cat does not pass"
    pat_without_focus "before"
    kill -KILL "$wm_pid"
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=""
    wait_for 10 window_manager_gone || fail "openbox did not go"
    sleep 1
    app_running || fail "the program ended with the window manager"
    window_shown "Desktop cat" || fail "the cat went with the window manager"
    click_through_panel economyButton
    wait_for 10 stored_is economical false ||
        fail "without a window manager: a click beside the cat does not pass"
    pat_without_focus "without a window manager"
    openbox --replace --startup "touch $work/openbox2-ready" >"$work/openbox2.log" 2>&1 &
    wm_pid=$!
    wait_for 20 test -f "$work/openbox2-ready" || fail "the second openbox did not start"
    sleep 1
    app_running || fail "the program ended when a window manager came"
    window_shown "Desktop cat" || fail "the cat is gone under the new window manager"
    click_through_panel economyButton
    wait_for 10 stored_is economical true || fail "after: a click beside the cat does not pass"
    pat_without_focus "after"
    ;;
sleep-without-bus)
    # A private bus stands in for the system bus; the session bus is still missing (see lib.sh).
    start_helper dbus dbus-daemon --session --nofork --address="unix:path=$work/system-bus"
    wait_for 10 test -S "$work/system-bus" || fail "the private bus did not start"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system-bus"
    start_app
    launched cat
    sleep_signals() {
        "$fake_logind" "$@" >>"$work/logind.log" 2>&1 || fail "the stand-in for logind failed"
    }
    rm -f "$diagnostics"
    sleep_signals sleep
    wait_event 10 "screen/system sleep" || fail "the first sleep was not seen"
    rm -f "$diagnostics"
    sleep_signals sleep
    sleep_signals wake
    wait_event 10 "screen/system wake" || fail "the wake after two sleeps was not seen"
    sleep_signals wake
    rm -f "$diagnostics"
    sleep_signals sleep
    wait_event 10 "screen/system sleep" || fail "the sleep after two wakes was not seen"
    sleep_signals wake
    wait_event 10 "screen/system wake" || fail "the last wake was not seen"
    app_running || fail "the program ended"
    pat_without_focus "after the sleeps"
    ;;
settings-garbage)
    start_app
    launched cat
    head -c 4096 /dev/urandom >"$conf"
    printf '\n[General\ncompanion=\x01\neconomical=[\n' >>"$conf"
    click_control economyButton
    wait_for 10 stored_is economical true || fail "low power was not stored over the garbage"
    valid_ini "$conf" || fail "the file written over the garbage is not a whole INI file"
    only_our_keys "$conf" || fail "the garbage came back as settings"
    app_running || fail "the program ended"
    end_app TERM
    valid_ini "$conf" || fail "the file saved at the end is not a whole INI file"
    stored_is economical true || fail "the end lost low power"
    [ -n "$(stored desktopPetPosition)" ] || fail "the end did not store the cat's place"
    ;;
settings-read-only)
    printf '[General]\ndesktopPetPosition=0.3\ngentleCheers=true\n' >"$conf"
    # The program runs without the right to override permissions (see above).
    "${unprivileged[@]}" "$bundle/tumblefur" >"$work/app.log" 2>&1 &
    app_pid=$!
    launched cat
    before=$(file_digest "$conf")
    chmod a-w "$conf"
    click_control economyButton
    # The click on the cat after it is the sign that the click on the button has been handled.
    pat_without_focus "with a read-only file"
    [ "$(file_digest "$conf")" = "$before" ] || fail "the read-only file changed"
    chmod u+w "$conf"
    chmod a-w "$(dirname "$conf")"
    click_control remindersButton
    pat_without_focus "in a read-only folder"
    [ "$(file_digest "$conf")" = "$before" ] || fail "the file in the read-only folder changed"
    end_app TERM
    [ "$(file_digest "$conf")" = "$before" ] || fail "ending changed the file in the read-only folder"
    [ "$(ls -A "$(dirname "$conf")")" = "Tumblefur.conf" ] || fail "left behind: $(ls -A "$(dirname "$conf")")"
    chmod u+w "$(dirname "$conf")"
    ;;
settings-full-disk)
    mount_tmpfs "$(dirname "$conf")" size=64k
    printf '[General]\ndesktopPetPosition=0.3\n' >"$conf"
    start_app
    launched cat
    subtitle_shot "$work/saving.rgb" || fail "no settings window to look at"
    # Fill the disk; what fits is written, the rest is refused.
    head -c 1M /dev/zero >"$(dirname "$conf")/filler" 2>/dev/null || true
    click_control economyButton
    wait_for 10 grep -q "settings can't be saved" "$work/app.log" || fail "the failed save was not said"
    grep -q "settings can't be saved to $conf: No space left on device" "$work/app.log" ||
        fail "the line does not give the file and the reason: $(grep "can't be saved" "$work/app.log")"
    wait_for 10 subtitle_differs "$work/saving.rgb" || fail "the settings window still says everything saves"
    click_control remindersButton
    pat_without_focus "after a second failed save"
    [ "$(grep -c "can't be saved" "$work/app.log")" = 1 ] || fail "said more than once: $(cat "$work/app.log")"
    ! stored_is economical true || fail "a save on a full disk reached the file"
    # Room again: the next change saves everything, and the window says so again.
    rm "$(dirname "$conf")/filler"
    click_control economyButton
    wait_for 10 stored_is economical false || fail "the change after the disk had room was not saved"
    stored_is gentleCheers false || fail "the change made while the disk was full was not saved with it"
    wait_for 10 subtitle_is "$work/saving.rgb" || fail "the settings window did not say again that everything saves"
    [ -z "$(ls -A "$(dirname "$conf")" | grep -v '^Tumblefur.conf$')" ] ||
        fail "left behind: $(ls -A "$(dirname "$conf")")"
    end_app TERM
    ;;
settings-removed)
    printf '[General]\ndesktopPetPosition=0.3\n' >"$conf"
    start_app
    launched cat
    rm "$conf"
    click_control economyButton
    wait_for 10 stored_is economical true || fail "the next change did not write the file again"
    valid_ini "$conf" || fail "the new file is not a whole INI file"
    rm -r "$(dirname "$conf")"
    click_control remindersButton
    wait_for 10 stored_is gentleCheers false || fail "the next change did not make the folder again"
    valid_ini "$conf" || fail "the new file is not a whole INI file"
    end_app TERM
    [ -n "$(stored desktopPetPosition)" ] || fail "the end did not store the cat's place"
    ;;
settings-hand-edited)
    printf '; caf\xe9 au lait\n# notes without an equals sign\n[General]\nmotto="hello, world" ; mine\n' >"$conf"
    printf 'long=first \\\n  second\npetNickname="Tom, \\"Jerry\\" @Variant(x)"\n' >>"$conf"
    printf 'desktopPetSize=80\ncompactDesktopSizeV2=true\n\n[Window]\ngeometry=@Rect(1 2 3 4)\n' >>"$conf"
    cp "$conf" "$work/before.conf"
    start_app
    launched cat
    click_control economyButton
    wait_for 10 stored_is economical true || fail "low power was not stored"
    end_app TERM
    python3 - "$work/before.conf" "$conf" <<'PY' || fail "the hand-edited lines did not survive"
import sys
ours = (b"economical=", b"desktopPetPosition=", b"desktopPetY=", b"desktopPetScreen=")
def lines(path):
    return [l for l in open(path, "rb").read().split(b"\n") if not l.startswith(ours)]
before, after = lines(sys.argv[1]), lines(sys.argv[2])
if before != after:
    print("before:", before, "\nafter: ", after, file=sys.stderr)
    sys.exit(1)
PY
    grep -q '^desktopPetPosition=' "$conf" || fail "the end did not store the cat's place"
    ;;
settings-fifo)
    rm -f "$conf"
    mkfifo "$conf"
    start_app
    launched cat
    end_app TERM
    [ -p "$conf" ] || fail "the FIFO was replaced without a change of the user's"
    grep -q "is not a settings file" "$work/app.log" || fail "nothing said about the FIFO"
    ;;
settings-fifo-later)
    start_app
    launched cat
    rm -f "$conf"
    mkfifo "$conf"
    click_control economyButton
    wait_for 10 test -f "$conf" || fail "the change did not replace the FIFO"
    stored_is economical true || fail "low power was not stored"
    app_running || fail "the program ended"
    end_app TERM
    ;;
autostart-fifo)
    mkdir -p "$XDG_CONFIG_HOME/autostart"
    mkfifo "$XDG_CONFIG_HOME/autostart/tumblefur.desktop"
    start_app
    launched cat
    app_running || fail "the program ended"
    end_app TERM
    [ -p "$XDG_CONFIG_HOME/autostart/tumblefur.desktop" ] || fail "the FIFO was replaced"
    ;;
diagnostics-read-only)
    "${unprivileged[@]}" "$bundle/tumblefur" >"$work/app.log" 2>&1 &
    app_pid=$!
    launched cat
    folder=$(dirname "$diagnostics")
    before=$(file_digest "$diagnostics")
    chmod a-w "$folder"
    read -r x y < <(cat_point)
    xdotool mousemove "$x" "$y" click 1
    # The stored flag is the sign that the pat before it has been handled (and its report tried).
    click_control economyButton
    wait_for 10 stored_is economical true || fail "low power was not stored"
    [ "$(file_digest "$diagnostics")" = "$before" ] || fail "the file in the read-only folder changed"
    app_running || fail "the program ended"
    [ -z "$(find "$folder" -maxdepth 1 -newer "$conf" ! -name Tumblefur)" ] ||
        fail "left in the folder: $(find "$folder" -maxdepth 1 -newer "$conf")"
    chmod u+w "$folder"
    pat_without_focus "once the folder is writable again"
    ;;
diagnostics-system-folder)
    export XDG_STATE_HOME="$work/state"
    chmod a-w "$work/build"
    "${unprivileged[@]}" "$bundle/tumblefur" >"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for 60 window_shown "Tumblefur Settings" || fail "the settings window did not open"
    wait_for 10 test -f "$XDG_STATE_HOME/Tumblefur/touchbar-diagnostics.json" ||
        fail "no diagnostics file in the state folder"
    diagnostics="$XDG_STATE_HOME/Tumblefur/touchbar-diagnostics.json"
    report_is event '"launch"' || fail "event is $(report event)"
    end_app TERM
    chmod u+w "$work/build"
    [ "$(ls -A "$work/build")" = "Tumblefur" ] || fail "written beside the bundle: $(ls -A "$work/build")"
    ;;
sigterm-drag)
    printf '[General]\ndesktopPetPosition=0.3\n' >"$conf"
    start_app
    launched cat
    close_with_keyboard "Tumblefur Settings" || fail "the settings window did not close"
    hold_cat
    read -r x y < <(pointer_at)
    # Up and right, past the top edge of the screen.
    carry_to "$((x + 300))" "$((y - 1000))"
    rm -f "$diagnostics"
    kill -TERM "$app_pid"
    wait_exit 10
    xdotool mouseup 1
    [ "$exit_status" = 0 ] || fail "the program ended with $exit_status"
    position=$(stored desktopPetPosition)
    height=$(stored desktopPetY)
    [ -n "$position" ] && [ -n "$height" ] || fail "the place was not stored (position '$position', y '$height')"
    python3 - "$position" "$height" "$cat_size" <<'PY' || fail "stored place $position, $height is off the screen"
import sys
position, y, size = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
# The cat was carried up and right of where it stood (0.3 of the width), and stays whole on the
# 1280 × 800 screen (y is the cat's bottom, measured up from the screen's bottom).
assert 0.3 < position <= 1, position
assert 0 <= y <= 800 - size, y
PY
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "$scenario: passed"
