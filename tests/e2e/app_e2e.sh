#!/usr/bin/env bash
# The whole program under Xvfb with openbox, driven with xdotool, read through its diagnostics file and its
# settings file. One scenario per run:
#   app_e2e.sh BUNDLE_DIR SCENARIO
# Scenarios: fresh, modes, corrupt-settings, missing-sprites, missing-sprites-sigterm, fifo-sprites,
# click-and-stroke, non-utf8-bundle, drag, settings, reopen, wayland-variable, reopen-unresponsive,
# instance-off, instance-read-only, instance-full-tmp, sigpipe, quit-keys, sigterm, sighup, big-scale, cat-menu,
# no-display.
set -euo pipefail
source_bundle=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# Runs the program once with the environment changes given and expects status 1 and one line on standard
# error that holds the text given.
one_line_refusal() {
    local want=$1; shift
    local status=0
    env -u QT_QPA_PLATFORM "$@" "$bundle/tumblefur" >"$work/out.log" 2>"$work/err.log" || status=$?
    [ "$status" = 1 ] || fail "$*: status $status"
    [ "$(wc -l <"$work/err.log")" = 1 ] || fail "$*: expected one line on standard error"
    grep -qF -- "$want" "$work/err.log" || fail "$*: the line does not say \"$want\""
    grep -q -- "--self-test" "$work/err.log" || fail "$*: no hint at --self-test"
    echo "$*: $(cat "$work/err.log")"
}

if [ "$scenario" = no-display ]; then
    # Checked before Qt starts: one clear line and status 1, never Qt's abort.
    bundle=$source_bundle
    one_line_refusal "graphical desktop session" -u DISPLAY -u WAYLAND_DISPLAY
    one_line_refusal ':1999' -u WAYLAND_DISPLAY DISPLAY=:1999
    one_line_refusal "XWayland" -u DISPLAY WAYLAND_DISPLAY=wayland-0
    one_line_refusal "XWayland" -u DISPLAY WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland
    # A server that is there, with no such screen.
    e2e_setup "$source_bundle"
    one_line_refusal "has no such screen" DISPLAY="$DISPLAY.5"
    exit 0
fi

e2e_setup "$source_bundle"

# How many copies of our bundle's program run now.
copies_running() {
    find /proc/[0-9]*/exe -maxdepth 0 -lname "$bundle/tumblefur" 2>/dev/null | wc -l
}

# The abstract socket name the process $1 listens on ("@name"), from the kernel's table of sockets.
abstract_name() {
    python3 - "$1" <<'PY'
import os, sys
pid = sys.argv[1]
inodes = set()
for fd in os.listdir(f"/proc/{pid}/fd"):
    target = os.readlink(f"/proc/{pid}/fd/{fd}")
    if target.startswith("socket:["):
        inodes.add(target[8:-1])
for line in open("/proc/net/unix").read().splitlines()[1:]:
    fields = line.split()
    # Flags 00010000: listening.
    if len(fields) >= 8 and fields[6] in inodes and fields[3] == "00010000" and fields[7].startswith("@tumblefur"):
        print(fields[7])
        sys.exit(0)
sys.exit(1)
PY
}

# A second launch hands its request to the running program and ends with status 0: one copy runs.
second_launch_hands_over() {
    local status=0
    "$bundle/tumblefur" >"$work/second.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the second launch ended with $status: $(cat "$work/second.log")"
    [ "$(copies_running)" = 1 ] || fail "$(copies_running) copies run after the second launch"
}

case "$scenario" in
fresh)
    start_app
    launched
    report_is event '"launch"' || fail "event is $(report event)"
    report_is displayMode '"desktop"' || fail "display mode $(report displayMode)"
    wait_for 10 window_shown "Desktop cat" || fail "the desktop cat is not shown"
    report_is desktopVisible true || fail "desktopVisible $(report desktopVisible)"
    report_is requested false || fail "the Touch Bar was requested"
    [ "$(report version)" != '"unknown"' ] || fail "no version in the report"
    # The version the program was built as (set by the test's CMake file).
    report_is version "\"$TUMBLEFUR_VERSION\"" || fail "version $(report version), built as $TUMBLEFUR_VERSION"
    for key in companion companionDisplay petNickname economical gentleCheers; do
        [ -z "$(stored "$key")" ] || fail "starting stored $key"
    done
    ;;
