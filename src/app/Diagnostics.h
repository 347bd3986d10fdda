#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// One snapshot of the program's state for the diagnostics file, the only record the program keeps of
// itself. Rectangles are in the design's coordinates (origin bottom-left, y up).
struct DiagnosticsReport {
    QString version;
    qint64 pid = 0;
    QString status;
    QRectF sceneFrame;
    QStringList itemsCreated;
    bool appActive = false;
    bool windowVisible = false;
    bool desktopVisible = false;
    QRectF desktopFrame;
    bool desktopPinned = false;
    double desktopCatSize = 0;
    bool propVisible = false;
    QString displayMode;
    QDateTime timestamp;
    bool sceneVisible = false;
    bool sceneOnscreen = false;
    bool sceneWindowAttached = false;
    std::optional<QRectF> sceneContainerFrame; // none: the scene view has no superview
    bool requested = false;
    bool suspended = false;
    int recoveryAttempts = 0;
    QString event;
    QString touchMood;
    QString desktopMood;
    double touchPosition = 0;
    double desktopPosition = 0;

    // The 26 members as one JSON object, pretty-printed with the keys sorted.
    QByteArray json() const;

    // "{{x, y}, {width, height}}", numbers in their shortest exact form.
    static QString rectangleText(const QRectF& rect);
    // "2026-12-16 11:02:16 +0000": UTC.
    static QString timestampText(const QDateTime& time);
};

namespace Diagnostics {

inline constexpr const char* fileName = "touchbar-diagnostics.json";

// The file beside the bundle folder: for ".../build/Tumblefur" that is
// ".../build/touchbar-diagnostics.json". Empty when there is no bundle folder.
QString locationBeside(const std::optional<QString>& bundleFolder);

// $XDG_STATE_HOME/Tumblefur/touchbar-diagnostics.json ($HOME/.local/state when the variable is unset or
// not an absolute path); empty without either.
QString stateLocation();

// Where the program writes the file: beside the bundle, unless the folder there is a system folder (under
// /usr, or one the user may not write, as for an installed package), where it never writes; then in the
// user's state folder.
QString location(const std::optional<QString>& bundleFolder);

// Replaces the file at `path` atomically, never through a link: anything that is not a plain file or
// nothing (a folder, a link of any kind) is left alone, and so is an unwritable folder; a link that
// appears meanwhile is replaced itself, never what it points at. Makes the file's folder when it is
// missing. Returns whether the file was written.
[[nodiscard]] bool write(const QString& path, const QByteArray& contents);

} // namespace Diagnostics
