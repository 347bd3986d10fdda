#pragma once

#include "TouchBarSystem.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>

// A Touch Bar system for tests, configured field by field: it offers only the calls in `offered`, and a
// call listed in `refusing` is refused (with that reason, or none). Every call made is written to `calls`
// as one line, the system's name and the arguments in order, for example
//   "NSTouchBar presentSystemModalTouchBar:placement:systemTrayItemIdentifier: bar 0
//   local.tumblefur.controlstrip" "DFRElementSetControlStripPresenceForIdentifier
//   local.tumblefur.controlstrip true"
// A Touch Bar argument is written as its objectName (or "bar"), an absent one as "none", an item as
// "item(<identifier>)".
class FakeTouchBarSystem : public TouchBarSystem {
public:
    static const std::set<Call> allCalls;
    // The framework's two functions; a machine without the framework offers neither.
    static const std::set<Call> frameworkCalls;

    std::set<Call> offered = allCalls;
    std::map<Call, std::optional<QString>> refusing;

    // Runs at the start of every call, before it answers (to look at the caller's state).
    std::function<void(Call)> onCall;

    QStringList calls;
    // Items currently added and not removed.
    QList<CustomTouchBarItem*> trayItems;

    bool offers(Call call) const override;
    Result setControlStripPresence(const QString& identifier, bool present) override;
    Result showCloseBox() override;
    Result addTrayItem(CustomTouchBarItem& item) override;
    Result removeTrayItem(CustomTouchBarItem& item) override;
    Result present(TouchBar& bar, Call how, const QString& trayIdentifier) override;
    Result dismiss(TouchBar* bar, Call how) override;

    // Offers only these presentation and dismissal calls; the others stay as they are.
    void offerBarCalls(std::initializer_list<Call> barCalls);
    // The recorded calls whose line starts with prefix ("NSTouchBar", "DFR").
    QStringList callsStartingWith(const QString& prefix) const;

private:
    Result record(Call call, const QStringList& line);
};
