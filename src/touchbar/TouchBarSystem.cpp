/*
 * Gives each system call the name the system knows it by, and sorts the calls by whether they
 * present, dismiss, belong to the function bar flavour or take a placement. The answers depend on
 * the enum value alone, so these functions keep no state and may be called in any order.
 */
#include "TouchBarSystem.h"

// The spellings match those in TouchBarVocabulary, so a name changed here must be changed there
// too.
QString TouchBarSystem::methodName(Call call)
{
    // There is no default label, which lets a compiler that checks switches over enums point out a
    // new Call without a name.
    switch (call) {
    case Call::setControlStripPresence:
        return QStringLiteral("DFRElementSetControlStripPresenceForIdentifier");
    case Call::showCloseBox:
        return QStringLiteral("DFRSystemModalShowsCloseBoxWhenFrontMost");
    case Call::addTrayItem:
        return QStringLiteral("addSystemTrayItem:");
    case Call::removeTrayItem:
        return QStringLiteral("removeSystemTrayItem:");
    case Call::presentFunctionBarWithPlacement:
        return QStringLiteral("presentSystemModalFunctionBar:placement:systemTrayItemIdentifier:");
    case Call::presentTouchBarWithPlacement:
        return QStringLiteral("presentSystemModalTouchBar:placement:systemTrayItemIdentifier:");
    case Call::presentFunctionBar:
        return QStringLiteral("presentSystemModalFunctionBar:systemTrayItemIdentifier:");
    case Call::presentTouchBar:
        return QStringLiteral("presentSystemModalTouchBar:systemTrayItemIdentifier:");
    case Call::dismissFunctionBar:
        return QStringLiteral("dismissSystemModalFunctionBar:");
    case Call::dismissTouchBar:
        return QStringLiteral("dismissSystemModalTouchBar:");
    }
    // Reached only with a value outside the enumerators; the name is then a null string.
    return {};
}

bool TouchBarSystem::isPresentation(Call call)
{
    return call == Call::presentFunctionBarWithPlacement || call == Call::presentTouchBarWithPlacement ||
           call == Call::presentFunctionBar || call == Call::presentTouchBar;
}

bool TouchBarSystem::isDismissal(Call call)
{
    return call == Call::dismissFunctionBar || call == Call::dismissTouchBar;
}

// Cuts across the two groups above: presentFunctionBar and dismissFunctionBar both answer true.
bool TouchBarSystem::isFunctionBar(Call call)
{
    return call == Call::presentFunctionBarWithPlacement || call == Call::presentFunctionBar ||
           call == Call::dismissFunctionBar;
}

bool TouchBarSystem::takesPlacement(Call call)
{
    return call == Call::presentFunctionBarWithPlacement || call == Call::presentTouchBarWithPlacement;
}
