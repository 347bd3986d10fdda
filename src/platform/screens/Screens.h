#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

// Identity of one attached screen for "is it still attached" checks; never reused within a run.
using ScreenId = std::uint64_t;

// One screen in the design's global coordinates: points (Qt's logical pixels), origin at the
// bottom-left of the primary screen, y growing upwards.
struct Screen {
    ScreenId id = 0;
    QString outputName;  // the system's name for the output ("HDMI-1"), stored to find it again
    QRectF frame;        // the whole screen
    QRectF visibleFrame; // the screen minus panels and docks

    bool operator==(const Screen&) const = default;
};

// A screen as Qt reports it: global coordinates with the origin at the top-left of the virtual desktop
// and y growing downwards.
struct NativeScreen {
    ScreenId id = 0;
    QString name;
    QRect geometry;
    QRect availableGeometry;
};

// The attached screens, the main one and the pointer, in design coordinates, with conversions to and
// from Qt's global coordinates. The list is kept up to date by the implementation and `changed()` is
// emitted after every change of screens, their order, geometry or the main screen. Returned pointers
// and references stay valid until the next change.
class Screens : public QObject {
    Q_OBJECT
public:
    // In the system's order (Qt's screen order).
    const std::vector<Screen>& screens() const { return m_screens; }
    // The primary screen; null when there is no screen at all.
    const Screen* mainScreen() const;
    // The attached screen with this identity, or null.
    const Screen* screen(ScreenId id) const;

    // The pointer location, design coordinates: the centre of the pixel under the pointer.
    virtual QPointF pointerLocation() const = 0;
    // The centre of the pixel at a point of Qt's global coordinates (an event's), design coordinates.
    QPointF pixelCentre(QPointF nativePoint) const;

    // Conversions between design and Qt global coordinates (BottomLeft's, with the primary screen's
    // bottom-left corner as the origin): the design measures right from the primary screen's left edge
    // and up from its bottom edge. Rectangles keep their size.
    QPointF toNative(QPointF designPoint) const;
    QPointF fromNative(QPointF nativePoint) const;
    QRectF toNative(const QRectF& designRect) const;
    QRectF fromNative(const QRectF& nativeRect) const;

signals:
    void changed();

protected:
    explicit Screens(QObject* parent = nullptr);

    // Replaces the list; `primary` indexes `natives` (ignored when out of range: the first screen is
    // then the main one). Emits `changed()` when anything differs.
    void publish(const std::vector<NativeScreen>& natives, std::size_t primary);

private:
    std::vector<Screen> m_screens;
    std::size_t m_main = 0;
    // The primary screen's bottom-left corner in Qt global coordinates; (0, 0) without screens.
    double m_primaryLeft = 0.0;
    double m_primaryBottom = 0.0;
};
