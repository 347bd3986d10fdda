# The desktop cat in a GNOME Wayland session (GNOME Shell and its XWayland, Tumblefur's extension
# enabled), with Wayland-native windows X11 knows nothing of and the compositor's own pointer and keyboard,
# which XTEST cannot reach: they are driven through mutter's RemoteDesktop interface
# (tumblefur-remote-pointer). Sourced by desktops_e2e.sh, whose checks and helpers it uses.

# A Wayland-native terminal that logs each button press it is sent (xterm's mouse reports, as
# "ESC[<0;COLUMN;ROWM") to $work/NAME.presses; its PID in terminal_pid. foot, with the arguments given.
open_terminal() {
    local name=$1; shift
    : >"$work/$name.presses"
    WAYLAND_DISPLAY=$wayland_socket foot "$@" sh -c \
        "stty raw -echo; printf '\\033[?1000h\\033[?1006h'; exec cat >'$work/$name.presses'" \
        >>"$work/terminal.log" 2>&1 &
    terminal_pid=$!
    extra_pids="$extra_pids $terminal_pid"
}

# The presses the terminal has taken (a press ends in M, a release in m).
presses_in() {
    tr -cd M <"$work/$1.presses" | wc -c
}

# Whether the terminal has taken a press since it had $2.
pressed_since() {
    [ "$(presses_in "$1")" -gt "$2" ]
}

# Whether the terminal is up: a click away from the cat reaches it.
terminal_answers() {
    local before
    before=$(presses_in "$1")
    pointer click "$((width / 2))" 120
    wait_for 1 pressed_since "$1" "$before"
}

# A click of the compositor's pointer on an empty pixel of the panel reaches the terminal beneath. Tried
# three times: in the first seconds after launch mutter has been seen to send one such click to XWayland,
# which found no window of its own there (not yet understood; it never happened once the cat walked).
remote_click_goes_through() {
    local x y before tries
    for ((tries = 1; tries <= 3; tries++)); do
        before=$(presses_in under)
        read -r x y _ < <(panel_rect)
        pointer click "$((x + 15))" "$((y + 15))"
        if wait_for 2 pressed_since under "$before"; then
            [ "$tries" = 1 ] || echo "the click went through at try $tries"
            return 0
        fi
        pointer move "$((width / 2))" 120
        sleep 0.5
    done
    return 1
}

# A click on the cat's pixels over the terminal is a pat and never reaches the terminal.
above_the_terminal() {
    local before
    before=$(presses_in under)
    rm -f "$diagnostics"
    remote_pat || return 1
    sleep 0.3
    [ "$(presses_in under)" = "$before" ]
}

# Whether GNOME Shell runs Tumblefur's extension: it owns its name on the session bus.
extension_runs() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.tumblefur.Fullscreen | grep -q 'boolean true'
}

extension_stopped() {
    ! extension_runs
}

# The extension turned off and on again as a user does; GNOME Shell follows the setting at once. The
# settings window's top line gives the command that enables it while it is off.
extension_switched() {
    local extensions
    [ "$1" = on ] && extensions="['fullscreen@tumblefur.org']" || extensions="[]"
    gsettings set org.gnome.shell enabled-extensions "$extensions"
}

# Opens a Wayland-native terminal that logs nothing, its PID in terminal_pid.
open_plain_terminal() {
    WAYLAND_DISPLAY=$wayland_socket foot "$@" >>"$work/terminal.log" 2>&1 &
    terminal_pid=$!
    extra_pids="$extra_pids $terminal_pid"
}

gnome_wayland_checks() {
    # A key to toggle fullscreen, which GNOME binds none to by default, for the checks at the end.
    gsettings set org.gnome.desktop.wm.keybindings toggle-fullscreen "['F11']"
    start_pointer
    # GNOME Shell starts in its overview, where a new window takes no focus; Escape leaves it.
    pointer key 0xff1b
    check "GNOME Shell runs Tumblefur's extension" wait_for 20 extension_runs
    check "placed on the bottom of the work area" wait_for 5 placed_on_the_bottom

    subtitle_shot "$work/saving.rgb" || fail "no settings window to look at"
    extension_switched off
    wait_for 10 extension_stopped || fail "GNOME Shell did not turn the extension off"
    check "the settings window says how to enable the extension" wait_for 10 subtitle_differs "$work/saving.rgb"
    extension_switched on
    wait_for 10 extension_runs || fail "GNOME Shell did not turn the extension on again"
    check "and says no more once it runs" wait_for 10 subtitle_is "$work/saving.rgb"
    wmctrl -c "Tumblefur Settings" || true
    wait_for 10 bash -c '! xdotool search --onlyvisible --name "^Tumblefur Settings\$"' ||
        fail "the settings window did not close"

    # A Wayland-native window filling the screen under the cat.
    open_terminal under --maximized
    wait_for 20 terminal_answers under || fail "the Wayland-native terminal did not take a click"
    check "a click of the compositor's pointer on an empty pixel reaches the Wayland window beneath" \
        remote_click_goes_through
    check "above a Wayland-native window" above_the_terminal

    # An X11 window over the terminal, clicked (which activates and raises it).
    open_probe normal 0 0 "$width" "$height" x11
    local x11=$probe_id
    pointer click "$((width / 2))" 120
    check "above a clicked X11 window" wait_for 5 stacked_above "$(panel_id)" "$x11"
    rm -f "$diagnostics"
    check "a click on the cat over the X11 window is a pat" remote_pat
    close_probe

    check "ten holds with the compositor's pointer pick the cat up ten times" ten_pickups
    end_helper "$terminal_pid"

    # X11 sees no Wayland-native window: only the extension tells that one fills the screen.
    open_plain_terminal --fullscreen
    local fullscreen=$terminal_pid
    check "hidden under an active Wayland-native fullscreen window" wait_for 10 panel_unmapped
    # The user's key for it (set at the start) takes the window out of fullscreen, and back.
    pointer key 0xffc8
    check "back once the window leaves fullscreen" wait_for 10 panel_viewable
    pointer key 0xffc8
    check "hidden once it is fullscreen again" wait_for 10 panel_unmapped
    # Another window taking the focus: the fullscreen one is no longer what the user looks at.
    open_plain_terminal
    local other=$terminal_pid
    check "back once the fullscreen window loses the focus" wait_for 10 panel_viewable
    end_helper "$other"
    check "hidden again when it has the focus back" wait_for 10 panel_unmapped
    end_helper "$fullscreen"
    check "back once the fullscreen window is gone" wait_for 10 panel_viewable
}
