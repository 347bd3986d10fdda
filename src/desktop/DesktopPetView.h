#pragma once

#include "Clock.h"
#include "Companion.h"
#include "DesktopPanelContent.h"
#include "DesktopPetMetrics.h"
#include "GaitClock.h"
#include "OpaqueRuns.h"
#include "PanelPicture.h"
#include "PetLife.h"
#include "SpriteTransition.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class DrawingSurface;
class Screens;

// The desktop cat's view, the content of its floating panel: draws the cat with a heart while it is
// petted and a speech bubble for its messages, tells pixel by pixel whether a point is on the cat, and
// turns mouse gestures into tap, stroke, pick-up, drag and release. Moves read the global pointer
// location, never the event's own, because the panel moves under the pointer while the cat is carried; a
// press is measured from the global point the event names.
//
// View coordinates have their origin at the bottom-left, y up; `BottomLeft` turns them into the window's.
// Its gestures and their thresholds are in DesktopPetMetrics. The picture is rendered when a frame is
// handed in; paint events only copy the part of it that changed to the screen.
class DesktopPetView : public QWidget, public DesktopPanelContent {
    Q_OBJECT
public:
    DesktopPetView(Clock& clock, const Screens& screens, QWidget* parent = nullptr);
    ~DesktopPetView() override;

    // Side of the square the cat is drawn in (points); the next frame draws it so.
    double catSize() const { return m_catSize; }
    void setCatSize(double side) { m_catSize = side; }
    // Advanced by the application every frame; the view itself does not read it.
    GaitClock gaitClock;

    std::function<void()> onTap;
    std::function<void()> onStroke;
    // Answers whether the cat is now carried: a refused pick-up leaves a plain press.
    std::function<bool()> onPickUp;
    std::function<void(QPointF)> onDrag; // global design coordinates
    std::function<void()> onRelease;
    // A right-click on the cat, or the menu asked for through accessibility: where the menu opens (Qt's
    // global logical coordinates).
    std::function<void(QPoint)> onMenuRequested;

    // Where the cat is, in view coordinates.
    QRectF petRect() const;
    // Where its picture is drawn and clicks land on it: petRect, stretched as the cat hops.
    QRectF hitRect() const;

    // This frame's sprite (null: none yet), the life as of this frame, the cat, and whether motion is
    // reduced. Repaints only what changed.
    void updateFrame(const SpriteFrame& sprite, const PetLife& life, Companion companion, bool reduceMotion);

    // Whether the point (view coordinates) is on one of the cat's visible pixels.
    bool containsPet(QPointF viewPoint) const;

    bool interacting() const { return m_interacting; }
    bool holding() const { return m_holding; }
    // Ends any press; a held cat is released (onRelease).
    void cancelInteraction();

    // The accessibility press: a tap.
    void accessibilityPress();
    // The accessibility menu action (the context-menu key while the cat has the accessibility focus).
    void accessibilityShowMenu();

    const PetLife& life() const { return m_life; }
    Companion companion() const { return m_companion; }
    bool reduceMotion() const { return m_reduceMotion; }
    // The picture drawn and hit-tested this frame: the cross-faded frame, or the raw sprite.
    const SpriteFrame& picture() const { return m_picture; }

    // Draws the whole view into `context` (bottom-left origin, the view's size).
    void draw(DrawingSurface& context) const;

    // The rendered picture, device pixels.
    const QImage& renderedImage() const { return m_canvas.image(); }

    // Where screen readers are told the cat is (Qt's global logical coordinates); set by the controller
    // whenever the panel or the cat moves. Empty: the view's own rectangle.
    void setAccessibleFrame(QRect frame);
    QRect accessibleFrame() const { return m_accessibleFrame; }

    std::span<const QRect> hitShape() const override { return m_hitShape.rects(); }
    std::span<const QRect> drawnShape() const override { return m_canvas.drawnShape(); }
    void setTracksDrawnShape(bool on) override;
    const QImage* windowPicture() const override { return &m_canvas.image(); }

    QSize sizeHint() const override
    {
        return QSize(DesktopPetMetrics::panelWidth, DesktopPetMetrics::panelHeight);
    }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool fillHitPixels(const SpriteFrame& frame) const;
    bool samePixels(const SpriteFrame& frame) const;
    void notePicture();
    // The device pixel ratio, kept: the lookup goes through the window to its screen, dear on every frame.
    double pixelRatio();
    void updateHitShape(double ratio);
    void render(double ratio);
    // draw() without clearing the view first.
    void drawContents(DrawingSurface& context) const;
    void pressHeld();

