#!/usr/bin/env bash
# Resident memory of the desktop cat walking at 60 fps, the settings window closed, in a private Xvfb
# with openbox: $LAUNCHES launches (default 3), VmRSS read $SECONDS_IN seconds (default 9) after each
# start, with its file-backed, anonymous and heap parts (/proc/PID/smaps_rollup, [heap] of smaps). Ends
# with the median of each column and the number of fonts fontconfig knows (the font database is part of
# what a Qt program keeps).
# Usage: bench/app/rss.sh [BUNDLE_DIR]   (default: build/Tumblefur)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bundle=${1:-$root/build/Tumblefur}
seconds=${SECONDS_IN:-9}
launches=${LAUNCHES:-3}
source "$root/bench/app/session.sh"
printf '[General]\ncompanionDisplay=desktop\n' >"$XDG_CONFIG_HOME/Tumblefur/Tumblefur.conf"
xdotool mousemove 1275 5

kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/smaps_rollup"; }
heap() { awk '/\[heap\]/ {h = 1; next} /^[0-9a-f]+-/ {h = 0} h && $1 == "Rss:" {s += $2} END {print s + 0}' \
    "/proc/$1/smaps"; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
results="$work/results"

for launch in $(seq "$launches"); do
    "$bundle/tumblefur" >/dev/null 2>&1 &
    app=$!
    pids="$app $pids"
    started=$(date +%s.%N)
    id=$(settingsWindow)
    # Closed the way the user closes it: the window manager asks, the program hides it.
    [ -n "$id" ] && wmctrl -i -c "$(printf '0x%08x' "$id")"
    sleep "$(awk -v s="$started" -v now="$(date +%s.%N)" -v w="$seconds" 'BEGIN {d = w - (now - s); print (d > 0 ? d : 0)}')"
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$app/status")
    file=$(($(kb "$app" Rss) - $(kb "$app" Anonymous)))
    anon=$(kb "$app" Anonymous)
    heapKb=$(heap "$app")
    printf '%s\t%s\t%s\t%s\n' "$rss" "$file" "$anon" "$heapKb" >>"$results"
    printf 'launch %s  RSS %s MB  file-backed %s MB  anonymous %s MB  (heap %s MB)\n' "$launch" \
        "$(mb "$rss")" "$(mb "$file")" "$(mb "$anon")" "$(mb "$heapKb")"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
done

median() { cut -f "$1" "$results" | sort -n | awk '{a[NR] = $1} END {print NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
printf 'median of %s, %s fonts: RSS %s MB  file-backed %s MB  anonymous %s MB  (heap %s MB)\n' "$launches" \
    "$(fc-list | wc -l)" "$(mb "$(median 1)")" "$(mb "$(median 2)")" "$(mb "$(median 3)")" "$(mb "$(median 4)")"
