#include "TouchBarPresenter.h"

#include "CustomTouchBarItem.h"
#include "TouchBarSystem.h"

#include <QCoreApplication>
#include <QThread>

#include <array>

namespace {

using Call = TouchBarSystem::Call;

// The presentation calls in the order they are tried: with a placement first, then without.
constexpr std::array presentations = {
    Call::presentFunctionBarWithPlacement,
    Call::presentTouchBarWithPlacement,
    Call::presentFunctionBar,
    Call::presentTouchBar,
};
constexpr std::array dismissFunctionBarFirst = {Call::dismissFunctionBar, Call::dismissTouchBar};
constexpr std::array dismissTouchBarFirst = {Call::dismissTouchBar, Call::dismissFunctionBar};

void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

TouchBarPresenter::TouchBarPresenter(TouchBarSystem& system) : m_system(system) {}

TouchBarPresenter::~TouchBarPresenter() = default;

bool TouchBarPresenter::install(QWidget& launcher)
{
    assertMainThread();
    if (!m_system.offers(Call::setControlStripPresence) || !m_system.offers(Call::addTrayItem)) {
        m_status = QStringLiteral("Control Strip registration API unavailable");
        return false;
    }
    if (registerLauncher(launcher))
        return true;
    m_trayItem.reset(); // half registered counts as not registered
    return false;
}

bool TouchBarPresenter::registerLauncher(QWidget& launcher)
{
    auto refused = [this](const TouchBarSystem::Refusal& refusal) {
        m_status = refusal.reason.value_or(QStringLiteral("Control Strip registration failed"));
        return false;
    };
    if (m_trayItem) {
        // Already registered: only its presence is asserted again, and the status stays.
        const TouchBarSystem::Result present = m_system.setControlStripPresence(trayIdentifier, true);
        return present ? true : refused(present.error());
    }
    m_trayItem = std::make_unique<CustomTouchBarItem>(trayIdentifier);
    m_trayItem->setView(&launcher);
    if (const TouchBarSystem::Result added = m_system.addTrayItem(*m_trayItem); !added)
        return refused(added.error());
    if (const TouchBarSystem::Result present = m_system.setControlStripPresence(trayIdentifier, true);
        !present)
        return refused(present.error());
    m_status = QStringLiteral("Control Strip item registered");
    return true;
}

bool TouchBarPresenter::show(TouchBar& bar)
{
    assertMainThread();
    if (m_system.offers(Call::showCloseBox))
        (void)m_system.showCloseBox(); // a refusal leaves the bar without a close box, nothing more
    for (const Call how : presentations) {
        if (!m_system.offers(how))
            continue;
        if (const TouchBarSystem::Result presented = m_system.present(bar, how, trayIdentifier); !presented) {
            m_status = presented.error().reason; // stays until the next call succeeds or all fail
            continue;
        }
        m_usesFunctionBar = TouchBarSystem::isFunctionBar(how);
        m_status = QStringLiteral("Presentation requested: ") + TouchBarSystem::methodName(how);
        return true;
    }
    m_status = QStringLiteral("No supported Touch Bar presentation method");
    return false;
}

void TouchBarPresenter::minimize(TouchBar* bar)
{
    assertMainThread();
    // The first dismissal the system offers ends it, refused or not.
    for (const Call how : m_usesFunctionBar ? dismissFunctionBarFirst : dismissTouchBarFirst) {
        if (m_system.offers(how)) {
            (void)m_system.dismiss(bar, how);
            break;
        }
    }
    if (m_trayItem && m_system.offers(Call::setControlStripPresence))
        (void)m_system.setControlStripPresence(trayIdentifier, true);
    m_status = QStringLiteral("Pet tucked away; Control Strip launcher retained");
}

void TouchBarPresenter::hide(TouchBar* bar)
{
    minimize(bar);
    // Each step is best effort: the item is dropped either way, and a refusal must not leave the status
    // saying the system's bar was never restored.
    if (m_system.offers(Call::setControlStripPresence))
        (void)m_system.setControlStripPresence(trayIdentifier, false);
    if (m_trayItem && m_system.offers(Call::removeTrayItem))
        (void)m_system.removeTrayItem(*m_trayItem);
    m_trayItem.reset();
    m_status = QStringLiteral("Normal Touch Bar restored");
}
