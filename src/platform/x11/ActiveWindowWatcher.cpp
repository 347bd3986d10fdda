#include "ActiveWindowWatcher.h"

#include "X11Connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

#include <xcb/xcb.h>

namespace {

template <typename T> using Reply = X11Connection::Reply<T>;
constexpr X11Connection::Atom activeWindowAtom = X11Connection::Atom::netActiveWindow;

} // namespace

ActiveWindowWatcher::ActiveWindowWatcher(X11Connection* x11, QObject* parent) : QObject(parent)
{
    if (!x11 || x11->atom(activeWindowAtom) == XCB_ATOM_NONE)
        return;

    // Every screen's root, not only the one Qt draws on: the active window may be on any of them.
    xcb_connection_t* connection = x11->connection();
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens)) {
        if (x11->addEventMask(screens.data->root, XCB_EVENT_MASK_PROPERTY_CHANGE))
            m_roots.push_back(screens.data->root);
    }
    if (m_roots.empty())
        return;

    m_x11 = x11;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ActiveWindowWatcher::~ActiveWindowWatcher()
{
    if (m_x11 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ActiveWindowWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->atom == m_x11->atom(activeWindowAtom) &&
        std::find(m_roots.begin(), m_roots.end(), change->window) != m_roots.end())
        activeWindowChanged(change->window);
    return false; // Qt needs its root property events too
}

void ActiveWindowWatcher::activeWindowChanged(std::uint32_t root)
{
    xcb_connection_t* c = m_x11->connection();
    const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, false, root, m_x11->atom(activeWindowAtom), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!property || property->type != XCB_ATOM_WINDOW || property->format != 32 ||
        xcb_get_property_value_length(property.get()) < static_cast<int>(sizeof(xcb_window_t)))
        return;
    const xcb_window_t active = *static_cast<const xcb_window_t*>(xcb_get_property_value(property.get()));
    // The same id named again may be a new window: window managers (openbox) leave a closed window's id in
    // the property, and the server gives it to the next window made. Each naming counts.
    m_lastActive = active;
    if (active == XCB_WINDOW_NONE)
        return;

    const QWindowList ours = QGuiApplication::topLevelWindows();
    const bool isOurs = std::any_of(ours.begin(), ours.end(), [active](const QWindow* window) {
        return window->handle() && window->winId() == active;
    });
    if (!isOurs)
        emit otherWindowActivated();
}
