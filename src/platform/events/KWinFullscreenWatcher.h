#pragma once

#include "CompositorFullscreen.h"

#include <QDBusConnection>

#include <memory>

class QTemporaryFile;

// Whether KWin's active window is fullscreen, and where. X11 sees no Wayland-native window, so in a
// Plasma Wayland session only KWin can tell that a video or a game fills a monitor. A small script,
// loaded over D-Bus (KWin 5.27 and 6), reports the active window's fullscreen frame back to this object
// each time it changes. The script runs under one fixed name: loading replaces one that an earlier run
// left behind, a restarted KWin gets it again, and it is unloaded when this goes.
class KWinFullscreenWatcher : public CompositorFullscreen {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tumblefur.FullscreenWatcher")
public:
    static const QString scriptName;
    static const QString objectPath;

    // Watches KWin on `bus` (the session bus), which outlives this; without KWin nothing is ever reported.
    explicit KWinFullscreenWatcher(const QDBusConnection& bus, QObject* parent = nullptr);
    ~KWinFullscreenWatcher() override;

    // The script as loaded, with the bus name it reports to.
    static QString script(const QString& service);

public slots:
    // From the script: "none", or the fullscreen window's frame as "x y width height".
    Q_SCRIPTABLE void report(const QString& state);

private:
    void load();

    QDBusConnection m_bus;
    std::unique_ptr<QTemporaryFile> m_file;
    bool m_loaded = false;
};
