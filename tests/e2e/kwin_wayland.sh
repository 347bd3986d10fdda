# The desktop cat in a Plasma Wayland session (kwin_wayland and its XWayland), with Wayland-native
# windows X11 knows nothing of. Sourced by desktops_e2e.sh, whose checks and helpers it uses.

# Runs a KWin script once, under the name given: JavaScript on standard input.
kwin_script() {
    local name=$1
    cat >"$work/$name.js"
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.unloadScript \
        "string:$name" >/dev/null
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript \
        "string:$work/$name.js" "string:$name" >/dev/null &&
        dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.start >/dev/null
}

# Whether KWin runs the program's fullscreen script.
fullscreen_script_loaded() {
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.isScriptLoaded \
        string:tumblefur-fullscreen | grep -q 'boolean true'
}

fullscreen_script_gone() {
    ! fullscreen_script_loaded
}

# A Wayland-native terminal (weston-terminal: foot stops on the virtual screen's zero refresh rate);
# its PID in terminal_pid. Not in a subshell: the test must know every PID it started.
open_terminal() {
    WAYLAND_DISPLAY=$wayland_socket weston-terminal "$@" >>"$work/terminal.log" 2>&1 &
    terminal_pid=$!
    extra_pids="$extra_pids $terminal_pid"
}

close_terminal() {
    end_helper "$1"
}

kwin_wayland_checks() {
    check "placed on the screen's bottom" wait_for 5 placed_on_the_bottom
    check "the fullscreen script runs in KWin" wait_for 10 fullscreen_script_loaded

    # X11 sees no Wayland-native window: only KWin can tell that one fills the screen.
    open_terminal --fullscreen
    local fullscreen=$terminal_pid
    check "hidden under an active Wayland-native fullscreen window" wait_for 10 panel_unmapped
    kwin_script tumblefur-test-unfullscreen <<'JS'
const w = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
if (w) w.fullScreen = false;
JS
    check "back once the window leaves fullscreen" wait_for 10 panel_viewable
    close_terminal "$fullscreen"
    open_terminal --fullscreen
    fullscreen=$terminal_pid
    check "hidden under the next fullscreen window" wait_for 10 panel_unmapped
    # Another window taking the focus: the fullscreen one is no longer what the user looks at.
    open_terminal
    local other=$terminal_pid
    check "back once the fullscreen window loses the focus" wait_for 10 panel_viewable
    close_terminal "$other"
    check "hidden again when it has the focus back" wait_for 10 panel_unmapped
    close_terminal "$fullscreen"
    check "back once the fullscreen window is gone" wait_for 10 panel_viewable

    # A second launch hands over to the first: still one script.
    "$bundle/tumblefur" >"$work/second.log" 2>&1 || failures+=("the second launch failed")
    check "one fullscreen script after a second launch" fullscreen_script_loaded
    end_app
    check "no fullscreen script left once the program ends" fullscreen_script_gone
    start_app
    launched cat
}
