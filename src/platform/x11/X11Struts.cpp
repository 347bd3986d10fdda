#include "X11Struts.h"

#include "X11Connection.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

#include <xcb/xcb.h>

namespace {

using Atom = X11Connection::Atom;

// A 32-bit property's values; nothing when it is absent or of another format.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                                     xcb_atom_t type)
{
    const auto property = X11Connection::quietReply(connection, cookie, xcb_get_property_reply);
    if (!property || property->format != 32 || property->type != type)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    const int count = xcb_get_property_value_length(property.get()) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

bool hasProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const auto value = X11Connection::quietReply(
        connection, xcb_get_property(connection, false, window, property, XCB_ATOM_ANY, 0, 0),
        xcb_get_property_reply);
    return value && value->type != XCB_ATOM_NONE;
}

} // namespace

X11Struts::X11Struts(X11Connection* x11, QObject* parent) : QObject(parent), m_x11(x11)
{
    if (!m_x11)
        return;
    listen(m_x11->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    QCoreApplication::instance()->installNativeEventFilter(this);
    rescan();
}

X11Struts::~X11Struts()
{
    if (m_x11 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11Struts::listen(std::uint32_t window, std::uint32_t mask)
{
    if (std::find(m_listened.begin(), m_listened.end(), window) != m_listened.end())
        return;
    // Qt listens to the root too: its mask is kept.
    if (m_x11->addEventMask(window, mask))
        m_listened.push_back(window);
}

std::vector<std::uint32_t> X11Struts::dockCandidates() const
{
    // The client list, where the window manager keeps one; but some (i3) leave their docks out of it,
    // and reparent them into frames: also every top-level window and the windows right inside each.
    xcb_connection_t* c = m_x11->connection();
    const xcb_window_t root = m_x11->root();
    std::vector<std::uint32_t> windows = cardinals(
        c, xcb_get_property(c, false, root, m_x11->atom(Atom::netClientList), XCB_ATOM_WINDOW, 0, 4096),
        XCB_ATOM_WINDOW);
    const auto children = [c](xcb_query_tree_cookie_t cookie) {
        const auto tree = X11Connection::quietReply(c, cookie, xcb_query_tree_reply);
        if (!tree)
            return std::vector<std::uint32_t>();
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        return std::vector<std::uint32_t>(first, first + xcb_query_tree_children_length(tree.get()));
    };
    const std::vector<std::uint32_t> topLevel = children(xcb_query_tree(c, root));
    std::vector<xcb_query_tree_cookie_t> inside;
    inside.reserve(topLevel.size());
    for (const std::uint32_t window : topLevel)
        inside.push_back(xcb_query_tree(c, window));
    windows.insert(windows.end(), topLevel.begin(), topLevel.end());
    for (const xcb_query_tree_cookie_t cookie : inside) {
        const std::vector<std::uint32_t> clients = children(cookie);
        windows.insert(windows.end(), clients.begin(), clients.end());
    }
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    return windows;
}

bool X11Struts::rescan()
{
    if (!m_x11)
        return false;
    xcb_connection_t* c = m_x11->connection();
    const xcb_atom_t strutPartial = m_x11->atom(Atom::netWmStrutPartial);
    const xcb_atom_t strut = m_x11->atom(Atom::netWmStrut);
    const auto geometry =
        X11Connection::quietReply(c, xcb_get_geometry(c, m_x11->root()), xcb_get_geometry_reply);
    const QSize rootSize = geometry ? QSize(geometry->width, geometry->height) : m_rootSize;
    const bool hasWorkArea = hasProperty(c, m_x11->root(), m_x11->atom(Atom::netWorkarea));

    std::vector<std::uint32_t> candidates;
    if (!hasWorkArea)
        candidates = dockCandidates();

    // All requests first, then the replies: one round trip for the lot.
    std::vector<xcb_get_property_cookie_t> partials, plains;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    for (const std::uint32_t window : candidates) {
        partials.push_back(xcb_get_property(c, false, window, strutPartial, XCB_ATOM_CARDINAL, 0, 12));
        plains.push_back(xcb_get_property(c, false, window, strut, XCB_ATOM_CARDINAL, 0, 4));
        attributes.push_back(xcb_get_window_attributes(c, window));
    }
    std::vector<Strut> struts;
    std::vector<std::uint32_t> docks;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::vector<std::uint32_t> values = cardinals(c, partials[i], XCB_ATOM_CARDINAL);
        std::vector<std::uint32_t> older = cardinals(c, plains[i], XCB_ATOM_CARDINAL);
        // A dock taken off the screen keeps its strut property but no longer keeps its edge.
        const auto state = X11Connection::quietReply(c, attributes[i], xcb_get_window_attributes_reply);
        if (!state || state->map_state == XCB_MAP_STATE_UNMAPPED)
            continue;
        if (values.size() < 12)
            values = std::move(older);
        if (const std::optional<Strut> found = Strut::fromProperty(values, rootSize)) {
            struts.push_back(*found);
            docks.push_back(candidates[i]);
        }
    }
    // Their strut changes, and their going (unmapped or destroyed), which no window manager may announce.
    for (const std::uint32_t dock : docks)
        listen(dock, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    // Windows that left stay in m_listened: their ids may come back, and listening costs nothing.
    m_docks = std::move(docks);
    if (hasWorkArea == m_hasWorkArea && struts == m_struts && rootSize == m_rootSize)
        return false;
    m_hasWorkArea = hasWorkArea;
    m_struts = std::move(struts);
    m_rootSize = rootSize;
    return true;
}

bool X11Struts::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    // A dock outside the client list shows itself only by mapping; the root's map notices come when
    // someone on this connection asked for them (never us: they would bring every move of our own
    // windows too).
    if (type == XCB_MAP_NOTIFY && !m_hasWorkArea &&
        static_cast<const xcb_map_notify_event_t*>(message)->event == m_x11->root()) {
        rescanSoon();
        return false;
    }
    if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
        // Both events keep the window in the same place.
        const std::uint32_t window = static_cast<const xcb_unmap_notify_event_t*>(message)->window;
        if (std::find(m_docks.begin(), m_docks.end(), window) != m_docks.end())
            rescanSoon();
        return false;
    }
    if (type != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    const bool workArea = change->window == m_x11->root() && change->atom == m_x11->atom(Atom::netWorkarea);
    if (workArea && (event->response_type & 0x80) != 0)
        return false; // our own notice, after a burst: Qt reads the work area once
    const bool rootList =
        change->window == m_x11->root() &&
        (change->atom == m_x11->atom(Atom::netWorkarea) || change->atom == m_x11->atom(Atom::netClientList));
    const bool dockStrut = (change->atom == m_x11->atom(Atom::netWmStrutPartial) ||
                            change->atom == m_x11->atom(Atom::netWmStrut)) &&
                           std::find(m_docks.begin(), m_docks.end(), change->window) != m_docks.end();
    if (rootList || dockStrut)
        rescanSoon();
    if (workArea) {
        // Qt reads the property on every notice, a round trip each: kept from Qt and told once per burst.
        m_workAreaChanged = true;
        return true;
    }
    return false; // Qt needs these events too
}

void X11Struts::rescanSoon()
{
    // Another client may rewrite a root property thousands of times a second: one rescan for a burst.
    if (m_rescanPending)
        return;
    m_rescanPending = true;
    m_x11->beforeWaiting([self = QPointer<X11Struts>(this)] {
        if (!self)
            return;
        self->m_rescanPending = false;
        if (std::exchange(self->m_workAreaChanged, false))
            self->tellWorkAreaChanged();
        if (self->rescan())
            emit self->changed();
    });
}

void X11Struts::tellWorkAreaChanged()
{
    // A notice sent to the root reaches every client that listens there, this one too: others read the
    // property again, which costs them no more than the real notices did.
    xcb_property_notify_event_t notice{};
    notice.response_type = XCB_PROPERTY_NOTIFY;
    notice.window = m_x11->root();
    notice.atom = m_x11->atom(Atom::netWorkarea);
    notice.time = XCB_CURRENT_TIME;
    notice.state = XCB_PROPERTY_NEW_VALUE;
    xcb_send_event(m_x11->connection(), false, m_x11->root(), XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&notice));
    m_x11->flushSoon();
}
