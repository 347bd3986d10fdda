# The desktop a whole-program test runs on: a private X server (Xvfb, or XWayland under a headless weston)
# and the window manager, compositor or bar its users run. Sourced by lib.sh, whose `work`, `fail`,
# `wait_for` and PID lists it uses.

# Starts the X server and the desktop by name (see start_desktop; `none` for a bare X server, openbox
# when not given). E2E_SCREEN_SIZE (default 1280x800) sets the screen's size, for tests that divide it
# into monitors.
e2e_desktop() {
    if [ "${1:-openbox}" = weston ]; then
        start_weston
        return 0
    fi
    if [ "${1:-}" = kwin-wayland ]; then
        start_kwin_wayland
        return 0
    fi
    if [ "${1:-}" = gnome-wayland ]; then
        start_gnome_wayland
        return 0
    fi
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN_SIZE:-1280x800}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 20 grep -q '^[0-9][0-9]*$' "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
    start_desktop "${1:-openbox}"
}

# weston without a screen, its X server (XWayland) for the program: no Xvfb. XWayland's display number is
# weston's choice, read from its log; the X server starts when the first X client connects.
start_weston() {
    desktop=weston
    local size=${E2E_SCREEN_SIZE:-1280x800}
    env -u DISPLAY weston --backend=headless-backend.so --width="${size%x*}" --height="${size#*x}" --xwayland \
        --socket="tumblefur-$$" --idle-time=0 >"$work/weston.log" 2>&1 &
    wm_pid=$!
    wait_for 20 grep -q 'xserver listening on display' "$work/weston.log" || fail "weston did not start XWayland"
    export DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
    wait_for 20 xdpyinfo || fail "XWayland did not answer"
}

# A Plasma Wayland session without a screen: kwin_wayland with its XWayland for the program and a session
# bus that the program shares (it asks KWin about Wayland-native windows over it); the Wayland socket's
# name is in wayland_socket. The packaged binary carries a file capability that a sandbox may refuse to
# run: a copy without it runs (KWin takes its own Qt platform only in a binary named kwin_wayland).
# XWayland's display is told by a program KWin starts once XWayland is up.
start_kwin_wayland() {
    desktop=kwin-wayland
    local size=${E2E_SCREEN_SIZE:-1280x800} home="$work/home" bus
    mkdir -p "$home" "$work/kwin"
    # XWayland's sockets; an X server running as root makes the folder itself, KWin does not.
    [ -d /tmp/.X11-unix ] || { mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; }
    cp "$(command -v kwin_wayland)" "$work/kwin/kwin_wayland"
    printf '#!/bin/sh\necho "$DISPLAY $XAUTHORITY" >"%s.tmp" && mv "%s.tmp" "%s"\n' \
        "$work/kwin/x11" "$work/kwin/x11" "$work/kwin/x11" >"$work/kwin/tell-x11"
    chmod +x "$work/kwin/tell-x11"
    desktop_bus
    # KWin offers its fake input protocol only to a program whose desktop file asks for it: the test's
    # remote pointer (TUMBLEFUR_FAKE_POINTER, see FakePointer.cpp).
    mkdir -p "$work/data/applications"
    printf '[Desktop Entry]\nType=Application\nName=Tumblefur test pointer\nExec=%s\nX-KDE-Wayland-Interfaces=%s\n' \
        "${TUMBLEFUR_FAKE_POINTER:-}" org_kde_kwin_fake_input >"$work/data/applications/tumblefur-fake-pointer.desktop"
    wayland_socket="tumblefur-$$"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" DBUS_SESSION_BUS_ADDRESS="$bus" \
        XDG_DATA_HOME="$work/data" KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$work/kwin/kwin_wayland" --virtual --xwayland \
        --width "${size%x*}" --height "${size#*x}" --socket "$wayland_socket" "$work/kwin/tell-x11" \
        >"$work/wm.log" 2>&1 &
    wm_pid=$!
    wait_for 60 test -f "$work/kwin/x11" || fail "kwin_wayland did not start XWayland"
    local display xauthority
    read -r display xauthority <"$work/kwin/x11"
    export DISPLAY=$display XAUTHORITY=${xauthority:-} DBUS_SESSION_BUS_ADDRESS=$bus
    wait_for 20 xdpyinfo || fail "XWayland did not answer"
}

