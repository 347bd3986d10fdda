#include "TouchBarPresenter.h"

#include "CustomTouchBarItem.h"
#include "TouchBar.h"
#include "TouchBarException.h"
#include "TouchBarSystem.h"

#include <QCoreApplication>
#include <QThread>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace {

using Class = TouchBarSystem::Class;

const QString TFTrayIdentifier = QStringLiteral("local.tumblefur.controlstrip");
const QString frameworkPath =
    QStringLiteral("/System/Library/PrivateFrameworks/DFRFoundation.framework/DFRFoundation");
const QString presenceFunctionName = QStringLiteral("DFRElementSetControlStripPresenceForIdentifier");
const QString closeBoxFunctionName = QStringLiteral("DFRSystemModalShowsCloseBoxWhenFrontMost");
const QString addTraySelector = QStringLiteral("addSystemTrayItem:");
const QString removeTraySelector = QStringLiteral("removeSystemTrayItem:");

const std::array<QString, 2> presentWithPlacement = {
    QStringLiteral("presentSystemModalFunctionBar:placement:systemTrayItemIdentifier:"),
    QStringLiteral("presentSystemModalTouchBar:placement:systemTrayItemIdentifier:"),
};
const std::array<QString, 2> presentWithoutPlacement = {
    QStringLiteral("presentSystemModalFunctionBar:systemTrayItemIdentifier:"),
    QStringLiteral("presentSystemModalTouchBar:systemTrayItemIdentifier:"),
};
const std::array<QString, 2> dismissFunctionBarFirst = {
    QStringLiteral("dismissSystemModalFunctionBar:"),
    QStringLiteral("dismissSystemModalTouchBar:"),
};
const std::array<QString, 2> dismissTouchBarFirst = {
    QStringLiteral("dismissSystemModalTouchBar:"),
    QStringLiteral("dismissSystemModalFunctionBar:"),
};

struct PresenterState {
    std::unique_ptr<CustomTouchBarItem> TFTrayItem;
    std::optional<std::string> TFLastStatus = "Not yet requested";
    bool TFUsesFunctionBar = false;
    TouchBarSystem::FrameworkHandle framework = nullptr;
};

PresenterState& state()
{
    static PresenterState presenterState;
    return presenterState;
}

void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
}

void setStatus(std::optional<QString> text)
{
    state().TFLastStatus = text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

// Loads the framework on first use; a failed load is tried again on the next call.
TouchBarSystem::FrameworkHandle TFDFR()
{
    PresenterState& s = state();
    if (!s.framework)
        s.framework = TouchBarSystem::current().loadFramework(frameworkPath, TouchBarSystem::lazyBinding);
    return s.framework;
}

template <typename Function> std::optional<Function> frameworkFunction(const QString& name)
{
    TouchBarSystem::FrameworkHandle framework = TFDFR();
    if (!framework)
        return std::nullopt;
    std::any found = TouchBarSystem::current().lookUpFunction(framework, name);
    if (const Function* function = std::any_cast<Function>(&found); function && *function)
        return *function;
    return std::nullopt;
}

TouchBar* touchBarFrom(TFTouchBar* handle)
{
    return reinterpret_cast<TouchBar*>(handle);
}

// Tries each name the class answers until one is called without an exception.
bool present(const std::array<QString, 2>& names, TouchBar* bar, bool withPlacement)
{
    TouchBarSystem& system = TouchBarSystem::current();
    for (const QString& name : names) {
        if (!system.respondsToSelector(Class::touchBar, name))
            continue;
        std::vector<TouchBarSystem::Argument> arguments{bar};
        if (withPlacement)
            arguments.emplace_back(0L);
        arguments.emplace_back(TFTrayIdentifier);
        try {
            system.send(Class::touchBar, name, arguments);
        } catch (const TouchBarException& exception) {
            setStatus(exception.reason());
            continue;
        }
        state().TFUsesFunctionBar = name.contains(QLatin1String("FunctionBar"));
        setStatus(QStringLiteral("Presentation requested: ") + name);
        return true;
    }
    return false;
}

} // namespace

