#include "TouchBarPresenter.h"

#include "CustomTouchBarItem.h"
#include "TouchBar.h"
#include "TouchBarException.h"
#include "TouchBarSystem.h"
#include "TouchBarVocabulary.h"

#include <QCoreApplication>
#include <QThread>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace {

using Class = TouchBarSystem::Class;

namespace Names = TouchBarVocabulary;

const QString trayIdentifier = QStringLiteral("local.tumblefur.controlstrip");

// Everything the presenter keeps between calls, in one object so that a reset is one assignment.
struct PresenterState {
    std::unique_ptr<CustomTouchBarItem> trayItem;
    std::optional<std::string> lastStatus = "Not yet requested";
    bool usesFunctionBar = false;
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
    state().lastStatus = text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

// Loads the framework on first use; a failed load is tried again on the next call.
TouchBarSystem::FrameworkHandle loadedFramework()
{
    PresenterState& s = state();
    if (!s.framework)
        s.framework =
            TouchBarSystem::current().loadFramework(Names::frameworkPath, TouchBarSystem::lazyBinding);
    return s.framework;
}

template <typename Function> std::optional<Function> frameworkFunction(const QString& name)
{
    TouchBarSystem::FrameworkHandle framework = loadedFramework();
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
        arguments.emplace_back(trayIdentifier);
        try {
            system.send(Class::touchBar, name, arguments);
        } catch (const TouchBarException& exception) {
            setStatus(exception.reason());
            continue;
        }
        state().usesFunctionBar = Names::isFunctionBarMethod(name);
        setStatus(QStringLiteral("Presentation requested: ") + name);
        return true;
    }
    return false;
}

// Runs one step of a C function so that nothing it raises unwinds into C callers: a failure becomes the
// status text (the given fallback when it gives no reason of its own) and the step reports false.
template <typename Step> bool guarded(const QString& fallback, Step&& step) noexcept
{
    try {
        return step();
    } catch (const TouchBarException& exception) {
        setStatus(exception.reason().value_or(fallback));
    } catch (const std::exception& exception) {
        setStatus(QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        setStatus(fallback);
    }
    return false;
}

// Best-effort calls (dismissals, presence switches, the close box): whatever the system did, the caller
// goes on. The status is left as it was.
template <typename Call> void bestEffort(Call&& call) noexcept
{
    try {
        call();
    } catch (...) {
    }
}

bool install(QWidget* view)
{
    PresenterState& s = state();
    TouchBarSystem& system = TouchBarSystem::current();
    auto setPresence =
        frameworkFunction<TouchBarSystem::ControlStripPresenceFunction>(Names::presenceFunction);
    if (!setPresence || !system.respondsToSelector(Class::touchBarItem, Names::addTrayItem)) {
        setStatus(QStringLiteral("Control Strip registration API unavailable"));
        return false;
    }
    try {
        if (s.trayItem) {
            (*setPresence)(trayIdentifier, true);
            return true;
        }
        s.trayItem = std::make_unique<CustomTouchBarItem>(trayIdentifier);
        s.trayItem->setView(view);
        system.send(Class::touchBarItem, Names::addTrayItem, {s.trayItem.get()});
        (*setPresence)(trayIdentifier, true);
        setStatus(QStringLiteral("Control Strip item registered"));
        return true;
    } catch (...) {
        s.trayItem.reset(); // half registered counts as not registered; the guard sets the status
        throw;
    }
}

bool show(TouchBar* bar)
{
    bestEffort([] {
        if (auto showsCloseBox = frameworkFunction<TouchBarSystem::CloseBoxFunction>(Names::closeBoxFunction))
            (*showsCloseBox)(true);
    });
    if (present(Names::presentWithPlacement, bar, true) ||
        present(Names::presentWithoutPlacement, bar, false))
        return true;
    setStatus(QStringLiteral("No supported Touch Bar presentation method"));
    return false;
}

void minimize(TouchBar* bar)
{
    PresenterState& s = state();
    TouchBarSystem& system = TouchBarSystem::current();
    const auto& names = s.usesFunctionBar ? Names::dismissFunctionBarFirst : Names::dismissTouchBarFirst;
    for (const QString& name : names) {
        if (!system.respondsToSelector(Class::touchBar, name))
            continue;
        bestEffort([&] { system.send(Class::touchBar, name, {bar}); });
        break;
    }
    // The framework is looked up (and loaded) whether or not a launcher is registered.
    bestEffort([&] {
        auto setPresence =
            frameworkFunction<TouchBarSystem::ControlStripPresenceFunction>(Names::presenceFunction);
        if (setPresence && s.trayItem)
            (*setPresence)(trayIdentifier, true);
    });
    setStatus(QStringLiteral("Pet tucked away; Control Strip launcher retained"));
}

void hide(TouchBar* bar)
{
    minimize(bar);
    PresenterState& s = state();
    TouchBarSystem& system = TouchBarSystem::current();
    bestEffort([] {
        if (auto setPresence =
                frameworkFunction<TouchBarSystem::ControlStripPresenceFunction>(Names::presenceFunction))
            (*setPresence)(trayIdentifier, false);
    });
    // The item is dropped below either way; a failure here must not leave the status saying the bar was
    // never restored.
    if (s.trayItem && system.respondsToSelector(Class::touchBarItem, Names::removeTrayItem))
        bestEffort([&] { system.send(Class::touchBarItem, Names::removeTrayItem, {s.trayItem.get()}); });
    s.trayItem.reset();
    setStatus(QStringLiteral("Normal Touch Bar restored"));
}

} // namespace

extern "C" bool TFInstallTouchBar(TFView* viewHandle)
{
    assertMainThread();
    return guarded(QStringLiteral("Control Strip registration failed"),
                   [&] { return install(reinterpret_cast<QWidget*>(viewHandle)); });
}

extern "C" bool TFShowTouchBar(TFTouchBar* touchBarHandle)
{
    assertMainThread();
    return guarded(QStringLiteral("Touch Bar presentation failed"),
                   [&] { return show(touchBarFrom(touchBarHandle)); });
}

extern "C" void TFMinimizeTouchBar(TFTouchBar* touchBarHandle)
{
    assertMainThread();
    guarded(QStringLiteral("Touch Bar dismissal failed"), [&] {
        minimize(touchBarFrom(touchBarHandle));
        return true;
    });
}

extern "C" void TFHideTouchBar(TFTouchBar* touchBarHandle)
{
    assertMainThread();
    guarded(QStringLiteral("Touch Bar dismissal failed"), [&] {
        hide(touchBarFrom(touchBarHandle));
        return true;
    });
}

extern "C" const char* TFTouchBarDiagnostics(void)
{
    assertMainThread();
    const std::optional<std::string>& status = state().lastStatus;
    return status ? status->c_str() : nullptr;
}

void TFResetTouchBarPresenter()
{
    state() = PresenterState{};
}

void TFForgetTouchBarSystem()
{
    state().trayItem.reset();
    state().framework = nullptr;
}

bool TFUsesFunctionBar()
{
    return state().usesFunctionBar;
}