modes)
    for mode in touchBar desktop both; do
        printf '[General]\ncompanionDisplay=%s\n' "$mode" >"$conf"
        rm -f "$diagnostics"
        start_app
        launched
        report_is displayMode "\"$mode\"" || fail "$mode: display mode $(report displayMode)"
        case $mode in
        desktop) wanted_touch=false wanted_desktop=true ;;
        touchBar) wanted_touch=true wanted_desktop=false ;;
        both) wanted_touch=true wanted_desktop=true ;;
        esac
        report_is requested "$wanted_touch" || fail "$mode: requested $(report requested)"
        report_is desktopVisible "$wanted_desktop" || fail "$mode: desktopVisible $(report desktopVisible)"
        if [ "$wanted_touch" = true ]; then
            # The virtual Touch Bar shows the scene; the report written after the presentation says so.
            wait_for 10 report_is sceneOnscreen true || fail "$mode: the scene never came on screen"
            wait_for 5 window_shown "Touch Bar" || fail "$mode: no Touch Bar strip"
        fi
        end_app TERM
    done
    ;;
corrupt-settings)
    printf '\x00\xff[General\ncompanion=Garfield\ncompanionDisplay=\x01\x02\neconomical=perhaps\ngentleCheers=[1,2\n' \
        >"$conf"
    cp "$conf" "$work/before.conf"
    start_app
    launched
    report_is displayMode '"desktop"' || fail "display mode $(report displayMode)"
    app_running || fail "the program ended"
    # Unusable values are not replaced by the defaults (the desktop pet's one-time size migration may
    # still write its own keys).
    for key in companion companionDisplay economical gentleCheers; do
        case "$(stored "$key")" in
        biscuit | desktop | true | false) fail "starting stored $key=$(stored "$key")" ;;
        esac
    done
    ;;
missing-sprites | missing-sprites-sigterm)
    printf '[General]\ncompanion=snow\n' >"$conf"
    rm "$bundle/CatSprites/snow-v2.png"
    start_app
    wait_for 60 window_shown "Tumblefur" || fail "no alert"
    window_shown "Tumblefur Settings" && fail "the settings window opened"
    window_shown "Desktop cat" && fail "the desktop cat came out"
    if [ "$scenario" = missing-sprites ]; then
        xdotool windowactivate --sync "$(window_id Tumblefur)" key Return
    else
        # Logout while the alert waits: the program still ends, as the failed launch it is.
        kill -TERM "$app_pid"
    fi
    wait_exit 10
    [ "$exit_status" = 1 ] || fail "the program ended with $exit_status, not 1"
    stored_is companion snow || fail "the stored cat changed"
    ;;
non-utf8-bundle)
    # The bundle in a folder whose name is not valid UTF-8 (a Latin-1 "é"): its files are found all the same.
    odd="$work/build/Caf$(printf '\xe9')"
    mv "$bundle" "$odd"
    bundle=$odd
    status=0
    "$bundle/tumblefur" --self-test >"$work/self-test.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the self-test ended with $status: $(cat "$work/self-test.log")"
    grep -q "^PASS" "$work/self-test.log" || fail "the self-test passed no cat"
    # The diagnostics go to the user's state folder: the folder beside the bundle is reached by a descriptor.
    export XDG_STATE_HOME="$work/state"
    diagnostics="$XDG_STATE_HOME/Tumblefur/touchbar-diagnostics.json"
    start_app
    launched cat
    ! grep -qi "no such file" "$work/app.log" || fail "a file was not found: $(cat "$work/app.log")"
    end_app TERM
    ;;
fifo-sprites)
    # A FIFO in place of each file the cat is loaded from: nobody ever writes it, and still the alert comes
    # at once and SIGTERM ends the program.
    printf '[General]\ncompanion=snow\n' >"$conf"
    for file in snow-v2.png snow-v2.json hug-palettes-v3.png hug-palettes-v3.json groom-coats-v1.png; do
        cp "$bundle/CatSprites/$file" "$work/$file"
        rm "$bundle/CatSprites/$file"
        mkfifo "$bundle/CatSprites/$file"
        start_app
        wait_for 5 window_shown "Tumblefur" || fail "$file: no alert within 5 s"
        window_shown "Tumblefur Settings" && fail "$file: the settings window opened"
        kill -TERM "$app_pid"
        wait_exit 10
        [ "$exit_status" = 1 ] || fail "$file: the program ended with $exit_status, not 1"
        rm "$bundle/CatSprites/$file"
        mv "$work/$file" "$bundle/CatSprites/$file"
    done
    ;;
