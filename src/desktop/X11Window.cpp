/*
 * Sends X11 requests for one window over the connection Qt already holds, and reads the native
 * events that concern it. Requesting methods fetch the connection anew and do nothing when it or
 * the window id is missing. Per-frame requests are queued and share one flush through flushSoon,
 * while setup and cleanup flush at once. After a move, event sorts the incoming notifications,
 * confirmsMove compares them with the stored target, and keepConfirmation saves one for
 * resendConfirmation to send again. putImage relies on canPutImage, whose first call checks the
 * pixel format and creates the graphics context.
 */
#include "X11Window.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QImage>
#include <QSysInfo>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Looked up once per application object: asking Qt costs a string comparison and a cast, every frame.
xcb_connection_t* connection()
{
    static const QGuiApplication* application = nullptr;
    static xcb_connection_t* cached = nullptr;
    // The cache is keyed on the application pointer. A null result is cached too, so off X11 the
    // platform name is compared once and not on each call.
    if (qGuiApp != application) {
        application = qGuiApp;
        auto* x11 = application && QGuiApplication::platformName() == QLatin1String("xcb")
                        ? application->nativeInterface<QNativeInterface::QX11Application>()
                        : nullptr;
        cached = x11 ? x11->connection() : nullptr;
        if (application) {
            // Without this reset, a later application object at the same address would match the
            // cached pointer and get the connection of the destroyed one.
            QObject::connect(application, &QObject::destroyed, [] {
                application = nullptr;
                cached = nullptr;
            });
        }
    }
    return cached;
}

// Requests of a frame go out together, once the event loop has nothing left to do: one write instead
// of one per request. (Qt's own dispatcher would hold them until the next X event arrives.)
bool flushPending = false;

// Call it after queuing a request. The first call of a round sets the flag and later ones return
// early, so ten requests still cause one flush. `c` comes from connection(), which is null without
// an application, so qGuiApp is set here.
void flushSoon(xcb_connection_t* c)
{
    if (flushPending)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qGuiApp->thread());
    if (!dispatcher) {
        xcb_flush(c);
        return;
    }
    // The static makes the connection once, however many frames follow; the flag then decides
    // whether a wake-up has anything to flush.
    static const QMetaObject::Connection flushing =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qGuiApp, [] {
            if (!flushPending)
                return;
            flushPending = false;
            // Asked for again instead of captured, because the application may have gone since the
            // request was queued.
            if (xcb_connection_t* c = connection())
                xcb_flush(c);
        });
    flushPending = true;
}

// Waits for the server's answer, so each call costs a round trip. The 0 asks the server to create
// a name it doesn't know yet; a failed request gives XCB_ATOM_NONE.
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
    // Reads at most 1024 atoms. The value length is in bytes, so 12 bytes are 3 atoms. If the
    // property is absent or has another type, the list starts empty and the write below sets just
    // the wanted states.
    const auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            states.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    // An atom that could not be interned is skipped, and one already present is not added twice,
    // so repeated calls leave the list unchanged.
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
    return connection() != nullptr;
}

X11Window::X11Window(const QWindow* window)
{
    // handle() is tested first because winId() would create a missing native window as a side
    // effect. The id stays 0 otherwise, which makes the object invalid.
    if (window && window->handle() && connection())
        m_window = std::uint32_t(window->winId());
}

// Frees the graphics context but not the window, which belongs to Qt. The flush is immediate, so
// it doesn't depend on the event loop running again. With the connection gone, the server has
// already dropped the context.
X11Window::~X11Window()
{
    if (m_gc != 0) {
        if (xcb_connection_t* c = connection()) {
            xcb_free_gc(c, m_gc);
            xcb_flush(c);
        }
    }
}

// The source is left with window and context 0, so its destructor frees nothing and the context
// has one owner. Its picture support returns to unknown, since the answer belonged to the window
// that moved away.
X11Window::X11Window(X11Window&& other) noexcept
    : m_window(std::exchange(other.m_window, 0)), m_buffer(std::move(other.m_buffer)),
      m_putImage(std::exchange(other.m_putImage, Support::unknown)), m_gc(std::exchange(other.m_gc, 0)),
      m_depth(other.m_depth), m_maxRequestBytes(other.m_maxRequestBytes), m_pixels(std::move(other.m_pixels))
{
}

