#include "X11DesktopSurfaces.h"

#include "X11Connection.h"
#include "X11DesktopSurface.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <span>

namespace {

template <typename T> using Reply = X11Connection::Reply<T>;

// The atoms of a 32-bit ATOM or WINDOW property; empty when it is absent or of another kind.
std::vector<std::uint32_t> readList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                    xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// Whether a _NET_WM_WINDOW_TYPE reply names a dock first.
bool dockType(const xcb_get_property_reply_t* type, xcb_atom_t dock)
{
    return type && type->type == XCB_ATOM_ATOM && type->format == 32 &&
           xcb_get_property_value_length(type) >= 4 &&
           *static_cast<const std::uint32_t*>(xcb_get_property_value(type)) == dock;
}

// Whether `window` is one of this application's: its event mask is Qt's, and setting ours would replace
// it.
bool ownWindow(std::uint32_t window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::ranges::any_of(
        windows, [window](const QWindow* w) { return w->handle() && std::uint32_t(w->winId()) == window; });
}

} // namespace

// KWin gives a press anywhere in an unmanaged XWayland window's rectangle to XWayland.
X11DesktopSurfaces::X11DesktopSurfaces(X11Connection& x11) : X11DesktopSurfaces(x11, x11.xwayland()) {}

X11DesktopSurfaces::X11DesktopSurfaces(X11Connection& x11, bool fitWindows)
    : m_x11(x11), m_fitWindows(fitWindows)
{
    watchCompositor();
    // Root property changes tell of the window manager's stacking and active window (Qt hears them too).
    m_x11.addEventMask(m_x11.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    readSupported();
    readActiveWindow();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11DesktopSurfaces::~X11DesktopSurfaces()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::unique_ptr<DesktopSurface> X11DesktopSurfaces::surfaceFor(QWindow& window, bool quietMoves)
{
    auto surface = std::make_unique<X11DesktopSurface>(*this, window, quietMoves, m_fitWindows);
    m_surfaces.push_back(surface.get());
    return surface;
}

void X11DesktopSurfaces::forget(const X11DesktopSurface* surface)
{
    std::erase(m_surfaces, surface);
}

void X11DesktopSurfaces::watchCompositor()
{
    xcb_connection_t* c = m_x11.connection();
    m_compositor = queryCompositor();
    // Ownership changes arrive as XFixes selection events on the root window.
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!fixes || !fixes->present)
        return;
    Reply<xcb_xfixes_query_version_reply_t>(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    m_selectionEvent = std::uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    xcb_xfixes_select_selection_input(c, m_x11.root(), m_x11.atom(X11Connection::Atom::netWmCmS),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    m_x11.flushSoon();
}

bool X11DesktopSurfaces::queryCompositor() const
{
    xcb_connection_t* c = m_x11.connection();
    const Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, m_x11.atom(X11Connection::Atom::netWmCmS)), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void X11DesktopSurfaces::readSupported()
{
    using Atom = X11Connection::Atom;
    const std::vector<std::uint32_t> supported =
        readList(m_x11.connection(), m_x11.root(), m_x11.atom(Atom::netSupported), XCB_ATOM_ATOM);
    const bool stackingList =
        std::ranges::find(supported, m_x11.atom(Atom::netClientListStacking)) != supported.end();
    if (!stackingList && !m_watchesChildren) {
        m_x11.addEventMask(m_x11.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        m_watchesChildren = true;
    }
    // Once asked for, the root's children stay watched: taking one event kind off the root's mask could
    // take it from Qt, which may have asked for it too.
}

void X11DesktopSurfaces::readActiveWindow()
{
    using Atom = X11Connection::Atom;
    xcb_connection_t* c = m_x11.connection();
    const std::vector<std::uint32_t> active =
        readList(c, m_x11.root(), m_x11.atom(Atom::netActiveWindow), XCB_ATOM_WINDOW);
    const std::uint32_t window = active.empty() ? 0 : active.front();
    // Named again, the same id may be another window by now: window managers (openbox) leave a closed
    // window's id in the property, and the server hands the id to the next window it makes. So the window
    // is looked at afresh on every change, also when the id stays.
    if (m_active != 0 && m_activeTopLevel != 0 && !ownWindow(m_active)) {
        // Another client's window: hear nothing more from it.
        const std::uint32_t none = 0;
        if (m_active != window)
            xcb_change_window_attributes(c, m_active, XCB_CW_EVENT_MASK, &none);
        if (m_activeTopLevel != m_active && m_activeTopLevel != window)
            xcb_change_window_attributes(c, m_activeTopLevel, XCB_CW_EVENT_MASK, &none);
    }
    m_active = window;
    m_activeTopLevel = 0;
    m_activeFullscreen = false;
    if (window == 0)
        return;
    if (ownWindow(window))
        return; // its event mask is Qt's: left alone
    m_activeTopLevel = topLevel(window);
    if (m_activeTopLevel == 0)
        return;
    // Its state changes (fullscreen on and off) come as property changes of that window. Window managers
    // (metacity) may set the state before they give the window the screen's size: the moves and resizes
    // of its frame tell when it covers the cat.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    if (m_activeTopLevel != window) {
        const std::uint32_t frameMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_activeTopLevel, XCB_CW_EVENT_MASK, &frameMask);
    }
    m_x11.flushSoon();
    readFullscreen();
}

std::uint32_t X11DesktopSurfaces::topLevel(std::uint32_t window) const
{
    xcb_connection_t* c = m_x11.connection();
    std::uint32_t child = window;
    for (int depth = 0; depth < 16; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, child), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == m_x11.root() || tree->parent == XCB_WINDOW_NONE)
            break;
        child = tree->parent;
    }
    return child;
}

