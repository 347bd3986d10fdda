#pragma once

#include "Clock.h"
#include "Companion.h"
#include "GaitClock.h"
#include "PetGestures.h"
#include "PetLife.h"
#include "PetSceneLayout.h"
#include "PetSceneModel.h"
#include "PresentedPicture.h"
#include "SpriteTransition.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DrawingSurface;

// Shows the pet in the touch strip (compact, 260 × 30) or in a larger rounded scene (regular, 376 × 172),
// and turns taps, strokes and holds on it into pet actions. It never changes the life itself: it reports
// through its callbacks and waits for the next frame. It lays the scene out whenever its input changes
// (frame, size, layout, carry point), so hit tests hold from the first frame on, painted or not.
class LivingPetView : public QWidget, public PresentedPicture {
    Q_OBJECT
public:
    // `clock` drives gesture timing and must outlive the view.
    explicit LivingPetView(Clock& clock, QWidget* parent = nullptr);
    ~LivingPetView() override;

    // Hands the view this tick's frame (null: none yet), the life, the cat and whether motion is to be
    // reduced (no fades, shakes, hops or sways); the view keeps the last value it was given.
    void updateFrame(const SpriteFrame& sprite, const PetLife& life, Companion companion, bool reduceMotion);

    bool compact() const { return m_options.compact; }
    void setCompact(bool compact);
    bool reduceMotion() const { return m_options.reduceMotion; }

    const PetLife& life() const { return m_model.life; }
    Companion companion() const { return m_model.companion; }
    const std::optional<SpriteFrame>& sprite() const { return m_sprite; }
    const PetSceneLayout& layout() const { return m_layout; }
    QRectF petRect() const { return m_layout.petRect; }
    double travelOrigin() const { return m_layout.travelOrigin; }
    double travelWidth() const { return m_layout.travelWidth; }
    std::optional<QPointF> carryPoint() const { return m_model.carryPoint; }
    bool stroking() const { return m_stroking; }

    // Walk cycles across this view's travel width: the cadence for its gait clock and frame choice.
    double gaitCyclesPerUnit() const;

    // Advanced by the application's refresh (Sprite::frame).
    GaitClock gaitClock;

    // Called when a hold on the pet begins. The controller picks the pet up and hands the carried life
    // back through updateFrame before it returns; a view whose life is then not carrying drops the hold.
    std::function<void()> onPickUp;
    std::function<void(double)> onCarry;
    std::function<void()> onPutDown;
    std::function<void()> onTapPet;
    std::function<void()> onStrokePet;
    std::function<void(double)> onDropTreat;

    QSize sizeHint() const override;

    // Paints the scene as laid out into `context`, a surface of the view's size (bottom-left origin).
    void draw(DrawingSurface& context) const;

    // Strip position (0...1, clamped to [0.06, 0.94]) whose pet centre would be under x.
    double stripPosition(double x) const { return m_layout.stripPosition(x); }

    // The compact scene's last rendered picture while a host takes it (onPictureChanged); else empty.
    const QImage& picture() const override { return m_front; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointF scenePoint(QPointF widgetPoint) const;
    void layOut();
    // Shows the scene as it now is: changed parts straight through the host, or a repaint through Qt.
    void refresh();

    void tap(QPointF point);
    void stroke(PetGestures::State state, QPointF point);
    void hold(PetGestures::State state, QPointF point);
    void moveCarry(QPointF point);
    void endCarry();

    std::optional<SpriteFrame> m_sprite; // this tick's frame as handed in
    PetSceneModel m_model;               // what is drawn: the cross-faded picture, life, cat, carry point
    PetSceneOptions m_options;
    PetSceneLayout m_layout;
    bool m_stroking = false;
    double m_lastStroke;
    SpriteTransition m_transition;

    // The picture on screen and the next one, while a host puts changed parts on its window.
    QImage m_front, m_back;
    bool m_frontShown = false; // whether m_front is what the screen shows

    Clock& m_clock;
    std::unique_ptr<PetGestures::Recognizers> m_gestures;
};
