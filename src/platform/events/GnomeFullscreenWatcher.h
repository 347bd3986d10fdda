#pragma once

#include "CompositorFullscreen.h"

#include <QDBusConnection>

// Whether GNOME Shell's active window is fullscreen, and on which monitor. GNOME Shell tells ordinary
// programs nothing of its windows, so the package ships a small extension (extensionUuid) that owns
// `service` on the session bus while it is enabled and says the active window's monitor while that
// window is fullscreen: the property State of `objectPath`, each change also as the signal Changed.
class GnomeFullscreenWatcher : public CompositorFullscreen {
    Q_OBJECT
public:
    static const QString extensionUuid;
    static const QString service;
    static const QString objectPath;
    static const QString interfaceName;

    // Watches the extension on `bus` (the session bus), which outlives this.
    explicit GnomeFullscreenWatcher(const QDBusConnection& bus, QObject* parent = nullptr);

    // GNOME Shell runs, is one the extension is written for, and the extension does not answer:
    // fullscreen Wayland windows go unseen until the user enables it.
    bool extensionMissing() const { return m_shell && m_extensionFits && !m_extension; }

    // Whether the extension runs on GNOME Shell of this version ("43.9"): it is written the way GNOME
    // 43 and 44 load extensions, and 45 loads them as ES modules. An unknown version may be one it runs on.
    static bool extensionFits(const QString& shellVersion);

private slots:
    void changed(const QString& state);

private:
    void read();
    void askWhetherTheShellRuns();
    void readShellVersion();

    QDBusConnection m_bus;
    bool m_shell = false;
    bool m_extension = false;
    bool m_extensionFits = true;
};