void X11DesktopSurfaces::readFullscreen()
{
    using Atom = X11Connection::Atom;
    const std::vector<std::uint32_t> states =
        readList(m_x11.connection(), m_active, m_x11.atom(Atom::netWmState), XCB_ATOM_ATOM);
    m_activeFullscreen = std::ranges::find(states, m_x11.atom(Atom::netWmStateFullscreen)) != states.end();
}

bool X11DesktopSurfaces::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    using Atom = X11Connection::Atom;
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_EXPOSE) {
        const auto* expose = static_cast<const xcb_expose_event_t*>(message);
        for (X11DesktopSurface* surface : m_surfaces) {
            if (surface->id() == expose->window)
                return surface->exposed(message);
        }
        return false;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == m_x11.root()) {
            if (change->atom == m_x11.atom(Atom::netClientListStacking)) {
                restackSoon();
            } else if (change->atom == m_x11.atom(Atom::netActiveWindow)) {
                readActiveWindow();
                restackSoon();
            } else if (change->atom == m_x11.atom(Atom::netSupported)) {
                readSupported();
            }
        } else if (change->window == m_active && change->atom == m_x11.atom(Atom::netWmState)) {
            const bool was = m_activeFullscreen;
            readFullscreen();
            if (was != m_activeFullscreen)
                restackSoon();
        }
        return false;
    }
    if (type == XCB_CONFIGURE_NOTIFY && m_activeFullscreen) {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        if (configure->window == m_active || configure->window == m_activeTopLevel) {
            restackSoon();
            return false;
        }
    }
    if (m_watchesChildren && (type == XCB_MAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY)) {
        // Our own windows and other programs' menus are override-redirect: only the user's windows count.
        const bool userWindow =
            type == XCB_MAP_NOTIFY
                ? !static_cast<const xcb_map_notify_event_t*>(message)->override_redirect &&
                      static_cast<const xcb_map_notify_event_t*>(message)->event == m_x11.root()
                : !static_cast<const xcb_configure_notify_event_t*>(message)->override_redirect &&
                      static_cast<const xcb_configure_notify_event_t*>(message)->event == m_x11.root();
        if (userWindow)
            restackSoon();
        return false;
    }
    if (m_selectionEvent != 0 && type == m_selectionEvent) {
        const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
        if (notify->selection != m_x11.atom(Atom::netWmCmS))
            return false;
        // The X server may announce one change twice.
        const bool present = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                             notify->owner != XCB_WINDOW_NONE;
        if (present != m_compositor) {
            m_compositor = present;
            for (X11DesktopSurface* surface : std::vector(m_surfaces)) {
                if (surface->onCompositorChanged)
                    surface->onCompositorChanged();
            }
        }
    }
    return false;
}

void X11DesktopSurfaces::setForeignFullscreen(std::optional<QRect> frame)
{
    if (frame == m_foreignFullscreen)
        return;
    m_foreignFullscreen = frame;
    restackSoon();
}

void X11DesktopSurfaces::restackSoon()
{
    if (m_restackPending)
        return;
    m_restackPending = true;
    m_x11.beforeWaiting([this] {
        m_restackPending = false;
        restack();
    });
}