X11Window& X11Window::operator=(X11Window&& other) noexcept
{
    if (this != &other) {
        // Takes over the current context and frees it at the end of this block. Without the
        // self-assignment test above, the object would empty itself here and then copy the empty
        // values back.
        X11Window old(std::move(*this));
        m_window = std::exchange(other.m_window, 0);
        m_buffer = std::move(other.m_buffer);
        m_putImage = std::exchange(other.m_putImage, Support::unknown);
        m_gc = std::exchange(other.m_gc, 0);
        m_depth = other.m_depth;
        m_maxRequestBytes = other.m_maxRequestBytes;
        m_pixels = std::move(other.m_pixels);
    }
    return *this;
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
    // The values must follow the order of the mask bits, x before y. Negative coordinates travel
    // as two's complement: -10 becomes 0xFFFFFFF6.
    const std::array<std::uint32_t, 2> values = {std::uint32_t(std::int32_t(nativeTopLeft.x())),
                                                 std::uint32_t(std::int32_t(nativeTopLeft.y()))};
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values.data());
    flushSoon(c);
    m_movedTo = nativeTopLeft;
    // Tells a move to (0, 0) from no move at all, as m_movedTo starts at (0, 0).
    m_moved = true;
}

// `message` must be a configure notification of this window, as event() reports it. A different
// place or size gives false, so a position chosen by the window manager or a resize is not
// mistaken for the answer to move().
bool X11Window::confirmsMove(const void* message, QSize nativeSize) const
{
    const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
    return m_moved && QPoint(configure->x, configure->y) == m_movedTo &&
           configure->width == nativeSize.width() && configure->height == nativeSize.height();
}

void X11Window::keepConfirmation(const void* message)
{
    // The X protocol's 32 bytes of an event, of which the notification fills the first.
    static_assert(sizeof(xcb_configure_notify_event_t) <= std::tuple_size_v<decltype(m_confirmation)>);
    // xcb_send_event reads 32 bytes, but the structure has 28; clearing first keeps an older
    // event's bytes out of the last four.
    m_confirmation.fill(0);
    std::memcpy(m_confirmation.data(), message, sizeof(xcb_configure_notify_event_t));
}

std::uint8_t X11Window::resendTag(const void* message)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by a client. In one from the server itself the padding byte
    // means nothing, so it is not read as a tag.
    return (event->response_type & 0x80) ? event->pad0 : 0;
}

void X11Window::resendConfirmation(std::uint8_t tag)
{
    xcb_connection_t* c = connection();
    if (!valid() || !c)
        return;
    // Sent on as a window manager sends its own: with root coordinates, and marked as sent, which is
    // how Qt trusts the position without asking the server.
    auto* event = reinterpret_cast<xcb_configure_notify_event_t*>(m_confirmation.data());
    // Needs an earlier keepConfirmation; before one, the buffer is all zero and holds no configure
    // notification.
    event->pad0 = tag;
    xcb_send_event(c, 0, m_window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(m_confirmation.data()));
    flushSoon(c);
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
    // Setting an empty mask removes the shape altogether, unlike setBoundingShape with no
    // rectangles, which leaves an empty region and hides the window.
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_window, 0, 0, XCB_PIXMAP_NONE);
    flushSoon(c);
}

X11Window::Event X11Window::event(const void* message) const
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (!valid())
        return Event::other;
    // Masks out the sent bit, so notifications from a window manager and copies from
    // resendConfirmation are recognised like the server's own.
    switch (event->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY:
        return reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == m_window
                   ? Event::reparented
                   : Event::other;
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == m_window
                   ? Event::configured
                   : Event::other;
    case XCB_EXPOSE:
        return reinterpret_cast<const xcb_expose_event_t*>(event)->window == m_window ? Event::exposed
                                                                                      : Event::other;
    default:
        return Event::other;
    }
}

