#include "FakeTouchBarSystem.h"

#include "CustomTouchBarItem.h"
#include "TouchBar.h"
#include "TouchBarException.h"

const QStringList FakeTouchBarSystem::allTouchBarSelectors = {
    QStringLiteral("presentSystemModalFunctionBar:placement:systemTrayItemIdentifier:"),
    QStringLiteral("presentSystemModalTouchBar:placement:systemTrayItemIdentifier:"),
    QStringLiteral("presentSystemModalFunctionBar:systemTrayItemIdentifier:"),
    QStringLiteral("presentSystemModalTouchBar:systemTrayItemIdentifier:"),
    QStringLiteral("dismissSystemModalFunctionBar:"),
    QStringLiteral("dismissSystemModalTouchBar:"),
};

const QStringList FakeTouchBarSystem::allTouchBarItemSelectors = {
    QStringLiteral("addSystemTrayItem:"),
    QStringLiteral("removeSystemTrayItem:"),
};

const QStringList FakeTouchBarSystem::allFunctions = {
    QStringLiteral("DFRElementSetControlStripPresenceForIdentifier"),
    QStringLiteral("DFRSystemModalShowsCloseBoxWhenFrontMost"),
};

namespace {

// Any non-null value will do: the fake has one framework.
const int frameworkToken = 0;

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
    ++frameworkLoadCount;
    calls << QStringLiteral("dlopen %1 %2").arg(path).arg(mode);
    return frameworkLoads ? &frameworkToken : nullptr;
}

std::any FakeTouchBarSystem::lookUpFunction(FrameworkHandle framework, const QString& name)
{
    if (framework != &frameworkToken || !functions.contains(name))
        return {};
    if (name == QLatin1String("DFRElementSetControlStripPresenceForIdentifier")) {
        return ControlStripPresenceFunction([this, name](const QString& identifier, bool present) {
            calls << QStringLiteral("%1 %2 %3").arg(name, identifier, present ? "true" : "false");
        });
    }
    if (name == QLatin1String("DFRSystemModalShowsCloseBoxWhenFrontMost")) {
        return CloseBoxFunction([this, name](bool shows) {
            calls << QStringLiteral("%1 %2").arg(name, shows ? "true" : "false");
        });
    }
    return {};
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
    calls << line.join(QLatin1Char(' '));
    if (onSend)
        onSend(selector);

    if (!respondsToSelector(receiver, selector)) {
        throw TouchBarException(QStringLiteral("+[%1 %2]: unrecognized selector sent to class")
                                    .arg(className(receiver), selector));
    }
    if (auto raised = raising.constFind(selector); raised != raising.constEnd())
        throw TouchBarException(*raised);

    if (receiver == Class::touchBarItem && arguments.size() == 1) {
        if (auto* const* item = std::get_if<CustomTouchBarItem*>(&arguments.front())) {
            if (selector == QLatin1String("addSystemTrayItem:"))
                trayItems << *item;
            else if (selector == QLatin1String("removeSystemTrayItem:"))
                trayItems.removeAll(*item);
        }
    }
}

QStringList FakeTouchBarSystem::callsStartingWith(const QString& prefix) const
{
    QStringList matching;
    for (const QString& call : calls) {
        if (call.startsWith(prefix))
            matching << call;
    }
    return matching;
}
