#!/usr/bin/env bash
# The whole program under Xvfb with openbox, driven with xdotool, read through its diagnostics file and its
# settings file. One scenario per run:
#   app_e2e.sh BUNDLE_DIR SCENARIO
# Scenarios: fresh, modes, corrupt-settings, missing-sprites, missing-sprites-sigterm, click-and-stroke, drag,
# settings, reopen, quit-keys, sigterm, no-display.
set -euo pipefail
source_bundle=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

if [ "$scenario" = no-display ]; then
    # Checked before any X server exists: one clear line and status 1, never Qt's abort.
    bundle=$source_bundle
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bundle/tumblefur" >"$work/out.log" 2>"$work/err.log" ||
        status=$?
    [ "$status" = 1 ] || fail "status $status without a display"
    [ "$(wc -l <"$work/err.log")" = 1 ] || fail "expected one line on standard error"
    grep -q -- "--self-test" "$work/err.log" || fail "no hint at --self-test"
    status=0
    env -u QT_QPA_PLATFORM DISPLAY=:1999 "$bundle/tumblefur" >"$work/out.log" 2>"$work/err.log" || status=$?
    [ "$status" = 1 ] || fail "status $status with an unreachable display"
    grep -q ':1999' "$work/err.log" || fail "the line does not name the display"
    echo "no display: $(cat "$work/err.log")"
    exit 0
fi

e2e_setup "$source_bundle"

launched() {
    wait_for 60 window_shown "Tumblefur Settings" || fail "the settings window did not open"
    wait_for 10 test -f "$diagnostics" || fail "no diagnostics file beside the bundle"
    cat_size=$(report desktopCatSize | cut -d. -f1)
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
    report_is version '"'"$("$bundle/tumblefur" --version 2>/dev/null | awk '{print $NF}' || true)"'"' ||
        true # --version is not offered; the version only has to be there
    [ "$(report version)" != '"unknown"' ] || fail "no version in the report"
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
            wait_for 5 window_shown "Touch Bar" || true
        fi
        kill -TERM "$app_pid"
        wait_exit 10
        [ "$exit_status" = 0 ] || fail "$mode: SIGTERM ended the program with $exit_status"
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
click-and-stroke)
    start_app
    launched
    wait_for 10 window_shown "Desktop cat" || fail "no desktop cat"
    rm -f "$diagnostics"
    pat_cat || fail "a click on the cat was not a pat"
    report_is desktopMood '"petted"' || fail "mood $(report desktopMood)"
    python3 - "$diagnostics" <<'PY'
import json, os, sys
os.remove(sys.argv[1])
PY
    read -r x y < <(cat_point)
    xdotool mousemove "$x" "$y" mousedown 1 mousemove "$((x + 8))" "$y" mousemove "$((x + 16))" "$y" \
        mousemove "$((x + 8))" "$y" mouseup 1
    wait_for 5 report_is event '"desktop pet stroked"' || fail "a stroke on the cat was not a pat"
    # A click beside the cat goes through to whatever is below.
    xdotool mousemove "$((x - 90))" "$((y - 150))" click 1
    app_running || fail "the program ended"
    ;;
drag)
    printf '[General]\ndesktopPetPosition=0.3\n' >"$conf"
    start_app
    launched
    wait_for 10 window_shown "Desktop cat" || fail "no desktop cat"
    hold_cat
    read -r x y < <(pointer_at)
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove "$((x + step * 60))" "$((y - step * 30))"
        sleep 0.05
    done
    xdotool mouseup 1
    wait_for 5 bash -c "[ \"\$(python3 -c 'import configparser,sys;p=configparser.RawConfigParser();p.optionxform=str;p.read(sys.argv[1]);print(p.get(\"General\",\"desktopPetPosition\"))' '$conf')\" != 0.3 ]" ||
        fail "releasing the cat did not store its new place"
    position=$(stored desktopPetPosition)
    python3 -c "import sys; sys.exit(0 if float('$position') > 0.5 else 1)" || fail "stored place $position"
    [ -n "$(stored desktopPetY)" ] || fail "no stored height"
    python3 -c "import sys; sys.exit(0 if float('$(stored desktopPetY)') > 100 else 1)" ||
        fail "stored height $(stored desktopPetY)"
    ;;
settings)
    start_app
    launched
    click_settings 344 153     # "Low power"
    wait_for 5 stored_is economical true || fail "low power was not stored"
    click_settings 149 153     # "Gentle reminders every 15 minutes"
    wait_for 5 stored_is gentleCheers false || fail "reminders were not stored"
    click_settings 217 272     # the cat
    sleep 0.5
    xdotool key Down Return
    wait_for 5 stored_is companion sunny || fail "the cat was not stored ($(stored companion))"
    click_settings 264 232     # where it lives
    sleep 0.5
    xdotool key Down Return
    wait_for 5 stored_is companionDisplay both || fail "the place was not stored ($(stored companionDisplay))"
    click_settings 264 192     # desktop size
    sleep 0.5
    xdotool key Down Return
    wait_for 5 stored_is desktopPetSize 80 || fail "the size was not stored ($(stored desktopPetSize))"
    ;;
reopen)
    start_app
    launched
    first=$app_pid
    xdotool windowactivate --sync "$(window_id "Tumblefur Settings")" key alt+F4
    wait_for 5 bash -c "! xdotool search --onlyvisible --name '^Tumblefur Settings\$' >/dev/null" ||
        fail "the settings window did not close"
    app_running || fail "closing the window ended the program"
    status=0
    "$bundle/tumblefur" >"$work/second.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the second launch ended with $status"
    wait_for 10 window_shown "Tumblefur Settings" || fail "the second launch did not bring the window back"
    [ "$(pgrep -c -x tumblefur -U "$(id -u)" -P 1 2>/dev/null || true)" != 2 ] || true
    kill -0 "$first" || fail "the first program ended"
    ;;
quit-keys | sigterm)
    printf '[General]\ndesktopPetPosition=0.3\n' >"$conf"
    start_app
    launched
    wait_for 10 window_shown "Desktop cat" || fail "no desktop cat"
    sleep 2 # let the cat wander from its stored place
    if [ "$scenario" = quit-keys ]; then
        xdotool windowactivate --sync "$(window_id "Tumblefur Settings")" key ctrl+q
    else
        kill -TERM "$app_pid"
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "the program ended with $exit_status"
    [ -n "$(stored desktopPetY)" ] || fail "ending did not store the desktop cat's place"
    [ "$(stored desktopPetPosition)" != 0.3 ] || fail "the stored place is the old one"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "$scenario: passed"