# A GNOME Wayland session without a screen: GNOME Shell (mutter inside) with its XWayland for the program,
# a session bus that the program and the test's remote pointer share, and PipeWire, without which mutter
# starts no screen cast (and so no remote desktop session). GNOME Shell will not start without a logind
# to ask, so a stand-in (TUMBLEFUR_FAKE_LOGIND) holds logind's name on a private system bus. Tumblefur's
# extension runs from the source tree, enabled as a user enables it. The Wayland socket's name is in
# wayland_socket; XWayland's display is read from GNOME Shell's log, its key from the runtime folder.
start_gnome_wayland() {
    desktop=gnome-wayland
    local size=${E2E_SCREEN_SIZE:-1280x800} home="$work/home" bus system extension=fullscreen@tumblefur.org
    mkdir -p "$home" "$work/data/gnome-shell/extensions"
    cp -r "$e2e_lib/../../packaging/gnome-shell/$extension" "$work/data/gnome-shell/extensions/"
    desktop_bus
    system=$bus
    start_helper logind env DBUS_SYSTEM_BUS_ADDRESS="$system" "${TUMBLEFUR_FAKE_LOGIND:?the stand-in for logind}" stay
    desktop_bus
    DBUS_SESSION_BUS_ADDRESS="$bus" gsettings set org.gnome.shell disable-user-extensions false
    DBUS_SESSION_BUS_ADDRESS="$bus" gsettings set org.gnome.shell enabled-extensions "['$extension']"
    start_helper pipewire env DBUS_SESSION_BUS_ADDRESS="$bus" pipewire
    wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || fail "PipeWire did not start"
    wayland_socket="tumblefur-$$"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" DBUS_SESSION_BUS_ADDRESS="$bus" \
        DBUS_SYSTEM_BUS_ADDRESS="$system" XDG_DATA_HOME="$work/data" \
        gnome-shell --wayland --headless --virtual-monitor "$size" --wayland-display="$wayland_socket" \
        >"$work/wm.log" 2>&1 &
    wm_pid=$!
    wait_for 60 grep -q 'Using public X11 display' "$work/wm.log" || fail "GNOME Shell did not start XWayland"
    export DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/wm.log" | head -n 1)
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
    export XAUTHORITY DBUS_SESSION_BUS_ADDRESS=$bus
    wait_for 20 xdpyinfo || fail "XWayland did not answer"
}

# A session bus of the desktop's own, for window managers that will not start without one, its address
# in `bus`; the program keeps running without any (DBUS_SESSION_BUS_ADDRESS stays as e2e_setup left it).
# Not in a subshell: the bus's PID must reach extra_pids.
desktop_bus() {
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/desktop-bus" >"$work/dbus.log" 2>&1 &
    extra_pids="$extra_pids $!"
    wait_for 10 grep -q . "$work/desktop-bus" || fail "the desktop's session bus did not start"
    bus=$(head -n 1 "$work/desktop-bus")
}