extern "C" bool TFInstallTouchBar(TFView* viewHandle)
{
    assertMainThread();
    PresenterState& s = state();
    TouchBarSystem& system = TouchBarSystem::current();
    auto setPresence = frameworkFunction<TouchBarSystem::ControlStripPresenceFunction>(presenceFunctionName);
    if (!setPresence || !system.respondsToSelector(Class::touchBarItem, addTraySelector)) {
        setStatus(QStringLiteral("Control Strip registration API unavailable"));
        return false;
    }
    try {
        if (s.TFTrayItem) {
            (*setPresence)(TFTrayIdentifier, true);
            return true;
        }
        s.TFTrayItem = std::make_unique<CustomTouchBarItem>(TFTrayIdentifier);
        s.TFTrayItem->setView(reinterpret_cast<QWidget*>(viewHandle));
        system.send(Class::touchBarItem, addTraySelector, {s.TFTrayItem.get()});
        (*setPresence)(TFTrayIdentifier, true);
        setStatus(QStringLiteral("Control Strip item registered"));
        return true;
    } catch (const TouchBarException& exception) {
        setStatus(exception.reason().value_or(QStringLiteral("Control Strip registration failed")));
        s.TFTrayItem.reset();
        return false;
    }
}

extern "C" bool TFShowTouchBar(TFTouchBar* touchBarHandle)
{
    assertMainThread();
    TouchBar* bar = touchBarFrom(touchBarHandle);
    if (auto showsCloseBox = frameworkFunction<TouchBarSystem::CloseBoxFunction>(closeBoxFunctionName))
        (*showsCloseBox)(true);
    if (present(presentWithPlacement, bar, true) || present(presentWithoutPlacement, bar, false))
        return true;
    setStatus(QStringLiteral("No supported Touch Bar presentation method"));
    return false;
}

extern "C" void TFMinimizeTouchBar(TFTouchBar* touchBarHandle)
{
    assertMainThread();
    PresenterState& s = state();
    TouchBarSystem& system = TouchBarSystem::current();
    const auto& names = s.TFUsesFunctionBar ? dismissFunctionBarFirst : dismissTouchBarFirst;
    for (const QString& name : names) {
        if (!system.respondsToSelector(Class::touchBar, name))
            continue;
        try {
            system.send(Class::touchBar, name, {touchBarFrom(touchBarHandle)});
        } catch (const TouchBarException&) {
            // Dismissing is best effort: whatever the system did, we are done with it.
        }
        break;
    }
    // The framework is looked up (and loaded) whether or not a launcher is registered.
    auto setPresence = frameworkFunction<TouchBarSystem::ControlStripPresenceFunction>(presenceFunctionName);
    if (setPresence && s.TFTrayItem)
        (*setPresence)(TFTrayIdentifier, true);
    setStatus(QStringLiteral("Pet tucked away; Control Strip launcher retained"));
}

extern "C" void TFHideTouchBar(TFTouchBar* touchBarHandle)
{
    assertMainThread();
    TFMinimizeTouchBar(touchBarHandle);
    PresenterState& s = state();
    TouchBarSystem& system = TouchBarSystem::current();
    if (auto setPresence =
            frameworkFunction<TouchBarSystem::ControlStripPresenceFunction>(presenceFunctionName))
        (*setPresence)(TFTrayIdentifier, false);
    if (s.TFTrayItem && system.respondsToSelector(Class::touchBarItem, removeTraySelector)) {
        try {
            system.send(Class::touchBarItem, removeTraySelector, {s.TFTrayItem.get()});
        } catch (const TouchBarException&) {
            // The item is dropped below either way; letting this escape would unwind through C callers
            // and leave the status saying the bar was never restored.
        }
    }
    s.TFTrayItem.reset();
    setStatus(QStringLiteral("Normal Touch Bar restored"));
}

extern "C" const char* TFTouchBarDiagnostics(void)
{
    assertMainThread();
    const std::optional<std::string>& status = state().TFLastStatus;
    return status ? status->c_str() : nullptr;
}

void TFResetTouchBarPresenter()
{
    state() = PresenterState{};
}

void TFForgetTouchBarSystem()
{
    state().TFTrayItem.reset();
    state().framework = nullptr;
}

bool TFUsesFunctionBar()
{
    return state().TFUsesFunctionBar;
}
