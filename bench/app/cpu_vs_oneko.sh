#!/usr/bin/env bash
# The running program's processor time and memory next to oneko's, measured side by side in one private
# Xvfb with openbox (runs vary by about a third from one run to the next, so only side-by-side figures
# compare). Three rounds of $SECONDS_PER_ROUND seconds (default 20):
#   60 fps        Tumblefur with the cat walking on the desktop   vs  oneko -time 16667 (60 moves a second)
#   low power     Tumblefur at 8 frames a second                   vs  oneko (its default rate)
#   nothing shown Tumblefur with the cat hidden (the 1-second check only)
# Usage: bench/app/cpu_vs_oneko.sh [BUNDLE_DIR]   (default: build/Tumblefur)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bundle=${1:-$root/build/Tumblefur}
seconds=${SECONDS_PER_ROUND:-20}
if [ ! -x /usr/games/oneko ]; then
    echo "oneko is missing: apt-get install -y --no-install-recommends oneko" >&2
    exit 1
fi
work=$(mktemp -d)
pids=""
cleanup() {
    local pid
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids="$!"
for _ in $(seq 100); do grep -q '^[0-9]' "$work/display" && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >/dev/null 2>&1 &
pids="$! $pids"
sleep 1
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME/Tumblefur" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }

# measure NAME PID [PID]: CPU seconds of each over the round, and resident memory at its end.
measure() {
    local name=$1; shift
    local before=() after=() pid i=0
    for pid in "$@"; do before+=("$(cpu "$pid")"); done
    sleep "$seconds"
    for pid in "$@"; do after+=("$(cpu "$pid")"); done
    printf '%-14s' "$name"
    for pid in "$@"; do
        printf '  %s: %.2f s CPU, %d MB RSS' "$(cat "/proc/$pid/comm")" \
            "$(echo "(${after[$i]} - ${before[$i]}) / $ticks" | bc -l)" "$(($(rss "$pid") / 1024))"
        i=$((i + 1))
    done
    printf '   (per %d s)\n' "$seconds"
}

run_round() {
    local name=$1 settings=$2; shift 2
    printf '[General]\n%s\n' "$settings" >"$XDG_CONFIG_HOME/Tumblefur/Tumblefur.conf"
    "$bundle/tumblefur" >/dev/null 2>&1 &
    local app=$!
    pids="$app $pids"
    local other=""
    if [ $# -gt 0 ]; then
        "$@" >/dev/null 2>&1 &
        other=$!
        pids="$other $pids"
    fi
    sleep 3 # start-up is not what is measured
    if [ "$name" = "nothing shown" ]; then
        # "Hide Cat" in the settings window (its frame's centre, bottom-left based in 430 × 370).
        local id
        id=$(xdotool search --onlyvisible --name '^Tumblefur Settings$' | head -n 1)
        # xwininfo: xdotool's geometry is off by the frame under a reparenting window manager.
        read -r X Y < <(xwininfo -id "$id" |
            awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
        xdotool mousemove $((X + 217)) $((Y + 370 - 33)) click 1
        xdotool windowminimize "$id" || true
        sleep 1
    fi
    measure "$name" "$app" $other
    kill "$app" $other 2>/dev/null || true
    wait "$app" $other 2>/dev/null || true
}

run_round "60 fps" "companionDisplay=desktop" /usr/games/oneko -time 16667
run_round "low power" "economical=true" /usr/games/oneko
run_round "nothing shown" "companionDisplay=desktop"