# Starts a desktop by name, as its users start it: the window manager, with the compositor or bar that
# makes the desktop what it is (openbox, openbox-picom, openbox-xcompmgr, xfwm4, xfwm4-compositor, xfwm4-panel,
# fluxbox-picom, icewm-picom, i3, kwin, mutter, metacity), or none. Window managers keep their files in a
# private home.
start_desktop() {
    desktop=$1
    local home="$work/home" bus
    mkdir -p "$home"
    case "$desktop" in
    none)
        return 0
        ;;
    openbox | openbox-picom | openbox-xcompmgr)
        # openbox names itself on the root window before it is ready to manage windows: a window mapped in
        # between stays unmapped and unmanaged. It runs the startup command once it is ready.
        HOME=$home openbox --startup "touch $work/openbox-ready" >"$work/openbox.log" 2>&1 &
        wm_pid=$!
        wait_for 20 test -f "$work/openbox-ready" || fail "openbox did not start"
        # A compositor that shadows every window, as most users' own configurations do: picom with shadows
        # on and no rule per window type, or xcompmgr's client-side shadows.
        case "$desktop" in
        openbox-picom)
            printf 'shadow = true;\n' >"$work/picom.conf"
            start_helper picom picom --config "$work/picom.conf" --backend xrender --no-vsync
            wait_for 20 compositor_running || fail "picom did not start"
            ;;
        openbox-xcompmgr)
            start_helper xcompmgr xcompmgr -c
            wait_for 20 bash -c 'xwininfo -root -tree 2>/dev/null | grep -q "\"xcompmgr\""' ||
                fail "xcompmgr did not start"
            ;;
        esac
        return 0
        ;;
    xfwm4 | xfwm4-compositor)
        # Its settings come through xfconf, over the session bus; its compositor is chosen on the command line.
        desktop_bus
        local compositor=off
        [ "$desktop" = xfwm4-compositor ] && compositor=on
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus NO_AT_BRIDGE=1 xfwm4 --compositor=$compositor >"$work/wm.log" 2>&1 &
        ;;
    xfwm4-panel)
        # Xfce's default layout: a bar along the top and, at the bottom's middle, a launcher dock that hides
        # "intelligently" and keeps no edge. The layout is the one a first start offers; written where
        # xfconf reads it (the bus's daemon is started with our XDG_CONFIG_HOME), no question is asked.
        desktop_bus
        local channels="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
        mkdir -p "$channels"
        cp /etc/xdg/xfce4/panel/default.xml "$channels/xfce4-panel.xml"
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus NO_AT_BRIDGE=1 xfwm4 --compositor=off >"$work/wm.log" 2>&1 &
        ;;
    fluxbox-picom)
        # Without a wallpaper setter its default start-up pops up a message box over the screen.
        mkdir -p "$home/.fluxbox"
        printf 'session.styleOverlay: %s\n' "$home/.fluxbox/overlay" >"$home/.fluxbox/init"
        printf 'background: none\n' >"$home/.fluxbox/overlay"
        printf '[begin] (fluxbox)\n[end]\n' >"$home/.fluxbox/menu"
        HOME=$home fluxbox -rc "$home/.fluxbox/init" >"$work/wm.log" 2>&1 &
        ;;
    icewm-picom)
        HOME=$home icewm >"$work/wm.log" 2>&1 &
        ;;
    i3)
        # A bar along the bottom, as i3's own default configuration has; no status line.
        printf '# i3 config file (v4)\nfont pango:DejaVu Sans 8\nbar {\n    position bottom\n}\n' >"$work/i3.conf"
        HOME=$home i3 -c "$work/i3.conf" >"$work/wm.log" 2>&1 &
        ;;
    kwin)
        desktop_bus
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus QT_QPA_PLATFORM=xcb kwin_x11 >"$work/wm.log" 2>&1 &
        ;;
    mutter)
        desktop_bus
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus mutter --x11 --sm-disable >"$work/wm.log" 2>&1 &
        ;;
    metacity)
        desktop_bus
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus metacity --sm-disable >"$work/wm.log" 2>&1 &
        ;;
    *)
        fail "unknown desktop $desktop"
        ;;
    esac
    wm_pid=$!
    wait_for 30 window_manager_ready || fail "$desktop did not start"
    case "$desktop" in
    *-picom)
        # Its shipped sample configuration: shadows on every window, inactive windows dimmed. Xvfb has no GL
        # and no vertical blank to wait for.
        start_helper picom picom --config /usr/share/doc/picom/examples/picom.sample.conf --backend xrender \
            --no-vsync
        wait_for 20 compositor_running || fail "picom did not start"
        ;;
    i3)
        wait_for 20 bar_shown || fail "i3bar did not show"
        ;;
    xfwm4-panel)
        HOME=$home DBUS_SESSION_BUS_ADDRESS=$bus NO_AT_BRIDGE=1 start_helper xfce4-panel xfce4-panel --disable-wm-check
        wait_for 20 two_docks || fail "xfce4-panel did not show its two panels"
        ;;
    esac
}

# The X window ids of the docks the window manager manages (xfce4-panel's panels; xfwm4 frames them), one
# a line.
xfce_docks() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ','); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '= _NET_WM_WINDOW_TYPE_DOCK' && echo "$id"
    done
}

two_docks() {
    [ "$(xfce_docks | wc -l)" -ge 2 ]
}

# Whether the window manager manages windows: a window mapped now gets its WM_STATE. A window mapped
# before it is ready may stay unmanaged for good, so each try maps a new one.
window_manager_ready() {
    local probe state
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || return 1
    xmessage -name tumblefur-wm-probe -geometry +0+0 probe >/dev/null 2>&1 &
    probe=$!
    state=1
    wait_for 3 probe_managed && state=0
    kill "$probe" 2>/dev/null
    wait "$probe" 2>/dev/null
    return $state
}

probe_managed() {
    local id
    id=$(xdotool search --classname tumblefur-wm-probe 2>/dev/null | head -n 1)
    [ -n "$id" ] && xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state'
}

compositor_running() {
    [ -n "$(xdotool search --class '^picom$' 2>/dev/null | head -n 1)" ]
}

bar_shown() {
    xwininfo -root -tree 2>/dev/null | grep -q '"i3bar"'
}


# Whether the window manager is gone: the window it names on the root as its check is destroyed with it
# (the root keeps the stale property).
window_manager_gone() {
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -z "$id" ] || ! xwininfo -id "$id" >/dev/null 2>&1
}