click-and-stroke)
    start_app
    launched cat
    rm -f "$diagnostics"
    pat_cat || fail "a click on the cat was not a pat"
    report_is desktopMood '"petted"' || fail "mood $(report desktopMood)"
    rm "$diagnostics"
    read -r x y < <(cat_point)
    xdotool mousemove "$x" "$y" mousedown 1 mousemove "$((x + 8))" "$y" mousemove "$((x + 16))" "$y" \
        mousemove "$((x + 8))" "$y" mouseup 1
    wait_event 5 "desktop pet stroked" || fail "a stroke on the cat was not a pat"
    # A click beside the cat goes through to whatever is below.
    xdotool mousemove "$((x - 90))" "$((y - 150))" click 1
    app_running || fail "the program ended"
    ;;
drag)
    printf '[General]\ndesktopPetPosition=0.3\n' >"$conf"
    start_app
    launched cat
    hold_cat
    read -r x y < <(pointer_at)
    carry_to "$((x + 480))" "$((y - 240))"
    xdotool mouseup 1
    wait_for 5 stored_differs desktopPetPosition 0.3 || fail "releasing the cat did not store its new place"
    position=$(stored desktopPetPosition)
    python3 -c "import sys; sys.exit(0 if float('$position') > 0.5 else 1)" || fail "stored place $position"
    [ -n "$(stored desktopPetY)" ] || fail "no stored height"
    python3 -c "import sys; sys.exit(0 if float('$(stored desktopPetY)') > 100 else 1)" ||
        fail "stored height $(stored desktopPetY)"
    ;;
settings)
    start_app
    launched
    # Wheel notches over the closed pop-ups choose nothing.
    for control in petPicker locationPicker sizePicker; do
        read -r x y < <(control_point "$control")
        xdotool mousemove "$x" "$y" click 5 click 5 click 4 click 5
    done
    # A click after the notches: once it is stored, the notches before it have been handled too.
    click_control economyButton
    wait_for 5 stored_is economical true || fail "low power was not stored"
    # (The desktop pet stores its size once at the first launch, whatever the pop-up does.)
    for key in companion companionDisplay; do
        [ -z "$(stored "$key")" ] || fail "a wheel over a pop-up stored $key=$(stored "$key")"
    done
    [ "$(stored desktopPetSize)" = 64 ] || fail "a wheel over a pop-up stored desktopPetSize=$(stored desktopPetSize)"
    window_shown "Touch Bar" && fail "a wheel over a pop-up opened the strip"
    click_control remindersButton
    wait_for 5 stored_is gentleCheers false || fail "reminders were not stored"
    pick_entry petPicker Down Return
    wait_for 5 stored_is companion sunny || fail "the cat was not stored ($(stored companion))"
    pick_entry locationPicker Down Return
    wait_for 5 stored_is companionDisplay both || fail "the place was not stored ($(stored companionDisplay))"
    pick_entry sizePicker Down Return
    wait_for 5 stored_is desktopPetSize 80 || fail "the size was not stored ($(stored desktopPetSize))"
    ;;
big-scale)
    # At three times the scale on this 1280 × 800 screen the settings window is larger than the screen: it
    # keeps its title bar on it.
    export QT_SCALE_FACTOR=3
    start_app
    launched
    settings_window=$(window_id "Tumblefur Settings")
    wait_for 5 bash -c "xprop -id $settings_window _NET_FRAME_EXTENTS | grep -q =" || fail "no frame"
    title=$(xprop -id "$settings_window" _NET_FRAME_EXTENTS | awk -F'[=,]' '{print $4 + 0}')
    read -r _ content_top < <(window_origin "Tumblefur Settings")
    [ "$content_top" -ge "$title" ] || fail "the title bar ($title px) starts at $((content_top - title))"
    echo "title bar of $title px, content at $content_top"
    ;;
reopen)
    start_app
    launched
    first=$app_pid
    close_with_keyboard "Tumblefur Settings" || fail "the settings window did not close"
    app_running || fail "closing the window ended the program"
    status=0
    "$bundle/tumblefur" >"$work/second.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the second launch ended with $status"
    wait_for 10 window_shown "Tumblefur Settings" || fail "the second launch did not bring the window back"
    kill -0 "$first" || fail "the first program ended"
    [ "$(copies_running)" = 1 ] || fail "$(copies_running) copies run after the second launch"
    ;;
