/*
 * Emits otherWindowActivated() when a window that is not one of this program's own becomes the
 * active one on X11. The constructor asks for property changes on the root windows and installs an
 * event filter; the filter picks out changes of the active window property, and
 * activeWindowChanged() reads the new value and compares it with Qt's top-level windows.
 */
#include "ActiveWindowWatcher.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

// xcb hands out replies allocated with malloc, which the caller must release with free.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeDeleter>;

} // namespace

// Without a working X11 connection, the atom or a root window, it returns early: m_connection
// stays unset, no filter is installed and no signal comes.
ActiveWindowWatcher::ActiveWindowWatcher(QObject* parent) : QObject(parent)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return;

    static constexpr char atomName[] = "_NET_ACTIVE_WINDOW";
    const ReplyPointer<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, sizeof atomName - 1, atomName), nullptr));
    if (!atom)
        return;

    // Add property changes to whatever this connection already hears from each root window.
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens)) {
        const xcb_window_t root = screens.data->root;
        const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, root), nullptr));
        if (!attributes)
            continue;
        // Setting an event mask replaces this connection's previous one, so the old bits are kept;
        // otherwise Qt would stop getting its own root events.
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        m_roots.push_back(root);
    }
    xcb_flush(connection);
    if (m_roots.empty())
        return;

    m_connection = connection;
    m_activeWindowAtom = atom->atom;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ActiveWindowWatcher::~ActiveWindowWatcher()
{
    // The application object may already be gone at shutdown.
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ActiveWindowWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->atom == m_activeWindowAtom &&
        std::find(m_roots.begin(), m_roots.end(), change->window) != m_roots.end())
        activeWindowChanged(change->window);
    return false; // Qt needs its root property events too
}

void ActiveWindowWatcher::activeWindowChanged(std::uint32_t root)
{
    const ReplyPointer<xcb_get_property_reply_t> property(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, false, root, m_activeWindowAtom, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!property || property->type != XCB_ATOM_WINDOW || property->format != 32 ||
        xcb_get_property_value_length(property.get()) < static_cast<int>(sizeof(xcb_window_t)))
        return;
    const xcb_window_t active = *static_cast<const xcb_window_t*>(xcb_get_property_value(property.get()));
    // Window managers may write the same value again; only a real change goes on. Own windows and
    // "none" are remembered too, so returning to the same foreign window signals again.
    if (active == m_lastActive)
        return;
    m_lastActive = active;
    if (active == XCB_WINDOW_NONE)
        return;

    const QWindowList ours = QGuiApplication::topLevelWindows();
    const bool isOurs = std::any_of(ours.begin(), ours.end(), [active](const QWindow* window) {
        // handle() is tested first because winId() would create a native window for one that has
        // none yet.
        return window->handle() && window->winId() == active;
    });
    if (!isOurs)
        emit otherWindowActivated();
}
