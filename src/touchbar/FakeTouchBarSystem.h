#pragma once

#include "TouchBarSystem.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

// A Touch Bar system for tests, configured field by field: the framework may be missing, either function
// may be missing, each class answers only the method names listed, and a method or a function may raise
// (with or without a reason). Every call is written to `calls` as one line, arguments in order, for example
//   "NSTouchBar presentSystemModalTouchBar:placement:systemTrayItemIdentifier: bar 0
//   local.tumblefur.controlstrip" "DFRElementSetControlStripPresenceForIdentifier
//   local.tumblefur.controlstrip true"
// A Touch Bar argument is written as its objectName (or "bar"), an absent one as "none", an item as
// "item(<identifier>)".
class FakeTouchBarSystem : public TouchBarSystem {
public:
    static const QStringList allTouchBarSelectors;
    static const QStringList allTouchBarItemSelectors;
    static const QStringList allFunctions;

    bool frameworkLoads = true;
    QSet<QString> functions{allFunctions.begin(), allFunctions.end()};
    QSet<QString> touchBarSelectors{allTouchBarSelectors.begin(), allTouchBarSelectors.end()};
    QSet<QString> touchBarItemSelectors{allTouchBarItemSelectors.begin(), allTouchBarItemSelectors.end()};
    // Selector or function name -> the reason it raises with (absent: an exception without a reason).
    QHash<QString, std::optional<QString>> raising;

    // Runs at the start of every method call, before it answers or raises (to look at the caller's state).
    std::function<void(const QString& selector)> onSend;

    QStringList calls;
    int frameworkLoadCount = 0;
    // Items currently added with "addSystemTrayItem:" and not removed.
    QList<CustomTouchBarItem*> trayItems;

    FrameworkHandle loadFramework(const QString& path, int mode) override;
    std::any lookUpFunction(FrameworkHandle framework, const QString& name) override;
    bool respondsToSelector(Class receiver, const QString& selector) override;
    void send(Class receiver, const QString& selector, const std::vector<Argument>& arguments) override;

    // The recorded calls whose line starts with prefix ("NSTouchBar", "DFR", "dlopen").
    QStringList callsStartingWith(const QString& prefix) const;

private:
    void raiseIfAsked(const QString& name) const;
};
