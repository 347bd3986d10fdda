/*
 * Borrows the xcb connection Qt already has open, finds the root window to work on, and gathers
 * work and flushing at the end of each pass of the event loop. create() makes the checks that can
 * fail, so the constructor starts with a working connection and a real root. After that,
 * flushSoon() and beforeWaiting() mostly just leave a note, which aboutToBlock() acts on when Qt's
 * dispatcher signals that it is about to wait. No lock guards those notes.
 */
#include "X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// The X screen the application draws on: the number after the dot of the display name (":0.1"), 0
// when there is none.
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // Searching from the last colon skips dots in a host name: "a.b:0.1" has its colon at 3, so
    // the dot found is at 5 and the result is 1.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok && number >= 0 ? number : 0;
}

} // namespace

std::unique_ptr<X11Connection> X11Connection::create()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c))
        return nullptr;
    const int screenNumber = defaultScreenNumber();
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screenNumber)
            root = it.data->root;
    }
    // A screen number past the server's last screen matches nothing in the loop and ends here.
    if (root == XCB_WINDOW_NONE)
        return nullptr;
    return std::unique_ptr<X11Connection>(new X11Connection(c, root, screenNumber));
}

X11Connection::X11Connection(xcb_connection_t* connection, std::uint32_t root, int screenNumber)
    : m_connection(connection), m_root(root)
{
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screenNumber);
    // The order must match the Atom enum, whose values index m_atoms. `selection` has to live
    // until the requests are made, as the array holds only its pointer.
    const std::array<const char*, std::size_t(Atom::count)> names = {
        "_NET_ACTIVE_WINDOW",
        "_NET_CLIENT_LIST_STACKING",
        "_NET_CLIENT_LIST",
        "_NET_SUPPORTED",
        "_NET_WORKAREA",
        "_NET_WM_STATE",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_STRUT",
        "_NET_WM_STRUT_PARTIAL",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_WM_WINDOW_TYPE_DND",
        "_NET_WM_WINDOW_TYPE_NOTIFICATION",
        selection.c_str(),
        "_COMPTON_SHADOW",
    };
    // All requests first, then all replies: one round trip.
    std::array<xcb_intern_atom_cookie_t, std::size_t(Atom::count)> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(names[i])), names[i]);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        m_atoms[i] = reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    }
    for (const QScreen* screen : QGuiApplication::screens())
        m_xwayland = m_xwayland || screen->name().startsWith(QLatin1String("XWAYLAND"));
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qGuiApp->thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11Connection::aboutToBlock);
}

X11Connection::~X11Connection()
{
    // The connection is Qt's, so it is flushed but not closed.
    xcb_flush(m_connection);
}

bool X11Connection::addEventMask(std::uint32_t window, std::uint32_t mask)
{
    const auto attributes = quietReply(m_connection, xcb_get_window_attributes(m_connection, window),
                                       xcb_get_window_attributes_reply);
    if (!attributes)
        return false;
    if ((attributes->your_event_mask & mask) == mask)
        return true;
    // Setting the mask replaces this client's old one, hence the merge: 0101 held and 0010 asked
    // for writes 0111.
    const std::uint32_t wanted = attributes->your_event_mask | mask;
    const xcb_void_cookie_t change =
        xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &wanted);
    // The window may vanish after the query above; discarding the reply drops that error too, and
    // the result is still true.
    xcb_discard_reply(m_connection, change.sequence);
    flushSoon();
    return true;
}

void X11Connection::flushSoon()
{
    if (!QAbstractEventDispatcher::instance(qGuiApp->thread())) {
        xcb_flush(m_connection);
        return;
    }
    m_flushPending = true;
}

void X11Connection::beforeWaiting(std::function<void()> work)
{
    m_work.push_back(std::move(work));
}

void X11Connection::aboutToBlock()
{
    // Work may queue more work (a rescan that restacks): that runs too before the loop waits.
    while (!m_work.empty()) {
        // Work may call beforeWaiting() while the batch is iterated, so new entries go into the
        // other vector. Work that requeues itself every time would keep this loop from ending.
        m_running.swap(m_work);
        for (const std::function<void()>& work : m_running)
            work();
        m_running.clear();
    }
    if (m_flushPending) {
        m_flushPending = false;
        xcb_flush(m_connection);
    }
}
