#pragma once

#include "DesktopPetController.h"
#include "DesktopPetPanel.h"
#include "DesktopPetView.h"
#include "DesktopPropView.h"
#include "FakeScreens.h"
#include "ManualClock.h"
#include "MemorySettingsStore.h"
#include "PetLife.h"
#include "QtDesktopSurface.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

// Qt coordinates (y down). A laptop with a 40-point panel along its bottom, and a taller monitor to its
// right whose top is 180 points higher.
inline const NativeScreen laptop{1, QStringLiteral("eDP-1"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 860)};
inline const NativeScreen monitor{2, QStringLiteral("HDMI-1"), QRect(1440, -180, 1920, 1080),
                                  QRect(1440, -180, 1920, 1080)};
// The same in design coordinates (y up from the laptop's bottom edge).
inline const QRectF laptopVisible(0, 40, 1440, 860);
inline const QRectF monitorFrame(1440, 0, 1920, 1080);

// A 96 × 96 frame, transparent but for an opaque square in its middle.
inline QImage catFrame()
{
    QImage image(96, 96, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 32; y < 64; ++y) {
        for (int x = 32; x < 64; ++x)
            image.setPixelColor(x, y, Qt::black);
    }
    return image;
}

inline PetLife idleLife(double position = 0.5)
{
    PetLife life;
    life.setMood(PetLife::Mood::idle);
    life.position = position;
    life.treat.reset();
    life.toy.reset();
    return life;
}

class ControllerTest : public testing::Test {
protected:
    void SetUp() override { screens.setScreens({laptop, monitor}); }

    DesktopPetController& make()
    {
        controller = std::make_unique<DesktopPetController>(settings, screens, clock, surfaces);
        return *controller;
    }

    // The cat panel's bottom-left corner, design coordinates.
    QPointF panelOrigin() const
    {
        const QRectF frame = controller->panelFrame();
        return {frame.x(), frame.y()};
    }

    MemorySettingsStore settings;
    FakeScreens screens;
    ManualClock clock;
    QtDesktopSurfaces surfaces;
    std::unique_ptr<DesktopPetController> controller;
};
