#!/usr/bin/env bash
# The running program's processor time and memory next to oneko's, measured side by side in one private
# Xvfb with openbox (runs vary by about a third from one run to the next, so only side-by-side figures
# compare). Each state runs once a round, $ROUNDS rounds (default 3) of $SECONDS_PER_ROUND seconds (default
# 20); the summary gives each state's median ratio:
#   60 fps        the cat walking on the desktop            vs  oneko -time 16667 (60 moves a second)
#   both pets     the desktop cat and the Touch Bar strip    vs  oneko -time 16667
#   low power     the desktop cat at 8 frames a second       vs  oneko (its default rate)
#   nothing shown the cat hidden (the 1-second check only): CPU seconds per round
# The settings window is closed and the pointer parked in the top-right corner, away from both programs,
# so no window-system events but their own reach them.
# Usage: bench/app/cpu_vs_oneko.sh [BUNDLE_DIR]   (default: build/Tumblefur)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bundle=${1:-$root/build/Tumblefur}
seconds=${SECONDS_PER_ROUND:-20}
rounds=${ROUNDS:-3}
if [ ! -x /usr/games/oneko ]; then
    echo "oneko is missing: run scripts/setup" >&2
    exit 1
fi
source "$root/bench/app/session.sh"

# Nanoseconds on the processor of every thread: oneko at 8 Hz uses only a few of /proc/PID/stat's 10 ms
# ticks a round. (Threads that end within a round take their time with them; Qt's pool threads do, after
# half a minute idle.)
cpu() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{sum += $1} END {printf "%d", sum}'; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
results="$work/results" # state, round, program CPU s, oneko CPU s (or -), program RSS MB

# measure STATE ROUND PID [ONEKO_PID]
measure() {
    local state=$1 round=$2 app=$3 other=${4:-}
    local a0 a1 o0=0 o1=0
    a0=$(cpu "$app")
    [ -n "$other" ] && o0=$(cpu "$other")
    sleep "$seconds"
    a1=$(cpu "$app")
    [ -n "$other" ] && o1=$(cpu "$other")
    local appCpu onekoCpu=- mem
    appCpu=$(awk -v a="$a0" -v b="$a1" 'BEGIN {printf "%.3f", (b - a) / 1e9}')
    [ -n "$other" ] && onekoCpu=$(awk -v a="$o0" -v b="$o1" 'BEGIN {printf "%.3f", (b - a) / 1e9}')
    mem=$(($(rss "$app") / 1024))
    printf '%s\t%s\t%s\t%s\t%s\n' "$state" "$round" "$appCpu" "$onekoCpu" "$mem" >>"$results"
    printf 'round %s  %-14s tumblefur %6s s  oneko %6s s  RSS %d MB   (per %d s)\n' \
        "$round" "$state" "$appCpu" "$onekoCpu" "$mem" "$seconds"
}

# run_state STATE ROUND SETTINGS [ONEKO ARGS...]
run_state() {
    local state=$1 round=$2 settings=$3; shift 3
    printf '[General]\n%s\n' "$settings" >"$XDG_CONFIG_HOME/Tumblefur/Tumblefur.conf"
    # Parked before anything starts, so neither program sees the pointer cross it.
    xdotool mousemove 1275 5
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
    local id
    id=$(settingsWindow)
    if [ "$state" = "nothing shown" ] && [ -n "$id" ]; then
        # "Hide Cat" in the settings window (its frame's centre, bottom-left based in 430 × 370).
        # xwininfo: xdotool's geometry is off by the frame under a reparenting window manager.
        read -r X Y < <(xwininfo -id "$id" |
            awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
        xdotool mousemove $((X + 217)) $((Y + 370 - 33)) click 1
        xdotool mousemove 1275 5
    fi
    # Closed the way the user closes it: the window manager asks, the program hides it.
    [ -n "$id" ] && wmctrl -i -c "$(printf '0x%08x' "$id")"
    sleep 2
    measure "$state" "$round" "$app" $other
    kill "$app" $other 2>/dev/null || true
    wait "$app" $other 2>/dev/null || true
}

for round in $(seq "$rounds"); do
    run_state "60 fps" "$round" "companionDisplay=desktop" /usr/games/oneko -time 16667
    run_state "both pets" "$round" "companionDisplay=both" /usr/games/oneko -time 16667
    run_state "low power" "$round" $'companionDisplay=desktop\neconomical=true' /usr/games/oneko
    run_state "nothing shown" "$round" "companionDisplay=desktop"
done

echo
echo "Median of $rounds rounds (tumblefur / oneko over the same $seconds s):"
for state in "60 fps" "both pets" "low power" "nothing shown"; do
    awk -F '\t' -v s="$state" '
        $1 == s { n++; cpu[n] = $3; ratio[n] = ($4 == "-" || $4 == 0) ? -1 : $3 / $4; rss[n] = $5
                  all = all sprintf(" %.2f", ratio[n]) }
        function median(a, m,   i, j, t) {
            for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
        }
        END {
            if (ratio[1] < 0) printf "  %-14s %.3f CPU-s (median), RSS %d MB\n", s, median(cpu, n), median(rss, n)
            else printf "  %-14s %.2fx oneko (median; rounds:%s), RSS %d MB\n", s, median(ratio, n), all, median(rss, n)
        }' "$results"
done
