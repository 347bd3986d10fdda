#pragma once

#include <QString>

#include <memory>
#include <optional>

class CustomTouchBarItem;
class QWidget;
class TouchBar;
class TouchBarSystem;

// Presents the pet's Touch Bar system-modally, over whatever application is in front, with a launcher in
// the Control Strip. Every call the system may lack is asked for first, the known variants are tried in a
// fixed order, nothing fails hard when something is missing or refused, and each operation leaves a
// one-line status text for the diagnostics file. The system must outlive the presenter. Main thread only.
class TouchBarPresenter {
public:
    // The Control Strip item's identifier, also passed with every presentation.
    static inline const QString trayIdentifier = QStringLiteral("local.tumblefur.controlstrip");

    explicit TouchBarPresenter(TouchBarSystem& system);
    ~TouchBarPresenter();
    TouchBarPresenter(const TouchBarPresenter&) = delete;
    TouchBarPresenter& operator=(const TouchBarPresenter&) = delete;

    // Registers the launcher as the Control Strip item (or re-asserts a registered one; the launcher is
    // then not used): whether the item is registered.
    [[nodiscard]] bool install(QWidget& launcher);
    // Presents the bar over the system's own: whether a presentation call was made and not refused.
    [[nodiscard]] bool show(TouchBar& bar);
    // Dismisses the presented bar (bar may be null); the Control Strip launcher stays.
    void minimize(TouchBar* bar);
    // Dismisses the bar and removes the Control Strip launcher: the system's own bar is back.
    void hide(TouchBar* bar);

    // The outcome of the last operation ("Not yet requested" before any); none when the system refused
    // a presentation without giving a reason.
    const std::optional<QString>& status() const { return m_status; }
    // Whether the last successful presentation was a "FunctionBar" one (it steers the next dismissal).
    bool usesFunctionBar() const { return m_usesFunctionBar; }

private:
    bool registerLauncher(QWidget& launcher);

    TouchBarSystem& m_system;
    std::unique_ptr<CustomTouchBarItem> m_trayItem;
    std::optional<QString> m_status = QStringLiteral("Not yet requested");
    bool m_usesFunctionBar = false;
};
