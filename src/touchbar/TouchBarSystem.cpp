/*
 * Supplies the fallback in which every lookup fails, and the process-wide pointer behind
 * current(). The registered system is not owned, so it must be unregistered before it is
 * destroyed, or current() would return a dangling reference.
 */
#include "TouchBarSystem.h"

#include "TouchBarException.h"

namespace {

// A machine without a Touch Bar: no framework, and no class answers anything.
class AbsentTouchBarSystem final : public TouchBarSystem {
public:
    FrameworkHandle loadFramework(const QString&, int) override { return nullptr; }
    std::any lookUpFunction(FrameworkHandle, const QString&) override { return {}; }
    bool respondsToSelector(Class, const QString&) override { return false; }
    // Throws for every selector, so callers ask respondsToSelector() first or catch the exception.
    void send(Class receiver, const QString& selector, const std::vector<Argument>&) override
    {
        throw TouchBarException(QStringLiteral("+[%1 %2]: unrecognized selector sent to class")
                                    .arg(className(receiver), selector));
    }
};

AbsentTouchBarSystem absentSystem;
TouchBarSystem* currentSystem = nullptr;

} // namespace

TouchBarSystem& TouchBarSystem::current()
{
    return currentSystem ? *currentSystem : absentSystem;
}

void TouchBarSystem::setCurrent(TouchBarSystem* system)
{
    currentSystem = system;
}

QString TouchBarSystem::className(Class receiver)
{
    return receiver == Class::touchBar ? QStringLiteral("NSTouchBar") : QStringLiteral("NSTouchBarItem");
}
