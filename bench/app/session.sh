# Sourced by the whole-program benches: a private Xvfb with openbox (its DISPLAY exported), a private
# XDG_CONFIG_HOME and XDG_RUNTIME_DIR under `work`, and every PID added to `pids` ended at exit.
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

# The settings window's id once it shows (empty after 5 s without it).
settingsWindow() {
    local id=""
    for _ in $(seq 50); do
        id=$(xdotool search --onlyvisible --name '^Tumblefur Settings$' 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}
