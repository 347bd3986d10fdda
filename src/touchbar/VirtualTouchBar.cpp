/*
 * Keeps the virtual strip in step with the presented bar, the attached bars, the focus window and
 * the screens. The presenter's calls record their state and then run refresh(), which works out
 * the whole content afresh, hands the views to the strip window and updates the items' visible
 * flags. Changes that come at a bad moment, such as an object's destruction, go through
 * requestRefresh() and wait for the event loop. Bars, items and the active window are held by
 * QPointer, so one deleted elsewhere reads as null.
 */
#include "VirtualTouchBar.h"

#include "AttachedTouchBars.h"
#include "CustomTouchBarItem.h"
#include "TouchBar.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

VirtualTouchBar::VirtualTouchBar(AttachedTouchBars& attached, DesktopSurfaces* surfaces, QObject* parent)
    : QObject(parent), m_attached(attached), m_window(std::make_unique<TouchBarStripWindow>(surfaces))
{
    connect(m_window.get(), &TouchBarStripWindow::closeBoxClicked, this,
            &VirtualTouchBar::dismissPresentedTouchBar);
    connect(&m_attached, &AttachedTouchBars::changed, this, &VirtualTouchBar::refresh);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &VirtualTouchBar::focusWindowChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &VirtualTouchBar::requestRefresh);
    // Shared by the screens present now and those added later. A screen that goes away takes its
    // connection with it.
    auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &VirtualTouchBar::requestRefresh);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, watchScreen);
    // Picks up a window that had focus before this object existed, and runs the first refresh even
    // when there is none.
    focusWindowChanged(QGuiApplication::focusWindow());
}

VirtualTouchBar::~VirtualTouchBar()
{
    // Must come before the window goes: focusWindowChanged() dereferences m_window, and destroying
    // the strip can itself move the focus.
    disconnect(qApp, nullptr, this, nullptr);
    // Hand the hosted views back before anyone hears that their items went away.
    m_window.reset();
    for (const QPointer<CustomTouchBarItem>& item : m_shownItems) {
        if (item)
            item->setVisible(false);
    }
}

bool VirtualTouchBar::offers(Call) const
{
    return true;
}

// Presence is kept by identifier, apart from the tray items, so it may be set before or after the
// item is added. The item shows once both are done and it has a view.
TouchBarSystem::Result VirtualTouchBar::setControlStripPresence(const QString& identifier, bool present)
{
    m_controlStripPresence.insert(identifier, present);
    refresh();
    return {};
}

TouchBarSystem::Result VirtualTouchBar::showCloseBox()
{
    m_showsCloseBox = true;
    refresh();
    return {};
}

TouchBarSystem::Result VirtualTouchBar::addTrayItem(CustomTouchBarItem& item)
{
    const QPointer<CustomTouchBarItem> tracked(&item);
    // An item added twice keeps one entry, so its view is not listed twice in the Control Strip.
    if (std::ranges::find(m_trayItems, tracked) == m_trayItems.end()) {
        m_trayItems.push_back(tracked);
        watch(&item);
    }
    refresh();
    return {};
}

// The presence recorded for the identifier stays, so an item added again shows without a new
// presence call.
TouchBarSystem::Result VirtualTouchBar::removeTrayItem(CustomTouchBarItem& item)
{
    std::erase(m_trayItems, QPointer<CustomTouchBarItem>(&item));
    refresh();
    return {};
}

// A bar already presented is replaced without a dismissal. The flavour, placement and tray
// identifier make no difference here.
TouchBarSystem::Result VirtualTouchBar::present(TouchBar& bar, Call, const QString&)
{
    m_presented = &bar;
    watch(&bar);
    refresh();
    return {};
}

TouchBarSystem::Result VirtualTouchBar::dismiss(TouchBar* bar, Call)
{
    // Only the bar that is presented can be dismissed; asking for another (or none) changes nothing.
    if (bar && bar == m_presented) {
        m_presented = nullptr;
        refresh();
    }
    return {};
}

void VirtualTouchBar::dismissPresentedTouchBar()
{
    // With nothing presented there is no refresh, and so no changed() signal.
    if (!m_presented)
        return;
    m_presented = nullptr;
    refresh();
}

bool VirtualTouchBar::isControlStripItemPresent(const QString& identifier) const
{
    return m_controlStripPresence.value(identifier, false);
}

void VirtualTouchBar::focusWindowChanged(QWindow* window)
{
    // The strip never takes focus on a real display; where a platform activates it anyway, that says
    // nothing about our other windows.
    if (window && window == m_window->windowHandle())
        return;
    // Without this, connections would pile up as focus moves back and forth, and a window left
    // behind would go on causing refreshes.
    if (m_activeWindow)
        disconnect(m_activeWindow, nullptr, this, nullptr);
    m_activeWindow = window;
    if (window) {
        // A hidden or destroyed window is no longer active, whether or not the platform says so.
        connect(window, &QWindow::visibleChanged, this, &VirtualTouchBar::refresh);
        connect(window, &QObject::destroyed, this, &VirtualTouchBar::requestRefresh);
    }
    refresh();
}

bool VirtualTouchBar::isOurWindowActive() const
{
    // A window can be hidden before the platform reports a focus change, so the pointer alone does
    // not prove it active.
    return m_activeWindow && m_activeWindow->isVisible();
}