wayland-variable)
    # Many Wayland sessions export QT_QPA_PLATFORM=wayland to every program: with X11 there too, the cat
    # still lives on X11, and so does the second launch that brings the settings window back.
    printf '[General]\ncompanionDisplay=desktop\n' >"$conf"
    WAYLAND_DISPLAY=tumblefur-absent QT_QPA_PLATFORM=wayland start_app
    launched cat
    close_with_keyboard "Tumblefur Settings" || fail "the settings window did not close"
    status=0
    WAYLAND_DISPLAY=tumblefur-absent QT_QPA_PLATFORM='wayland-egl;wayland' "$bundle/tumblefur" \
        >"$work/second.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the second launch ended with $status: $(cat "$work/second.log")"
    wait_for 10 window_shown "Tumblefur Settings" || fail "the second launch did not bring the window back"
    app_running || fail "the first program ended: $(cat "$work/app.log")"
    [ "$(copies_running)" = 1 ] || fail "$(copies_running) copies run after the second launch"
    ;;
reopen-unresponsive)
    # A stuck instance: it holds the socket and takes connections, and never answers.
    python3 - "$XDG_RUNTIME_DIR/tumblefur.socket" "$work/stuck-ready" <<'PY' &
import os, socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
s.listen(8)
open(sys.argv[2], "w").close()
connections = []
while True:
    connections.append(s.accept()[0])
PY
    stuck_pid=$!
    extra_pids="$extra_pids $stuck_pid"
    wait_for 10 test -f "$work/stuck-ready" || fail "the stuck instance did not start"
    status=0
    "$bundle/tumblefur" >"$work/out.log" 2>"$work/err.log" || status=$?
    [ "$status" = 1 ] || fail "a launch beside a stuck instance ended with $status"
    [ "$(wc -l <"$work/err.log")" = 1 ] || fail "expected one line on standard error"
    grep -q "process $stuck_pid" "$work/err.log" || fail "the line does not name process $stuck_pid"
    window_shown "Tumblefur Settings" && fail "a second copy opened its window"
    echo "stuck instance: $(cat "$work/err.log")"
    ;;
instance-read-only | instance-full-tmp)
    if [ "$scenario" = instance-read-only ]; then
        # The runtime folder is ours and private, but read-only: no lock or socket file can be made there.
        mount_tmpfs "$XDG_RUNTIME_DIR" ro,mode=0700,size=64k
    else
        # No runtime folder, and the temporary folder's disk is full.
        unset XDG_RUNTIME_DIR
        export TMPDIR="$work/tmp"
        mount_tmpfs "$TMPDIR" mode=1777,size=64k
        head -c 1M /dev/zero >"$TMPDIR/filler" 2>/dev/null || true
    fi
    start_app
    launched
    ! grep -q "running without the check" "$work/app.log" || fail "the check is off: $(cat "$work/app.log")"
    second_launch_hands_over
    end_app TERM
    ;;
instance-off | sigpipe)
    # Another user took our folder under the temporary folder, and the runtime folder is open to others:
    # the check is made on a name in the abstract namespace instead.
    export TMPDIR="$work/tmp"
    mkdir -p "$TMPDIR/tumblefur-$(id -u)"
    chown 65534:65534 "$TMPDIR/tumblefur-$(id -u)"
    chmod 755 "$XDG_RUNTIME_DIR"
    if [ "$scenario" = instance-off ]; then
        start_app
        launched
        ! grep -q '^Tumblefur: ' "$work/app.log" || fail "a line of ours: $(cat "$work/app.log")"
        name=$(abstract_name "$app_pid") || fail "the program listens on no abstract name"
        second_launch_hands_over
        end_app TERM
        ! grep -qF " $name" /proc/net/unix || fail "the name outlived the program"
        # Another user takes that name too: now no check can be had, and the program runs without it,
        # saying why in one line on standard error.
        start_helper squatter setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind("\0" + sys.argv[1])
s.listen(8)
while True:
    time.sleep(60)' "${name#@}"
        wait_for 10 grep -qF " $name" /proc/net/unix || fail "the other user could not take the name"
        start_app
        launched
        # (Qt itself may complain about the runtime folder too.)
        [ "$(grep -c '^Tumblefur: ' "$work/app.log")" = 1 ] || fail "expected one line of ours: $(cat "$work/app.log")"
        grep -q "^Tumblefur: running without the check" "$work/app.log" || fail "the line does not say so"
        grep -qF "$name belongs to another user" "$work/app.log" || fail "the line does not say why"
        echo "instance check off: $(grep '^Tumblefur: ' "$work/app.log")"
    else
        # Standard error is a pipe whose reader is gone: a line there must not end the program. A file
        # that is not settings makes sure there is one.
        printf '\x89PNG\r\n\x1a\n\0\0' >"$conf"
        python3 - "$bundle/tumblefur" <<'PY' &
