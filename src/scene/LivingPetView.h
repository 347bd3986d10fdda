#pragma once

#include "Clock.h"
#include "Companion.h"
#include "GaitClock.h"
#include "PetGestures.h"
#include "PetLife.h"
#include "SpriteTransition.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class DrawingSurface;

// Shows the pet in the touch strip (compact, 260 × 30) or in a larger rounded scene (regular, 376 × 172),
// and turns taps, strokes and holds on it into pet actions. It never changes the life itself: it reports
// through its callbacks and waits for the next update.
class LivingPetView : public QWidget {
    Q_OBJECT
public:
    // `clock` drives gesture timing and must outlive the view.
    explicit LivingPetView(Clock& clock, QWidget* parent = nullptr);
    ~LivingPetView() override;

    // Hands the view this tick's frame, the life and the cat.
    void update(const QImage& sprite, const PetLife& life, Companion companion);

    bool compact() const { return m_compact; }
    void setCompact(bool compact);

    const PetLife& life() const { return m_life; }
    Companion companion() const { return m_companion; }
    const std::optional<QImage>& sprite() const { return m_sprite; }
    QRectF petRect() const { return m_petRect; }
    double travelOrigin() const { return m_travelOrigin; }
    double travelWidth() const { return m_travelWidth; }
    std::optional<QPointF> carryPoint() const { return m_carryPoint; }
    bool stroking() const { return m_stroking; }

    // Advanced by the application's refresh.
    GaitClock gaitClock;

    std::function<void()> onPickUp;
    std::function<void(double)> onCarry;
    std::function<void()> onPutDown;
    std::function<void()> onTapPet;
    std::function<void()> onStrokePet;
    std::function<void(double)> onDropTreat;

    QSize sizeHint() const override;

    // Paints the scene into `context`, a surface of the view's size (bottom-left origin).
    void draw(DrawingSurface& context);

    // Strip position (0...1, clamped to [0.06, 0.94]) whose pet centre would be under x.
    double stripPosition(double x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointF scenePoint(QPointF widgetPoint) const;
    bool inHitArea(QPointF point) const;
    bool inStrokeArea(QPointF point) const;

    void tap(QPointF point);
    void stroke(PetGestures::State state, QPointF point);
    void hold(PetGestures::State state, QPointF point);
    void moveCarry(QPointF point);
    void endCarry();

    std::optional<QImage> m_sprite;
    PetLife m_life;
    bool m_compact = false;
    Companion m_companion = Companion::biscuit;
    std::optional<QPointF> m_carryPoint;
    QRectF m_petRect;
    double m_travelOrigin = 4;
    double m_travelWidth = 1;
    bool m_stroking = false;
    double m_lastStroke;
    SpriteTransition m_transition;
    QString m_key; // "<cat>:<animation>" of the last update
    Companion m_keyCompanion = Companion::biscuit;
    std::string_view m_keyAnimation;

    Clock& m_clock;
    std::unique_ptr<PetGestures::Recognizers> m_gestures;
};