// A presented bar wins whichever application is in front; next comes the active window's own bar,
// then the application's. Null leaves just the Control Strip.
TouchBar* VirtualTouchBar::shownTouchBar() const
{
    if (m_presented)
        return m_presented;
    if (!isOurWindowActive())
        return nullptr;
    const AttachedTouchBars& attached = m_attached;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Focus arrives as a QWindow but bars are attached to widgets, hence the search.
        // m_activeWindow is not null here, so a widget without a native window cannot match.
        if (window->windowHandle() == m_activeWindow) {
            if (TouchBar* own = attached.windowTouchBar(window))
                return own;
            break;
        }
    }
    return attached.applicationTouchBar();
}

// Runs in each refresh for objects already watched, so the connections are unique and repeats do
// nothing. That works for member function slots, not for lambdas.
void VirtualTouchBar::watch(QObject* object)
{
    if (auto* bar = qobject_cast<TouchBar*>(object))
        connect(bar, &TouchBar::itemsChanged, this, &VirtualTouchBar::refresh, Qt::UniqueConnection);
    // Queued: the object is half destroyed when this fires.
    connect(object, &QObject::destroyed, this, &VirtualTouchBar::requestRefresh, Qt::UniqueConnection);
}

void VirtualTouchBar::requestRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so a request made during the refresh can queue another.
        m_refreshQueued = false;
        refresh();
    });
}

void VirtualTouchBar::refresh()
{
    // Visibility observers may call back into us; finish this pass first, then run another.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;

        struct Shown {
            CustomTouchBarItem* item;
            QWidget* view;
        };
        std::vector<Shown> barItems;
        TouchBar* bar = shownTouchBar();
        QWidget* principal = nullptr;
        if (bar) {
            watch(bar);
            for (const QString& identifier : bar->defaultItemIdentifiers()) {
                CustomTouchBarItem* item = bar->itemForIdentifier(identifier);
                if (!item || !item->view())
                    continue;
                watch(item->view());
                barItems.push_back({item, item->view()});
                if (identifier == bar->principalItemIdentifier())
                    principal = item->view();
            }
        }
        std::vector<Shown> trayItems;
        // Deleted items must go before the loop below, which dereferences each entry unchecked.
        std::erase_if(m_trayItems, [](const QPointer<CustomTouchBarItem>& item) { return !item; });
        for (const QPointer<CustomTouchBarItem>& item : m_trayItems) {
            if (item->view() && isControlStripItemPresent(item->identifier())) {
                watch(item->view());
                trayItems.push_back({item, item->view()});
            }
        }

        TouchBarStripWindow::Content content;
        content.closeBox = m_presented && m_showsCloseBox && isOurWindowActive();
        content.principal = principal;
        for (const Shown& shown : barItems)
            content.items << shown.view;
        for (const Shown& shown : trayItems)
            content.controlStrip << shown.view;

        // Too wide for the screen: drop the items the bar cares least about, rightmost first among equals.
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The bottom gap serves as the side margin too: on a screen 1920 points wide the strip may
        // take 1920 - 2 * 6 = 1908.
        const int room =
            screen ? screen->availableGeometry().width() - 2 * TouchBarStripWindow::bottomGap : 0;
        // Control Strip views are not dropped, so the loop can run out of items with the strip
        // still too wide.
        while (screen && !content.items.isEmpty() && TouchBarStripWindow::preferredWidth(content) > room) {
            // min_element returns the first minimum, which in reverse order is the rightmost: with
            // priorities 0, -1, -1 the third item goes first.
            auto lowest =
                std::min_element(barItems.rbegin(), barItems.rend(), [](const Shown& a, const Shown& b) {
                    return a.item->visibilityPriority() < b.item->visibilityPriority();
                });
            content.items.removeOne(lowest->view);
            if (content.principal == lowest->view)
                content.principal = nullptr;
            // base() of a reverse iterator points one element to the right, so stepping on by one
            // first makes it name the item itself.
            barItems.erase(std::next(lowest).base());
        }

        m_window->setContent(content);

        std::vector<QPointer<CustomTouchBarItem>> nowShown;
        for (const Shown& shown : barItems)
            nowShown.emplace_back(shown.item);
        for (const Shown& shown : trayItems)
            nowShown.emplace_back(shown.item);
        const std::vector<QPointer<CustomTouchBarItem>> previouslyShown =
            std::exchange(m_shownItems, nowShown);
        // Items that left first, so an observer never sees two bars' items visible at once.
        for (const QPointer<CustomTouchBarItem>& item : previouslyShown) {
            // An item in both lists is left alone, so it does not flicker off and on. The null
            // checks matter because an observer of one item may delete another.
            if (item && std::find(nowShown.begin(), nowShown.end(), item) == nowShown.end())
                item->setVisible(false);
        }
        for (const QPointer<CustomTouchBarItem>& item : nowShown) {
            if (item)
                item->setVisible(true);
        }
    } while (m_refreshAgain);
    m_refreshing = false;
    // Sent once after the last pass with m_refreshing already cleared, so a listener that calls
    // back in gets a full pass of its own.
    emit changed();
}