import os, sys
read_end, write_end = os.pipe()
os.close(read_end)
os.dup2(write_end, 2)
os.execv(sys.argv[1], [sys.argv[1]])
PY
        app_pid=$!
        launched
        app_running || fail "the program ended"
        end_app TERM
    fi
    ;;
cat-menu)
    start_app
    launched cat
    # A right-click on the cat opens its menu; the keys pick an entry (none: it stays open). A walking cat can leave the point
    # between the look and the click: then look again.
    cat_menu() {
        local x y tries
        for ((tries = 0; tries < 4; tries++)); do
            read -r x y < <(cat_point)
            xdotool mousemove "$x" "$y" click 3
            if python3 "$e2e_lib/e2e.py" wait-popup open 3; then
                # Without keys it is left open.
                [ $# -gt 0 ] || return 0
                xdotool key "$@"
                python3 "$e2e_lib/e2e.py" wait-popup closed 5 || fail "the cat's menu stayed open"
                return 0
            fi
        done
        fail "no menu opened on a right-click on the cat"
    }
    # Open, the menu is above the cat and has the keyboard only by its grab: the focused and the active
    # window stay what they were, and are still so once it closes.
    menu_window() {
        local w
        for w in $(xdotool search --onlyvisible --classname tumblefur 2>/dev/null); do
            [ "$(xdotool getwindowname "$w")" = Tumblefur ] && printf '0x%x\n' "$w"
        done
        return 0
    }
    # Where a window is among the root's children, 1 the topmost.
    stacked_at() {
        xwininfo -root -children | awk '/^ +0x/ {print $1}' | grep -n -x "$1" | cut -d: -f1
    }
    focus_now() {
        echo "$(xdotool getwindowfocus) $(xprop -root _NET_ACTIVE_WINDOW)"
    }
    before=$(focus_now)
    cat_menu
    menu=$(menu_window)
    [ -n "$menu" ] || fail "the cat's menu is not found"
    cat_window=$(printf '0x%x' "$(window_id "Desktop cat")")
    [ "$(stacked_at "$menu")" -lt "$(stacked_at "$cat_window")" ] || fail "the cat's menu is below the cat"
    [ "$(focus_now)" = "$before" ] || fail "the open menu took the focus: $(focus_now), was $before"
    xdotool key Escape
    python3 "$e2e_lib/e2e.py" wait-popup closed 5 || fail "Escape left the cat's menu open"
    [ "$(focus_now)" = "$before" ] || fail "the focus moved once the menu closed: $(focus_now), was $before"
    # "Hide Cat" (the second entry), as the settings window's button; that button brings it back.
    cat_menu Down Down Return
    wait_for 5 bash -c '! xdotool search --onlyvisible --name "^Desktop cat\$" >/dev/null' ||
        fail "Hide Cat left the cat on the desktop"
    click_control visibilityButton
    wait_for 5 window_shown "Desktop cat" || fail "Show Cat did not bring the cat back"
    # "Settings…" (the first): opens the settings window, closed before.
    wmctrl -c "Tumblefur Settings" || true
    wait_for 10 bash -c '! xdotool search --onlyvisible --name "^Tumblefur Settings\$" >/dev/null' ||
        fail "the settings window did not close"
    cat_menu Down Return
    wait_for 5 window_shown "Tumblefur Settings" || fail "Settings… did not open the settings window"
    # "Quit Tumblefur" (the last).
    cat_menu Up Return
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "Quit Tumblefur ended the program with $exit_status"
    ;;
quit-keys | sigterm | sighup)
    printf '[General]\ndesktopPetPosition=0.3\n' >"$conf"
    start_app
    launched cat
    # Once the cat has wandered from its stored place, ending must store the new one.
    start_x=$(panel_x)
    wait_for 10 panel_left "$start_x" || fail "the cat never left its stored place"
    case $scenario in
    quit-keys)
        xdotool windowactivate --sync "$(window_id "Tumblefur Settings")" key ctrl+q
        wait_exit 10
        [ "$exit_status" = 0 ] || fail "ctrl+q ended the program with $exit_status"
        ;;
    sigterm) end_app TERM ;;
    sighup) end_app HUP ;; # the terminal closed, the session ended
    esac
    [ -n "$(stored desktopPetY)" ] || fail "ending did not store the desktop cat's place"
    [ "$(stored desktopPetPosition)" != 0.3 ] || fail "the stored place is the old one"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "$scenario: passed"
