/*
 * Imitates the Touch Bar system by writing each framework load, function call and method call to
 * one shared log, then answering, raising or doing nothing as the public fields dictate. Functions
 * handed out by lookUpFunction() and methods sent through send() share the same table of
 * exceptions to raise. Only the two tray methods change further state, the list of tray items.
 */
#include "FakeTouchBarSystem.h"

#include "CustomTouchBarItem.h"
#include "TouchBar.h"
#include "TouchBarException.h"
#include "TouchBarVocabulary.h"

const QStringList FakeTouchBarSystem::allTouchBarSelectors(TouchBarVocabulary::barSelectors.begin(),
                                                           TouchBarVocabulary::barSelectors.end());
const QStringList FakeTouchBarSystem::allTouchBarItemSelectors(TouchBarVocabulary::itemSelectors.begin(),
                                                               TouchBarVocabulary::itemSelectors.end());
const QStringList FakeTouchBarSystem::allFunctions(TouchBarVocabulary::functions.begin(),
                                                   TouchBarVocabulary::functions.end());

namespace {

// Any non-null value will do: the fake has one framework.
const int frameworkToken = 0;

// Turns one argument into its text in the log; the visitor needs an overload for each type the
// variant can hold.
QString describe(const TouchBarSystem::Argument& argument)
{
    struct Describer {
        QString operator()(TouchBar* bar) const
        {
            if (!bar)
                return QStringLiteral("none");
            return bar->objectName().isEmpty() ? QStringLiteral("bar") : bar->objectName();
        }
        QString operator()(CustomTouchBarItem* item) const
        {
            return item ? QStringLiteral("item(%1)").arg(item->identifier()) : QStringLiteral("none");
        }
        QString operator()(long number) const { return QString::number(number); }
        QString operator()(const QString& text) const { return text; }
    };
    return std::visit(Describer{}, argument);
}

} // namespace

TouchBarSystem::FrameworkHandle FakeTouchBarSystem::loadFramework(const QString& path, int mode)
{
    // Failed loads are counted and logged too, so a caller's retries show up.
    ++frameworkLoadCount;
    calls << QStringLiteral("dlopen %1 %2").arg(path).arg(mode);
    return frameworkLoads ? &frameworkToken : nullptr;
}

std::any FakeTouchBarSystem::lookUpFunction(FrameworkHandle framework, const QString& name)
{
    // A null or foreign handle finds nothing, just like a name removed from the configured set.
    if (framework != &frameworkToken || !functions.contains(name))
        return {};
    if (name == TouchBarVocabulary::presenceFunction) {
        // The result is wrapped in the exact function type, because std::any_cast matches only the
        // type stored. The lambda captures this, so the function must not be called after the fake
        // is gone.
        return ControlStripPresenceFunction([this, name](const QString& identifier, bool present) {
            calls << QStringLiteral("%1 %2 %3").arg(name, identifier, present ? "true" : "false");
            raiseIfAsked(name);
        });
    }
    if (name == TouchBarVocabulary::closeBoxFunction) {
        return CloseBoxFunction([this, name](bool shows) {
            calls << QStringLiteral("%1 %2").arg(name, shows ? "true" : "false");
            raiseIfAsked(name);
        });
    }
    return {};
}

void FakeTouchBarSystem::raiseIfAsked(const QString& name) const
{
    // Looking for the entry rather than its value tells a name that raises without a reason from
    // one that does not raise.
    if (auto raised = raising.constFind(name); raised != raising.constEnd())
        throw TouchBarException(*raised);
}

bool FakeTouchBarSystem::respondsToSelector(Class receiver, const QString& selector)
{
    return receiver == Class::touchBar ? touchBarSelectors.contains(selector)
                                       : touchBarItemSelectors.contains(selector);
}

void FakeTouchBarSystem::send(Class receiver, const QString& selector, const std::vector<Argument>& arguments)
{
    QStringList line{className(receiver), selector};
    for (const Argument& argument : arguments)
        line << describe(argument);
    // Logged before anything can throw, so calls that fail are recorded as well.
    calls << line.join(QLatin1Char(' '));
    if (onSend)
        onSend(selector);

    // Checked on every send, so a caller that skips respondsToSelector() gets an exception instead
    // of a silent success.
    if (!respondsToSelector(receiver, selector)) {
        throw TouchBarException(QStringLiteral("+[%1 %2]: unrecognized selector sent to class")
                                    .arg(className(receiver), selector));
    }
    raiseIfAsked(selector);

    // Reached only when nothing was raised: a failed add or remove leaves trayItems as it was.
    if (receiver == Class::touchBarItem && arguments.size() == 1) {
        if (auto* const* item = std::get_if<CustomTouchBarItem*>(&arguments.front())) {
            if (selector == TouchBarVocabulary::addTrayItem)
                trayItems << *item;
            else if (selector == TouchBarVocabulary::removeTrayItem)
                trayItems.removeAll(*item);
        }
    }
}

QStringList FakeTouchBarSystem::callsStartingWith(const QString& prefix) const
{
    // Matches keep the order in which the calls were made.
    QStringList matching;
    for (const QString& call : calls) {
        if (call.startsWith(prefix))
            matching << call;
    }
    return matching;
}
