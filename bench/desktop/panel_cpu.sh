#!/usr/bin/env bash
# Process CPU of the desktop cat's panel walking at 60 frames a second, next to `oneko -time 16667` in the
# same X server (Xvfb with openbox), measured over the same seconds. Prints both and their ratio.
# Usage: panel_cpu.sh DEMO_PROGRAM [SECONDS [DEMO_OPTIONS...]]   (e.g. build/tests/desktop/desktop_pet_demo 20)
set -euo pipefail
demo=$1
seconds=${2:-20}
shift $(($# < 2 ? $# : 2))
work=$(mktemp -d)
mkdir -m 700 "$work/runtime" "$work/config"
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
        wait "${pids[$i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

wait_for() {
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
        sleep 0.05
    done
}

# User plus system CPU of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for 20 grep -q '^[0-9][0-9]*$' "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb
openbox --config-file /dev/null >/dev/null 2>&1 &
pids+=($!)
wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
xdotool mousemove 5 5

"$demo" --walk "$@" >"$work/demo.out" 2>&1 &
demo_pid=$!
pids+=($demo_pid)
/usr/games/oneko -time 16667 >/dev/null 2>&1 &
oneko_pid=$!
pids+=($oneko_pid)
wait_for 30 grep -q '^ready panel' "$work/demo.out" || { echo "the panel never showed" >&2; exit 1; }
sleep 2 # both settle into their steady walk

demo_start=$(ticks $demo_pid)
oneko_start=$(ticks $oneko_pid)
sleep "$seconds"
demo_used=$(($(ticks $demo_pid) - demo_start))
oneko_used=$(($(ticks $oneko_pid) - oneko_start))
hz=$(getconf CLK_TCK)
awk -v d="$demo_used" -v o="$oneko_used" -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "over %d s: panel %.2f s CPU, oneko %.2f s CPU, ratio %.2f\n", s, d / hz, o / hz, (o > 0 ? d / o : 0)
}'
