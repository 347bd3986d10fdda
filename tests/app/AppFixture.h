#pragma once

#include "AppDelegate.h"
#include "AttachedTouchBars.h"
#include "FakeScreens.h"
#include "FakeSystemEvents.h"
#include "FakeTouchBarSystem.h"
#include "ManualClock.h"
#include "MemorySettingsStore.h"
#include "QtDesktopSurface.h"
#include "SpriteFixture.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// The controller with fakes for everything outside it: settings in memory, one 1280 × 800 screen, a clock
// moved by hand, system events emitted by hand, a Touch Bar system that records every call, a resource
// folder painted in code and a diagnostics file in a temporary folder.
class AppFixture : public ::testing::Test {
protected:
    AppFixture();
    ~AppFixture() override;

    AppEnvironment environment();
    // Constructs the controller (reading the settings as they are now).
    AppDelegate& make();
    // Constructs and launches it; the launch must succeed.
    AppDelegate& launch();

    QString diagnosticsPath() const { return m_diagnosticsDir.path() + "/touchbar-diagnostics.json"; }
    bool diagnosticsWritten() const;
    QJsonObject diagnostics() const;
    void forgetDiagnostics() const;

    // Lets the clock run until the arriving pets are out of their boxes.
    void finishArrival();
    // Puts the scene view in a strip and reports its item visible, as a Touch Bar showing it would.
    void showScene();
    void hideScene();
    // Whether the fake system was asked to present the bar.
    bool presented() const;

    SpriteFixture sprites;
    MemorySettingsStore settings;
    FakeScreens screens;
    ManualClock clock{1000};
    FakeSystemEvents events;
    QtDesktopSurfaces surfaces;
    AttachedTouchBars attachedTouchBars;
    FakeTouchBarSystem touchBarSystem;

    int terminations = 0;

    QString missingExtension; // what the environment says GNOME Shell lacks
    std::vector<std::pair<QString, QString>> namingPrompts; // nickname, placeholder
    std::optional<QString> namingAnswer;

    std::unique_ptr<AppDelegate> app;

private:
    QTemporaryDir m_diagnosticsDir;
    std::unique_ptr<QWidget> m_strip;
};
