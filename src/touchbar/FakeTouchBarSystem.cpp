/*
 * Turns each Touch Bar system call into a line of text and an answer, with no real system behind
 * it. The overrides build their line from a method name and described arguments and hand it to
 * record(), which logs it, runs the hook and decides between success and refusal. Only the tray
 * calls act on that answer, keeping trayItems in step with what succeeded. Tests steer the outcome
 * through offered and refusing, which are read afresh on each call.
 */
#include "FakeTouchBarSystem.h"

#include "CustomTouchBarItem.h"
#include "TouchBar.h"

const std::set<TouchBarSystem::Call> FakeTouchBarSystem::allCalls = {
    Call::setControlStripPresence,
    Call::showCloseBox,
    Call::addTrayItem,
    Call::removeTrayItem,
    Call::presentFunctionBarWithPlacement,
    Call::presentTouchBarWithPlacement,
    Call::presentFunctionBar,
    Call::presentTouchBar,
    Call::dismissFunctionBar,
    Call::dismissTouchBar,
};

const std::set<TouchBarSystem::Call> FakeTouchBarSystem::frameworkCalls = {Call::setControlStripPresence,
                                                                           Call::showCloseBox};

namespace {

QString describe(const TouchBar* bar)
{
    if (!bar)
        return QStringLiteral("none");
    return bar->objectName().isEmpty() ? QStringLiteral("bar") : bar->objectName();
}

QString describe(const CustomTouchBarItem& item)
{
    return QStringLiteral("item(%1)").arg(item.identifier());
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

bool FakeTouchBarSystem::offers(Call call) const
{
    return offered.contains(call);
}

TouchBarSystem::Result FakeTouchBarSystem::record(Call call, const QStringList& line)
{
    // Logged before the hook and the checks, so the hook already finds this line in calls, and
    // refused calls are logged too.
    calls << line.join(QLatin1Char(' '));
    if (onCall)
        onCall(call);
    // Checked after the hook, so a hook that changes offered or refusing affects the very call it
    // runs in. A call both missing from offered and listed in refusing reports "not offered".
    if (!offers(call))
        return std::unexpected(Refusal{QStringLiteral("%1: not offered").arg(methodName(call))});
    if (auto refused = refusing.find(call); refused != refusing.end())
        return std::unexpected(Refusal{refused->second});
    return {};
}

TouchBarSystem::Result FakeTouchBarSystem::setControlStripPresence(const QString& identifier, bool present)
{
    return record(Call::setControlStripPresence,
                  {methodName(Call::setControlStripPresence), identifier, boolean(present)});
}

TouchBarSystem::Result FakeTouchBarSystem::showCloseBox()
{
    return record(Call::showCloseBox, {methodName(Call::showCloseBox), boolean(true)});
}

TouchBarSystem::Result FakeTouchBarSystem::addTrayItem(CustomTouchBarItem& item)
{
    Result result = record(Call::addTrayItem,
                           {QStringLiteral("NSTouchBarItem"), methodName(Call::addTrayItem), describe(item)});
    if (result)
        trayItems << &item;
    return result;
}

TouchBarSystem::Result FakeTouchBarSystem::removeTrayItem(CustomTouchBarItem& item)
{
    Result result = record(Call::removeTrayItem, {QStringLiteral("NSTouchBarItem"),
                                                  methodName(Call::removeTrayItem), describe(item)});
    // A refused removal leaves the item listed, as a refused addition leaves it out.
    if (result)
        trayItems.removeAll(&item);
    return result;
}

TouchBarSystem::Result FakeTouchBarSystem::present(TouchBar& bar, Call how, const QString& trayIdentifier)
{
    QStringList line{QStringLiteral("NSTouchBar"), methodName(how), describe(&bar)};
    // The placement is a fixed 0 between bar and identifier: "bar 0 local.tumblefur.controlstrip"
    // with it, "bar local.tumblefur.controlstrip" without.
    if (takesPlacement(how))
        line << QStringLiteral("0");
    line << trayIdentifier;
    return record(how, line);
}

TouchBarSystem::Result FakeTouchBarSystem::dismiss(TouchBar* bar, Call how)
{
    return record(how, {QStringLiteral("NSTouchBar"), methodName(how), describe(bar)});
}

void FakeTouchBarSystem::offerBarCalls(std::initializer_list<Call> barCalls)
{
    // Clearing first makes the list a replacement, not an addition; an empty list leaves no way to
    // present or dismiss.
    std::erase_if(offered, [](Call call) { return isPresentation(call) || isDismissal(call); });
    offered.insert(barCalls.begin(), barCalls.end());
}

// Matches keep call order. "NSTouchBar" also matches the "NSTouchBarItem" lines of the tray calls;
// a trailing space leaves those out.
QStringList FakeTouchBarSystem::callsStartingWith(const QString& prefix) const
{
    QStringList matching;
    for (const QString& call : calls) {
        if (call.startsWith(prefix))
            matching << call;
    }
    return matching;
}
