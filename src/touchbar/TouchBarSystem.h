#pragma once

#include <QString>

#include <expected>
#include <optional>

class CustomTouchBarItem;
class TouchBar;

// The Touch Bar hardware's system-modal services, as the presenter uses them: the Control Strip's
// items and their presence, the close box, and presenting or dismissing a bar over whatever application
// is in front. A system may lack any call (offers() says so before it is made) and any call may be
// refused, with or without a reason. On Linux the virtual Touch Bar implements it; tests use
// FakeTouchBarSystem. Main thread only.
class TouchBarSystem {
public:
    // Each call the presenter may make, named as the system names it in the status texts.
    enum class Call {
        setControlStripPresence, // "DFRElementSetControlStripPresenceForIdentifier"
        showCloseBox,            // "DFRSystemModalShowsCloseBoxWhenFrontMost"
        addTrayItem,             // "addSystemTrayItem:"
        removeTrayItem,          // "removeSystemTrayItem:"
        presentFunctionBarWithPlacement,
        presentTouchBarWithPlacement,
        presentFunctionBar,
        presentTouchBar,
        dismissFunctionBar,
        dismissTouchBar,
    };

    // A refused call: the system's reason, when it gave one.
    struct Refusal {
        std::optional<QString> reason;
    };
    using Result = std::expected<void, Refusal>;

    virtual ~TouchBarSystem() = default;

    virtual bool offers(Call call) const = 0;

    virtual Result setControlStripPresence(const QString& identifier, bool present) = 0;
    // System-modal bars show a close box while we are in front.
    virtual Result showCloseBox() = 0;
    virtual Result addTrayItem(CustomTouchBarItem& item) = 0;
    virtual Result removeTrayItem(CustomTouchBarItem& item) = 0;
    // `how` is one of the four present calls; the bar then shows with the Control Strip item
    // `trayIdentifier` beside it.
    virtual Result present(TouchBar& bar, Call how, const QString& trayIdentifier) = 0;
    // `how` is one of the two dismiss calls; a bar that is not presented (or none) changes nothing.
    virtual Result dismiss(TouchBar* bar, Call how) = 0;

    // The system's own name of the call: "presentSystemModalTouchBar:systemTrayItemIdentifier:".
    static QString methodName(Call call);
    static bool isPresentation(Call call);
    static bool isDismissal(Call call);
    static bool isFunctionBar(Call call);
    static bool takesPlacement(Call call);
};
