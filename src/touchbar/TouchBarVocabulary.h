#pragma once

#include <QString>

#include <array>

// The names the presenter looks up at run time and the Touch Bar systems answer to: the framework's
// path, its two functions and the class methods of the Touch Bar classes. The presenter, the virtual
// Touch Bar and the test fake all spell them from here.
namespace TouchBarVocabulary {

inline const QString frameworkPath =
    QStringLiteral("/System/Library/PrivateFrameworks/DFRFoundation.framework/DFRFoundation");

inline const QString presenceFunction = QStringLiteral("DFRElementSetControlStripPresenceForIdentifier");
inline const QString closeBoxFunction = QStringLiteral("DFRSystemModalShowsCloseBoxWhenFrontMost");
inline const std::array<QString, 2> functions = {presenceFunction, closeBoxFunction};

// Class methods of the item class.
inline const QString addTrayItem = QStringLiteral("addSystemTrayItem:");
inline const QString removeTrayItem = QStringLiteral("removeSystemTrayItem:");
inline const std::array<QString, 2> itemSelectors = {addTrayItem, removeTrayItem};

// Class methods of the bar class, each pair in the order the presenter tries them.
inline const std::array<QString, 2> presentWithPlacement = {
    QStringLiteral("presentSystemModalFunctionBar:placement:systemTrayItemIdentifier:"),
    QStringLiteral("presentSystemModalTouchBar:placement:systemTrayItemIdentifier:"),
};
inline const std::array<QString, 2> presentWithoutPlacement = {
    QStringLiteral("presentSystemModalFunctionBar:systemTrayItemIdentifier:"),
    QStringLiteral("presentSystemModalTouchBar:systemTrayItemIdentifier:"),
};
inline const QString dismissFunctionBar = QStringLiteral("dismissSystemModalFunctionBar:");
inline const QString dismissTouchBar = QStringLiteral("dismissSystemModalTouchBar:");
inline const std::array<QString, 2> dismissFunctionBarFirst = {dismissFunctionBar, dismissTouchBar};
inline const std::array<QString, 2> dismissTouchBarFirst = {dismissTouchBar, dismissFunctionBar};
inline const std::array<QString, 6> barSelectors = {
    presentWithPlacement[0],    presentWithPlacement[1], presentWithoutPlacement[0],
    presentWithoutPlacement[1], dismissFunctionBar,      dismissTouchBar,
};

// Which flavour a presentation method belongs to (it steers which dismissal is tried first).
inline bool isFunctionBarMethod(const QString& selector)
{
    return selector.contains(QLatin1String("FunctionBar"));
}

} // namespace TouchBarVocabulary