QRect X11Window::exposedArea(const void* message, bool* last)
{
    // `message` must be an exposure event and `last` must not be null. The count says how many
    // more events follow, so 0 ends the series.
    const auto* expose = static_cast<const xcb_expose_event_t*>(message);
    *last = expose->count == 0;
    return QRect(expose->x, expose->y, expose->width, expose->height);
}

bool X11Window::canPutImage()
{
    if (m_putImage == Support::unknown)
        m_putImage = queryPutImage() ? Support::yes : Support::no;
    return m_putImage == Support::yes;
}

bool X11Window::queryPutImage()
{
    xcb_connection_t* c = connection();
    if (!valid() || !c)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const std::uint8_t hostOrder =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    // Pixels are sent unconverted, so a server with the other byte order would read the colour
    // channels reversed.
    if (setup->image_byte_order != hostOrder)
        return false;

    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, m_window), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_window), nullptr);
    const std::uint8_t depth = geometry ? geometry->depth : 0;
    const xcb_visualid_t visual = attributes ? attributes->visual : 0;
    std::free(geometry);
    std::free(attributes);
    if (depth != 24 && depth != 32)
        return false;

    // A server may pack depth 24 into 3 bytes per pixel; rows of 4-byte pixels would not fit that
    // layout.
    bool wholeWords = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            wholeWords = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    bool rgb = false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem > 0; xcb_depth_next(&d)) {
            if (d.data->depth != depth)
                continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual)
                    rgb = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                          v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
            }
        }
    }
    if (!wholeWords || !rgb)
        return false;

    // Set only after every check has passed: putImage uses these values, and a nonzero context
    // tells the destructor there is something to free.
    m_depth = depth;
    m_maxRequestBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4;
    m_gc = xcb_generate_id(c);
    xcb_create_gc(c, m_gc, m_window, 0, nullptr);
    return true;
}

bool X11Window::putImage(const QImage& picture, QRect deviceRect)
{
    xcb_connection_t* c = connection();
    if (!c || picture.format() != QImage::Format_ARGB32_Premultiplied || !canPutImage())
        return false;
    // Clipped to the picture so that no row is read outside it. An empty result counts as success,
    // as there is nothing to draw.
    const QRect r = deviceRect & picture.rect();
    if (r.isEmpty())
        return true;
    const std::size_t rowBytes = std::size_t(r.width()) * 4;
    const std::uint8_t* data = nullptr;
    if (r.width() == picture.width() && std::size_t(picture.bytesPerLine()) == rowBytes) {
        data = picture.constScanLine(r.y()); // whole rows lie one after the other already
    } else {
        // Copies just the wanted columns, closing the gaps between rows, because the request
        // carries no row stride.
        m_pixels.resize(rowBytes * std::size_t(r.height()));
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(m_pixels.data() + rowBytes * std::size_t(y),
                        picture.constScanLine(r.y() + y) + r.x() * 4, rowBytes);
        data = m_pixels.data();
    }
    // A request has a size limit: a large picture goes in bands of rows.
    constexpr std::size_t requestHeader = sizeof(xcb_put_image_request_t);
    // With a limit of 262140 bytes and rows of 1600, (262140 - 24) / 1600 gives 163 rows, so 400
    // rows go as 163, 163 and 74. The minimum of 1 keeps the loop advancing.
    const int bandRows = int(std::max<std::size_t>((m_maxRequestBytes - requestHeader) / rowBytes, 1));
    for (int y = 0; y < r.height(); y += bandRows) {
        const int rows = std::min(bandRows, r.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, std::uint16_t(r.width()),
                      std::uint16_t(rows), std::int16_t(r.x()), std::int16_t(r.y() + y), 0, m_depth,
                      std::uint32_t(rowBytes) * rows, data + rowBytes * std::size_t(y));
    }
    flushSoon(c);
    return true;
}

void X11Window::setShape(std::uint8_t kind, std::span<const QRect> rects)
{
    static_assert(sizeof(xcb_rectangle_t) == 4 * sizeof(std::uint16_t));
    xcb_connection_t* c = connection();
    if (!valid() || !c)
        return;
    // Four 16-bit values per rectangle; x = -3 is stored as 65533 with the same bits. No
    // rectangles give a request with a count of 0, which empties the region.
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
    flushSoon(c);
}
