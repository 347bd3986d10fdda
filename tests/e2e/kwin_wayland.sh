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

# The value of a JavaScript expression, asked of KWin itself (X11 names no Wayland-native window), where
# `w` is the active window and `t` the newest Wayland-native terminal (either null). The script's answer is
# a line in KWin's log, told from earlier ones by a tag.
kwin_ask() {
    local tag
    tag="tumblefur-answer-$(date +%s%N)"
    kwin_script tumblefur-test-ask <<JS
const w = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
const t = workspace.clientList().filter(c => c.resourceClass === "$terminal_class").pop() || null;
print("$tag " + ($1));
JS
    wait_for 5 grep -q "^js: $tag " "$work/wm.log" || return 1
    sed -n "s/^js: $tag //p" "$work/wm.log" | head -n 1
}
terminal_class=org.freedesktop.weston.wayland-terminal

terminal_active() {
    [ "$(kwin_ask 'w ? w.resourceClass : "none"')" = "$terminal_class" ]
}

# The terminal made to fill the screen by KWin, as a user drags it to (weston-terminal --maximized logged
# an invalid geometry on KWin and left the screen uncovered), and whether it does.
fill_the_screen_with_terminal() {
    kwin_script tumblefur-test-fill <<JS
const t = workspace.clientList().filter(c => c.resourceClass === "$terminal_class").pop();
if (t) t.frameGeometry = {x: 0, y: 0, width: $width, height: $height};
JS
}
# The terminal keeps to whole character cells: a few pixels short of the screen's right and bottom.
terminal_fills_the_screen() {
    local x y w h
    read -r x y w h < <(kwin_ask 't ? [t.x, t.y, t.width, t.height].join(" ") : "none"')
    [ "$x" = 0 ] && [ "$y" = 0 ] && [ "$((w + 16))" -ge "$width" ] && [ "$((h + 16))" -ge "$height" ]
}

# Gives the focus to the X11 window of the title given, as KWin's own window switcher does, and waits
# until X11 names it active.
activate_x11() {
    kwin_script tumblefur-test-activate <<JS
for (const w of workspace.clientList()) {
    if (w.caption === "$1") workspace.activeClient = w;
}
JS
    wait_for 5 is_active "$2"
}

# A click of the compositor's pointer on an empty pixel of the panel, while an X11 window has the focus,
# gives it to the Wayland-native terminal beneath, as a click on the terminal itself does.
remote_click_goes_through() {
    local x y
    terminal_fills_the_screen && activate_x11 "$@" || return 1
    read -r x y _ < <(panel_rect)
    pointer click "$((x + 15))" "$((y + 15))"
    wait_for 3 terminal_active
}

# A click on the cat's pixels over the terminal is a pat and leaves the focus where it was.
above_the_terminal() {
    terminal_fills_the_screen && activate_x11 "$@" || return 1
    rm -f "$diagnostics"
    remote_pat || return 1
    sleep 0.3
    is_active "$2" && ! terminal_active
}

# XWayland's root shows no Wayland-native window: the screen as KWin composes it.
shoot_screen() {
    "$kwin_screenshot" "$width" "$height" "$1" 2>>"$work/screenshot.log"
}

presses_on() {
    grep -c '^press ' "$work/probe-$1.log"
}

# A click of the compositor's pointer on an empty pixel of the panel reaches the X11 window of the title
# given, beneath it.
remote_click_reaches_x11() {
    local x y
    read -r x y _ < <(panel_rect)
    pointer click "$((x + 15))" "$((y + 15))"
    wait_for 3 grep -q "^press $((x + 15)) $((y + 15))\$" "$work/probe-$1.log"
}

kwin_wayland_checks() {
    check "placed on the screen's bottom" wait_for 5 placed_on_the_bottom
    check "the fullscreen script runs in KWin" wait_for 10 fullscreen_script_loaded
    start_pointer
    wmctrl -c "Tumblefur Settings" || true
    wait_for 10 bash -c '! xdotool search --onlyvisible --name "^Tumblefur Settings\$"' ||
        fail "the settings window did not close"

    # A Wayland-native window filling the screen under the cat, and a small X11 window away from the cat
    # to hold the focus meanwhile.
    open_terminal
    local under=$terminal_pid
    wait_for 20 terminal_active || fail "the Wayland-native terminal did not take the focus"
    fill_the_screen_with_terminal
    wait_for 5 terminal_fills_the_screen || fail "the Wayland-native terminal does not fill the screen"
    open_probe normal "$((width - 320))" 40 300 200 focus
    local focus=$probe_id
    # KWin 5.27 hit-tests an override-redirect window by its whole rectangle, not by its X input shape: a
    # press inside it goes to XWayland, which finds no X11 window of its own beneath. The panel's corner is
    # outside the part of the panel its window covers.
    check "a click of the compositor's pointer on an empty pixel reaches the Wayland window beneath" \
        remote_click_goes_through focus "$focus"
    check "above a Wayland-native window" above_the_terminal focus "$focus"
    check "drawn above the Wayland-native window" wait_for 5 cat_shows
    close_probe

    # An X11 window over the terminal, clicked (which activates and raises it).
    open_probe normal 0 0 "$width" "$height" x11
    local x11=$probe_id presses
    pointer click "$((width / 2))" 120
    check "above a clicked X11 window" wait_for 5 stacked_above "$(panel_id)" "$x11"
    check "drawn above the X11 window" wait_for 5 cat_shows
    check "a click of the compositor's pointer on an empty pixel reaches the X11 window beneath" \
        remote_click_reaches_x11 x11
    presses=$(presses_on x11)
    rm -f "$diagnostics"
    check "a click on the cat over the X11 window is a pat" remote_pat
    check "and does not reach the X11 window" test "$(presses_on x11)" = "$presses"
    close_probe

    check "ten holds with the compositor's pointer pick the cat up ten times" ten_pickups
    close_terminal "$under"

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
