#pragma once

#include "Companion.h"
#include "PetLife.h"

#include <QImage>

#include <QPoint>

#include <functional>
#include <memory>

class Clock;
class DesktopPetController;
class DesktopSurfaces;
class Screens;
class SettingsStore;
struct Sprite;

// The pet on the desktop: its life and the controller of its floating windows. It answers its own view's
// gestures; the application hears of them through the callbacks below.
class DesktopPet {
public:
    DesktopPet(SettingsStore& settings, Screens& screens, Clock& clock, DesktopSurfaces& surfaces);
    ~DesktopPet();

    // The launch: the pet settles around its stored place and starts answering its view.
    void start();
    // One frame: the pet lives on unless a press holds it still without carrying it.
    void step(double elapsed);
    // Its frame from `sprite`, and the travel speed for the current size and screen.
    void update(const Sprite& sprite, Companion companion, bool reduceMotion);
    // The display or the session went to sleep: any press ends and the cat is put down.
    void sleep();
    // Hidden by the user: its place is kept.
    void putAway();
    void save();
    bool isVisible() const;

    PetLife& life() { return m_life; }
    const PetLife& life() const { return m_life; }
    DesktopPetController& controller() const { return *m_controller; }

    // A gesture that ends an action: the event phrase to record.
    std::function<void(const char* event)> onActed;
    // A gesture that only moves the pet.
    std::function<void()> onChanged;
    // The cat's menu is asked for, to open at this point (Qt's global logical coordinates).
    std::function<void(QPoint)> onMenuRequested;

private:
    void stroked();

    PetLife m_life;
    std::unique_ptr<DesktopPetController> m_controller;
};
