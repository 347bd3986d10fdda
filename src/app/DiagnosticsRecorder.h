#pragma once

#include "Clock.h"
#include "CompanionDisplay.h"
#include "Diagnostics.h"

#include <QString>

class DesktopPet;
class SettingsBinder;
class TouchBarPet;

// The diagnostics file (touchbar-diagnostics.json, though it reports on the whole program): a snapshot of
// both pets, the Touch Bar's presentation and the windows, written at notable events, never per frame.
// It also keeps the last event's phrase, which the snapshot carries.
class DiagnosticsRecorder {
public:
    static constexpr double secondWriteDelay = 0.3; // s after a presentation

    // What it reports on; all must outlive it. `displayMode` is the application's current mode. An
    // empty `path` writes nothing.
    struct Sources {
        const TouchBarPet& touchBar;
        const DesktopPet& desktop;
        const SettingsBinder& settings;
        const CompanionDisplay& displayMode;
    };

    DiagnosticsRecorder(Clock& clock, QString path, QString version, Sources sources);

    void note(const char* event) { m_lastEvent = QString::fromUtf8(event); }
    const QString& lastEvent() const { return m_lastEvent; }

    DiagnosticsReport report() const;
    void write();
    // Now, and once more a little later, when what the system shows settles.
    void writeNowAndSoon();

private:
    Clock& m_clock;
    QString m_path;
    QString m_version;
    Sources m_sources;
    QString m_lastEvent;
    Wakeup m_secondWrite;
};