    Clock& m_clock;
    const Screens& m_screens;
    double m_pixelRatio = 0; // none kept

    double m_catSize = 64;
    SpriteFrame m_sprite;
    PetLife m_life;
    Companion m_companion = Companion::biscuit;
    bool m_reduceMotion = false;
    SpriteTransition m_transition;
    SpriteFrame m_picture;
    std::string_view m_accessibleDescription;
    Companion m_accessibleCompanion = Companion::biscuit;
    bool m_accessibleNamed = false;

    bool m_interacting = false;
    bool m_holding = false;
    bool m_stroked = false;
    QPointF m_downPoint;
    Wakeup m_holdWork;
    double m_lastStroke = -std::numeric_limits<double>::infinity();

    // The alpha test's cache: the last tested picture as RGBA bytes (shared with the frame, not copied,
    // when it is in that layout already).
    mutable QImage m_hitPixels;
    mutable qint64 m_hitKey = 0;
    mutable bool m_hitMirrored = false; // the picture is shown mirrored: columns are read right to left
    mutable int m_hitWidth = 0;
    mutable int m_hitHeight = 0;

    // Click shape: what containsPet answers for each device pixel's centre.
    OpaqueRuns::Rectangles m_hitShape;
    std::vector<int> m_hitColumns;     // frame column under each view column, reused
    qint64 m_pictureKey = 0;           // cache key of the last picture handed in
    std::uint64_t m_pictureSerial = 0; // changes only when the picture's pixels change
    std::uint64_t m_hitShapeSerial = ~std::uint64_t(0);
    QRectF m_hitShapeRect;
    bool m_hitShapeArriving = false;
    double m_hitShapeRatio = 0;
    // Click shapes worked out before, by picture and the frame columns and rows the device pixels from
    // (left, top) on sample: a gait's frames come round again and again, drawn the same way.
    struct KeptHitShape {
        int left = 0;
        int top = 0;
        std::vector<int> columns;
        std::vector<int> rows;
        OpaqueRuns::Rectangles shape;
    };
    // Each kept shape's picture and when it was last used, in the same order: a frame searches these few
    // cache lines, not the shapes, which lie cold all over the heap after the pause between two frames.
    struct KeptHitShapeUse {
        qint64 picture = 0;
        std::uint64_t used = 0;
    };
    std::vector<int> m_hitRows;                       // frame row under each device row of the shape, reused
    std::vector<int> m_lastHitColumns, m_lastHitRows; // the sampling of the shape before
    int m_lastHitLeft = -1;
    int m_lastHitTop = -1;
    std::vector<KeptHitShape> m_keptHitShapes;
    std::vector<KeptHitShapeUse> m_keptHitShapeUses;
    std::uint64_t m_hitShapeClock = 0;
    // Each frame row's runs as the columns from `left` on sample it, for the picture of the serial.
    std::uint64_t m_rowRunsSerial = ~std::uint64_t(0);
    int m_rowRunsLeft = -1;
    std::vector<int> m_rowRunsColumns;
    std::vector<std::vector<OpaqueRuns::Run>> m_rowRuns;
    std::vector<bool> m_rowRunsKnown;

    // What the last rendering was drawn from: a frame with the same inputs is not drawn again.
    struct PictureInputs {
        std::uint64_t picture = ~std::uint64_t(0);
        QRectF petRect;
        PetLife::Mood mood = PetLife::Mood::idle;
        bool reduceMotion = false;
        double stretch = 0;
        const char* bubble = nullptr;
        std::size_t bubbleSize = 0;
        double poseTime = 0; // only for moods animated by it
        bool operator==(const PictureInputs&) const = default;
    };
    PictureInputs m_drawnInputs;
    // What the bubble shows, and a number that changes with it: the same bubble in the same place is
    // copied, not laid out again.
    struct BubbleLook {
        std::string text;
        QColor background, foreground;
        QFont font;
    };
    mutable BubbleLook m_bubbleLook;
    mutable qint64 m_bubbleLookSerial = 0;
    PanelPicture m_canvas;
    QRect m_accessibleFrame;
};
