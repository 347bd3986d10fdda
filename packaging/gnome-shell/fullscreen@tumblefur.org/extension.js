/* exported init */
// Tells Tumblefur, over the session bus, whether the active window is fullscreen and where its monitor
// is: X11 programs see no Wayland-native window. The state is "none" or the monitor's geometry as
// "x y width height" (logical pixels); it is the property State of /org/tumblefur/Fullscreen on the name
// org.tumblefur.Fullscreen, and each change comes as the signal Changed. GNOME 43 and 44 (45 and later
// load extensions as ES modules).
const { Gio, GLib } = imports.gi;

const busName = 'org.tumblefur.Fullscreen';
const objectPath = '/org/tumblefur/Fullscreen';
const interfaceXml = `
<node>
  <interface name="org.tumblefur.Fullscreen">
    <property name="State" type="s" access="read"/>
    <signal name="Changed">
      <arg name="state" type="s"/>
    </signal>
  </interface>
</node>`;

class FullscreenReporter {
    constructor() {
        this._state = 'none';
        this._window = null;
        this._windowSignals = [];
        this._displaySignals = [];
        this._exported = null;
        this._nameId = 0;
    }

    get State() {
        return this._state;
    }

    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(interfaceXml, this);
        this._exported.export(Gio.DBus.session, objectPath);
        // The name comes last: whoever sees it appear can read the state at once.
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, busName,
            Gio.BusNameOwnerFlags.REPLACE, null, null);
        const display = global.display;
        this._displaySignals = [
            display.connect('notify::focus-window', () => this._follow()),
            display.connect('in-fullscreen-changed', () => this._update()),
        ];
        this._follow();
    }

    disable() {
        this._displaySignals.forEach(id => global.display.disconnect(id));
        this._displaySignals = [];
        this._watch(null);
        if (this._nameId) {
            Gio.bus_unown_name(this._nameId);
            this._nameId = 0;
        }
        if (this._exported) {
            this._exported.unexport();
            this._exported = null;
        }
    }

    _follow() {
        this._watch(global.display.focus_window);
        this._update();
    }

    _watch(window) {
        if (this._window)
            this._windowSignals.forEach(id => this._window.disconnect(id));
        this._windowSignals = [];
        this._window = window;
        if (!window)
            return;
        const update = () => this._update();
        this._windowSignals = [
            window.connect('notify::fullscreen', update),
            window.connect('position-changed', update),
            window.connect('size-changed', update),
            window.connect('unmanaged', () => this._follow()),
        ];
    }

    _update() {
        const window = this._window;
        let state = 'none';
        if (window && window.is_fullscreen()) {
            const monitor = global.display.get_monitor_geometry(window.get_monitor());
            state = [monitor.x, monitor.y, monitor.width, monitor.height].join(' ');
        }
        if (state === this._state)
            return;
        this._state = state;
        this._exported.emit_property_changed('State', new GLib.Variant('s', state));
        this._exported.emit_signal('Changed', new GLib.Variant('(s)', [state]));
    }
}

function init() {
    return new FullscreenReporter();
}