void X11DesktopSurfaces::restack()
{
    std::vector<X11DesktopSurface*> shown;
    for (X11DesktopSurface* surface : m_surfaces) {
        if (surface->shown())
            shown.push_back(surface);
    }
    if (shown.empty())
        return;
    xcb_connection_t* c = m_x11.connection();
    const xcb_atom_t windowType = m_x11.atom(X11Connection::Atom::netWmWindowType);
    const xcb_atom_t dock = m_x11.atom(X11Connection::Atom::netWmWindowTypeDock);
    // Some window managers frame docks as they frame other windows (xfwm4): the type is on the client
    // inside the frame, so the managed clients' types are read too, not only the root's children's.
    const std::vector<std::uint32_t> clients =
        readList(c, m_x11.root(), m_x11.atom(X11Connection::Atom::netClientList), XCB_ATOM_WINDOW);
    std::vector<xcb_get_property_cookie_t> clientTypes;
    clientTypes.reserve(clients.size());
    for (std::uint32_t client : clients)
        clientTypes.push_back(xcb_get_property(c, 0, client, windowType, XCB_ATOM_ATOM, 0, 1));
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, m_x11.root()), nullptr));
    std::vector<std::uint32_t> docks;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (dockType(X11Connection::quietReply(c, clientTypes[i], xcb_get_property_reply).get(), dock))
            docks.push_back(clients[i]);
    }
    if (!tree)
        return;
    // Bottom to top.
    const std::span<const xcb_window_t> children(xcb_query_tree_children(tree.get()),
                                                 std::size_t(xcb_query_tree_children_length(tree.get())));
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    std::vector<xcb_get_property_cookie_t> types;
    cookies.reserve(children.size());
    types.reserve(children.size());
    for (xcb_window_t child : children) {
        cookies.push_back(xcb_get_window_attributes(c, child));
        types.push_back(xcb_get_property(c, 0, child, windowType, XCB_ATOM_ATOM, 0, 1));
    }
    // Window managers frame a window and take the frame away again as it leaves and enters fullscreen
    // (metacity): the frame found when it became active may be gone.
    if (m_activeFullscreen && m_activeTopLevel != 0)
        m_activeTopLevel = topLevel(m_active);
    const bool fullscreen = m_activeFullscreen && m_activeTopLevel != 0;
    const auto geometryCookie =
        fullscreen ? xcb_get_geometry(c, m_activeTopLevel) : xcb_get_geometry_cookie_t{};
    // A framed dock is found by its frame, the root's child that holds it.
    for (std::uint32_t& window : docks) {
        if (std::ranges::find(children, window) == children.end())
            window = topLevel(window);
    }
    // Docks and panels stay above the cat, as the Dock stays above floating windows; also one that hides
    // itself and keeps no edge.
    enum class Kind : std::uint8_t { hidden, managed, dock, unmanaged, ours };
    std::vector<Kind> kinds(children.size(), Kind::hidden);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, cookies[i], nullptr));
        const bool isDock =
            dockType(X11Connection::quietReply(c, types[i], xcb_get_property_reply).get(), dock) ||
            std::ranges::find(docks, children[i]) != docks.end();
        const bool ours =
            std::ranges::any_of(shown, [&](const X11DesktopSurface* s) { return s->id() == children[i]; });
        if (ours)
            kinds[i] = Kind::ours;
        else if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            kinds[i] = attributes->override_redirect ? Kind::unmanaged : isDock ? Kind::dock : Kind::managed;
    }
    QRect fullscreenFrame;
    if (fullscreen) {
        if (const Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(c, geometryCookie, nullptr));
            geometry)
            fullscreenFrame = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
    }
    const auto index = [&](xcb_window_t window) {
        return std::size_t(std::ranges::find(children, window) - children.begin());
    };
    const std::size_t fullscreenIndex = fullscreen ? index(m_activeTopLevel) : children.size();

    for (X11DesktopSurface* surface : shown) {
        const std::size_t at = index(surface->id());
        if (at == children.size())
            continue;
        // Under an active fullscreen window that covers it the window is out of sight: kwin paints
        // unmanaged windows above everything it manages whatever their place, and metacity and mutter
        // restack them back above a fullscreen window, so no place in the stacking order hides it.
        const bool under =
            (fullscreenIndex < children.size() && fullscreenFrame.intersects(surface->frame())) ||
            (m_foreignFullscreen && m_foreignFullscreen->intersects(surface->frame()));
        surface->stepAside(under);
        if (under)
            continue;
        // Just above the highest user's window, with no dock or other program's unmanaged window between.
        std::size_t highest = children.size();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (kinds[i] == Kind::managed)
                highest = i;
        }
        if (highest == children.size())
            continue; // no user's window at all: nothing to be above
        bool placed = at > highest;
        for (std::size_t i = highest + 1; placed && i < at; ++i)
            placed = kinds[i] != Kind::unmanaged && kinds[i] != Kind::dock;
        if (placed)
            continue;
        const std::array<std::uint32_t, 2> values = {children[highest], std::uint32_t(XCB_STACK_MODE_ABOVE)};
        xcb_configure_window(c, surface->id(), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                             values.data());
        m_x11.flushSoon();
    }
}
