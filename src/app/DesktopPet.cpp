/*
 * Joins the desktop pet's life to its floating windows: gestures from the view change the life,
 * the owner is told through callbacks, and update() hands the life and its current frame to the
 * controller. start() connects the gestures, and onActed and onChanged must be set before one
 * arrives, since they are called unchecked.
 */
#include "DesktopPet.h"

#include "DesktopPetController.h"
#include "DesktopPetMetrics.h"
#include "DesktopPetView.h"
#include "EventPhrase.h"
#include "Sprite.h"

#include <algorithm>

namespace {

constexpr double strideShare = 0.35;     // of the cat's size, per step of travel
constexpr double referenceSpeed = 0.055; // the travel speed the pet's own speeds assume

} // namespace

DesktopPet::DesktopPet(SettingsStore& settings, Screens& screens, Clock& clock, DesktopSurfaces& surfaces)
    : m_controller(std::make_unique<DesktopPetController>(settings, screens, clock, surfaces))
{
}

DesktopPet::~DesktopPet() = default;

void DesktopPet::start()
{
    m_life.gentleReminders = false;
    m_life.settleNear(m_controller->storedPosition(), DesktopPetMetrics::settleRadius,
                      DesktopPetMetrics::autoNapAfter);

    // The view and its callbacks live inside this object, so the callbacks never outlive it.
    DesktopPetView& view = m_controller->view();
    view.onTap = [this] { stroked(); };
    view.onStroke = [this] { stroked(); };
    view.onPickUp = [this] {
        m_controller->beginDrag();
        m_life.pickUp();
        // Read before onChanged() runs the owner's code, so the view learns how this pick-up
        // itself turned out.
        const bool carried = m_life.carrying();
        onChanged();
        return carried;
    };
    view.onDrag = [this](QPointF point) {
        m_life.carry(m_controller->drag(point));
        onChanged();
    };
    view.onMenuRequested = [this](QPoint at) {
        if (onMenuRequested)
            onMenuRequested(at);
    };
    view.onRelease = [this] {
        m_life.putDown();
        // The pet settles around the spot where it was dropped, and save() then stores that same
        // position.
        m_life.settleNear(m_life.position, DesktopPetMetrics::settleRadius, DesktopPetMetrics::autoNapAfter);
        save();
        onChanged();
    };
}

void DesktopPet::stroked()
{
    m_life.pet();
    onActed(EventPhrase::desktopPetStroked);
}

void DesktopPet::step(double elapsed)
{
    if (!m_controller->view().interacting() || m_life.carrying())
        m_life.step(elapsed, false);
}

void DesktopPet::update(const Sprite& sprite, Companion companion, bool reduceMotion)
{
    DesktopPetView& view = m_controller->view();
    m_life.setWanderingEnabled(true);
    // Scales the speed to the cat's stride relative to the travel width. A cat of 100 on a width
    // of 1000 gives 0.035 / 0.055, about 0.64; on a width of 400 the result would be 1.59 and is
    // capped at 1.
    m_life.movementScale =
        std::min(1.0, (view.catSize() * strideShare / m_controller->travelWidth()) / referenceSpeed);
    m_controller->update(m_life, sprite.frame(m_life, m_controller->gaitCycles(), view.gaitClock), companion,
                         reduceMotion);
}

void DesktopPet::sleep()
{
    m_controller->view().cancelInteraction();
    m_life.putDown();
}

void DesktopPet::putAway()
{
    save();
    m_controller->hide();
}

void DesktopPet::save()
{
    m_controller->save(m_life.position);
}

bool DesktopPet::isVisible() const
{
    return m_controller->isVisible();
}
