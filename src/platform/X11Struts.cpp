#include "X11Struts.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeDeleter>;

// Windows of other programs can go at any moment: an error about one is taken here, not left for Qt to
// print as a warning.
template <typename Reply, typename Cookie>
ReplyPointer<Reply> reply(xcb_connection_t* connection, Cookie cookie,
                          Reply* (*fetch)(xcb_connection_t*, Cookie, xcb_generic_error_t**))
{
    xcb_generic_error_t* error = nullptr;
    ReplyPointer<Reply> result(fetch(connection, cookie, &error));
    std::free(error);
    return result;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto atom =
        reply(connection, xcb_intern_atom(connection, false, std::uint16_t(std::strlen(name)), name),
              xcb_intern_atom_reply);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A 32-bit property's values; nothing when it is absent or of another format.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                                     xcb_atom_t type)
{
    const auto property = reply(connection, cookie, xcb_get_property_reply);
    if (!property || property->format != 32 || property->type != type)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    const int count = xcb_get_property_value_length(property.get()) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

bool hasProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const auto value =
        reply(connection, xcb_get_property(connection, false, window, property, XCB_ATOM_ANY, 0, 0),
              xcb_get_property_reply);
    return value && value->type != XCB_ATOM_NONE;
}

} // namespace

X11Struts::X11Struts(QObject* parent) : QObject(parent)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return;

    // The root of the screen this connection was opened on, as Qt's own windows use.
    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber))
        screenNumber = 0;
    std::free(host);
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && roots.rem; ++i)
        xcb_screen_next(&roots);
    if (!roots.rem)
        return;
    m_root = roots.data->root;

    m_connection = connection;
    m_workAreaAtom = internAtom(connection, "_NET_WORKAREA");
    m_clientListAtom = internAtom(connection, "_NET_CLIENT_LIST");
    m_strutAtom = internAtom(connection, "_NET_WM_STRUT");
    m_strutPartialAtom = internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    listen(m_root);
    QCoreApplication::instance()->installNativeEventFilter(this);
    rescan();
}

X11Struts::~X11Struts()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11Struts::listen(std::uint32_t window)
{
    if (std::find(m_listened.begin(), m_listened.end(), window) != m_listened.end())
        return;
    // Added to whatever this connection already hears from the window (Qt listens to the root too).
    const auto attributes =
        reply(m_connection, xcb_get_window_attributes(m_connection, window), xcb_get_window_attributes_reply);
    if (!attributes)
        return;
    if (!(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        const xcb_void_cookie_t change =
            xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_discard_reply(m_connection, change.sequence);
        xcb_flush(m_connection);
    }
    m_listened.push_back(window);
}

std::vector<std::uint32_t> X11Struts::dockCandidates() const
{
    // The client list, where the window manager keeps one; but some (i3) leave their docks out of it,
    // and reparent them into frames: also every top-level window and the windows right inside each.
    std::vector<std::uint32_t> windows =
        cardinals(m_connection,
                  xcb_get_property(m_connection, false, m_root, m_clientListAtom, XCB_ATOM_WINDOW, 0, 4096),
                  XCB_ATOM_WINDOW);
    const auto children = [this](xcb_query_tree_cookie_t cookie) {
        const auto tree = reply(m_connection, cookie, xcb_query_tree_reply);
        if (!tree)
            return std::vector<std::uint32_t>();
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        return std::vector<std::uint32_t>(first, first + xcb_query_tree_children_length(tree.get()));
    };
    const std::vector<std::uint32_t> topLevel = children(xcb_query_tree(m_connection, m_root));
    std::vector<xcb_query_tree_cookie_t> inside;
    inside.reserve(topLevel.size());
    for (const std::uint32_t window : topLevel)
        inside.push_back(xcb_query_tree(m_connection, window));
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
    if (!m_connection)
        return false;
    const auto geometry = reply(m_connection, xcb_get_geometry(m_connection, m_root), xcb_get_geometry_reply);
    const QSize rootSize = geometry ? QSize(geometry->width, geometry->height) : m_rootSize;
    const bool hasWorkArea = hasProperty(m_connection, m_root, m_workAreaAtom);

    std::vector<std::uint32_t> candidates;
    if (!hasWorkArea)
        candidates = dockCandidates();

    // All requests first, then the replies: one round trip for the lot.
    std::vector<xcb_get_property_cookie_t> partials, plains;
    for (const std::uint32_t window : candidates) {
        partials.push_back(
            xcb_get_property(m_connection, false, window, m_strutPartialAtom, XCB_ATOM_CARDINAL, 0, 12));
        plains.push_back(xcb_get_property(m_connection, false, window, m_strutAtom, XCB_ATOM_CARDINAL, 0, 4));
    }
    std::vector<Strut> struts;
    std::vector<std::uint32_t> docks;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::vector<std::uint32_t> values = cardinals(m_connection, partials[i], XCB_ATOM_CARDINAL);
        std::vector<std::uint32_t> older = cardinals(m_connection, plains[i], XCB_ATOM_CARDINAL);
        if (values.size() < 12)
            values = std::move(older);
        if (const std::optional<Strut> strut = Strut::fromProperty(values, rootSize)) {
            struts.push_back(*strut);
            docks.push_back(candidates[i]);
        }
    }
    for (const std::uint32_t dock : docks)
        listen(dock);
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
        static_cast<const xcb_map_notify_event_t*>(message)->event == m_root) {
        if (rescan())
            emit changed();
        return false;
    }
    if (type != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    const bool rootList =
        change->window == m_root && (change->atom == m_workAreaAtom || change->atom == m_clientListAtom);
    const bool dockStrut = (change->atom == m_strutPartialAtom || change->atom == m_strutAtom) &&
                           std::find(m_docks.begin(), m_docks.end(), change->window) != m_docks.end();
    if ((rootList || dockStrut) && rescan())
        emit changed();
    return false; // Qt needs these events too
}
