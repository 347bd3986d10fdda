#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

// What a Wayland compositor tells of its active window, which X11 cannot see: the frame it fills while
// it is fullscreen, else nothing. KWin's script and GNOME Shell's extension both say it as "none" or
// "x y width height" (the compositor's logical pixels, which XWayland's root window shares).
class CompositorFullscreen : public QObject {
    Q_OBJECT
public:
    // The fullscreen frame, else nothing; called only on a change.
    std::function<void(std::optional<QRect>)> onFullscreenChanged;
    std::optional<QRect> fullscreen() const { return m_fullscreen; }

    // The frame a report names; nothing for "none", an empty frame or anything unreadable.
    static std::optional<QRect> parse(const QString& state);

protected:
    explicit CompositorFullscreen(QObject* parent) : QObject(parent) {}
    void setFullscreen(std::optional<QRect> frame);

private:
    std::optional<QRect> m_fullscreen;
};
