/*
 * Tells whether a compositing manager runs on the application's X screen by following the owner of
 * that screen's _NET_WM_CM_S selection. The constructor asks the server once for the starting
 * state, then subscribes to XFixes ownership events. The native event filter turns those into
 * m_present and emits changed only when the answer flips. A nonzero m_notifyEvent marks that the
 * subscription was made; without XFixes the first answer stands.
 */
#include "X11CompositorWatcher.h"

#include "X11Window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t* connection()
{
    if (!X11Window::available())
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The X screen the application draws on: the number after the dot of the display name (":0.1"), 0
// when there is none.
int defaultScreenNumber()
{
    // Looking for the dot only after the last colon skips dots in a host name: "my.host:0.1" gives
    // 1, "my.host:0" gives 0.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok && number >= 0 ? number : 0;
}

xcb_window_t rootWindow(xcb_connection_t* c, int screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screenNumber)
            return it.data->root;
    }
    return XCB_WINDOW_NONE;
}

} // namespace

X11CompositorWatcher* X11CompositorWatcher::shared()
{
    // The application owns the watcher and deletes it; the QPointer then turns null instead of
    // dangling. Before an application exists the result is null too.
    static QPointer<X11CompositorWatcher> instance;
    if (!instance && QCoreApplication::instance())
        instance = new X11CompositorWatcher(QCoreApplication::instance());
    return instance;
}

X11CompositorWatcher::X11CompositorWatcher(QObject* parent) : QObject(parent)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const int screen = defaultScreenNumber();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The zero asks the server to create the atom if needed, so the selection can be watched
    // before any compositor has started.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return;
    m_selection = atom->atom;
    std::free(atom);
    m_present = queryOwner();

    // Ownership changes arrive as XFixes selection events on the root window.
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const xcb_window_t root = rootWindow(c, screen);
    if (!fixes || !fixes->present || root == XCB_WINDOW_NONE)
        return;
    // XFixes expects a client to negotiate the version before its other requests; the reply itself
    // is not used.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    // The server assigns extension event numbers at run time, hence the base from the extension
    // data.
    m_notifyEvent = std::uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    // The last two masks also report a compositor that exits or crashes without giving up the
    // selection.
    xcb_xfixes_select_selection_input(c, root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11CompositorWatcher::~X11CompositorWatcher()
{
    if (m_notifyEvent != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11CompositorWatcher::queryOwner() const
{
    xcb_connection_t* c = connection();
    // With nothing to ask, a compositor is presumed; a failed query below counts as no owner.
    if (!c || m_selection == 0)
        return true;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

bool X11CompositorWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_notifyEvent == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != m_notifyEvent)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != m_selection)
        return false;
    // Window-destroy and client-close notices mean absence, whatever owner they carry.
    const bool present =
        notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE;
    if (present != m_present) {
        m_present = present;
        emit changed(present);
    }
    // Returning false leaves the event to Qt and other filters.
    return false;
}
