#include "X11Window.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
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

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Adds `wanted` to the window's _NET_WM_STATE, keeping whatever is already there (Qt adds its own
// states from the same property when it maps the window).
void addStates(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
               std::span<const xcb_atom_t> wanted)
{
    std::vector<xcb_atom_t> states;
    const auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            states.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (xcb_atom_t atom : wanted) {
        if (atom != xcb_atom_t(XCB_ATOM_NONE) &&
            std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        std::uint32_t(states.size()), states.data());
}

} // namespace

bool X11Window::available()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

X11Window::X11Window(const QWindow* window)
{
    if (window && window->handle() && connection())
        m_window = std::uint32_t(window->winId());
}

void X11Window::markAsDesktopAccessory()
{
    xcb_connection_t* c = connection();
    if (!valid() || !c)
        return;
    const std::array<xcb_atom_t, 4> states = {
        internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"), internAtom(c, "_NET_WM_STATE_SKIP_PAGER"),
        internAtom(c, "_NET_WM_STATE_STICKY"), internAtom(c, "_NET_WM_STATE_ABOVE")};
    addStates(c, m_window, internAtom(c, "_NET_WM_STATE"), states);

    constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, internAtom(c, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Compositors of the compton family draw no shadow for a window that asks so.
    constexpr std::uint32_t noShadow = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, internAtom(c, "_COMPTON_SHADOW"),
                        XCB_ATOM_CARDINAL, 32, 1, &noShadow);
    xcb_flush(c);
}

void X11Window::move(QPoint nativeTopLeft)
{
    xcb_connection_t* c = connection();
    if (!valid() || !c)
        return;
    const std::array<std::uint32_t, 2> values = {std::uint32_t(std::int32_t(nativeTopLeft.x())),
                                                 std::uint32_t(std::int32_t(nativeTopLeft.y()))};
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values.data());
    xcb_flush(c);
}

void X11Window::setInputShape(std::span<const QRect> rects)
{
    setShape(XCB_SHAPE_SK_INPUT, rects);
}

void X11Window::setBoundingShape(std::span<const QRect> rects)
{
    setShape(XCB_SHAPE_SK_BOUNDING, rects);
}

void X11Window::clearBoundingShape()
{
    xcb_connection_t* c = connection();
    if (!valid() || !c)
        return;
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_window, 0, 0, XCB_PIXMAP_NONE);
    xcb_flush(c);
}

bool X11Window::isReparentNotify(const void* message) const
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    return valid() && (event->response_type & 0x7f) == XCB_REPARENT_NOTIFY &&
           reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == m_window;
}

void X11Window::setShape(std::uint8_t kind, std::span<const QRect> rects)
{
    static_assert(sizeof(xcb_rectangle_t) == 4 * sizeof(std::uint16_t));
    xcb_connection_t* c = connection();
    if (!valid() || !c)
        return;
    m_buffer.resize(rects.size() * 4);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRect& r = rects[i];
        const xcb_rectangle_t rect{std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                                   std::uint16_t(r.height())};
        std::memcpy(m_buffer.data() + 4 * i, &rect, sizeof rect);
    }
    // The request is sent as bytes; the buffer has the rectangles' exact layout.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, m_window, 0, 0,
                         std::uint32_t(rects.size()),
                         reinterpret_cast<const xcb_rectangle_t*>(m_buffer.data()));
    xcb_flush(c);
}
