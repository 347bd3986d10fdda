#include "X11DesktopSurface.h"

#include "X11Connection.h"
#include "X11DesktopSurfaces.h"

#include <QSysInfo>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

QPoint devicePoint(QPointF logical, double ratio)
{
    return QPoint(int(std::lround(logical.x() * ratio)), int(std::lround(logical.y() * ratio)));
}

} // namespace

X11DesktopSurface::X11DesktopSurface(X11DesktopSurfaces& surfaces, QWindow& window, bool quietMoves,
                                     bool fits)
    : m_surfaces(surfaces), m_qwindow(window), m_window(std::uint32_t(window.winId())),
      m_quietMoves(quietMoves), m_fits(fits && quietMoves)
{
    xcb_connection_t* c = m_surfaces.connection().connection();
    const X11Connection::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_window), nullptr));
    m_eventMask = attributes ? attributes->your_event_mask : std::uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    // Compositors shadow a shaped window as the whole rectangle (picom does), which draws a dark box around
    // the cat. A drag-and-drop icon is a window they leave without a shadow (picom's shipped configuration
    // among them). Not a dock, which is as unshadowed: mutter raises a dock as the pointer enters it and
    // lowers it as it leaves, and asserts when the dock is unmanaged. Under XWayland no X11 compositor
    // draws, and mutter sends the pointer to the whole of a drag-and-drop icon's surface whatever its
    // input shape, so clicks on the empty pixels would not reach the Wayland windows beneath: there the
    // window is a notification, which mutter keeps with the other unmanaged windows on top and whose
    // input shape it follows. Qt writes the type only when it creates the window or its flags change.
    const X11Connection& x11 = m_surfaces.connection();
    const std::uint32_t type = x11.atom(x11.xwayland() ? X11Connection::Atom::netWmWindowTypeNotification
                                                       : X11Connection::Atom::netWmWindowTypeDnd);
    if (type != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window,
                            x11.atom(X11Connection::Atom::netWmWindowType), XCB_ATOM_ATOM, 32, 1, &type);
    // picom shadows every window when its users turn shadows on without a rule per type; this switch it
    // honours whatever its configuration says.
    const std::uint32_t noShadow = 0;
    if (const std::uint32_t shadow = x11.atom(X11Connection::Atom::comptonShadow); shadow != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, shadow, XCB_ATOM_CARDINAL, 32, 1, &noShadow);
    if (!m_quietMoves)
        return;
    m_quietMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // With the server keeping the window's pixels, nothing but a change of its shape exposes any, and the
    // owner puts the new picture right after each change of shape: the exposures need not come back
    // either while the window shows.
    bool keepsPixels = false;
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem > 0; xcb_screen_next(&screen)) {
        if (screen.data->root == m_surfaces.connection().root())
            keepsPixels = screen.data->backing_stores != XCB_BACKING_STORE_NOT_USEFUL;
    }
    if (keepsPixels) {
        const std::uint32_t whenMapped = XCB_BACKING_STORE_WHEN_MAPPED;
        xcb_change_window_attributes(c, m_window, XCB_CW_BACKING_STORE, &whenMapped);
        m_quietMask |= XCB_EVENT_MASK_EXPOSURE;
    }
}

X11DesktopSurface::~X11DesktopSurface()
{
    xcb_connection_t* c = m_surfaces.connection().connection();
    if (m_gc != 0)
        xcb_free_gc(c, m_gc);
    // Qt may hide or destroy the window after this: it needs its notifications back, and its size.
    cover(QRect());
    if (m_quietMoves && m_shown && !m_awaitingExposure)
        setEventMask(true);
    m_surfaces.forget(this);
}

QRect X11DesktopSurface::frame() const
{
    const double ratio = m_qwindow.devicePixelRatio();
    const QPoint topLeft = m_moved ? m_movedTo : devicePoint(m_qwindow.position(), ratio);
    const QPoint size = devicePoint(QPointF(m_qwindow.width(), m_qwindow.height()), ratio);
    return QRect(topLeft, QSize(size.x(), size.y()));
}

QRect X11DesktopSurface::covered() const
{
    return m_covered.isNull() ? QRect(QPoint(0, 0), frame().size()) : m_covered;
}

QRect X11DesktopSurface::fittedPart(QSize size, QRect shows)
{
    const QRect panel(QPoint(0, 0), size);
    shows &= panel;
    const int middle = panel.width() / 2;
    if (shows.isEmpty())
        return QRect(middle, panel.bottom(), 1, 1); // a window cannot be smaller
    // In steps, so that most frames of a walk keep the window's size.
    constexpr int step = 8;
    const int half = (std::max(middle - shows.left(), shows.right() + 1 - middle) + step - 1) / step * step;
    const int top = shows.top() / step * step;
    const int left = std::max(middle - half, 0);
    return QRect(QPoint(left, top), QPoint(std::min(middle + half, panel.width()) - 1, panel.bottom()));
}

QRect X11DesktopSurface::fitted() const
{
    if (!m_visibleLimited)
        return QRect(QPoint(0, 0), frame().size());
    QRect shows;
    for (const QRect& r : m_visible)
        shows |= r;
    // While clicks land anywhere, they land anywhere in the window as it is.
    if (m_inputKind == Input::limited) {
        for (const QRect& r : m_input)
            shows |= r;
    }
    return fittedPart(frame().size(), shows);
}

void X11DesktopSurface::cover(QRect part)
{
    const QRect panel(QPoint(0, 0), frame().size());
    if (part.isNull() || part == panel)
        part = QRect();
    if (part == m_covered)
        return;
    m_covered = part;
    const QRect r = covered().translated(frame().topLeft());
    const std::array<std::uint32_t, 4> values = {std::uint32_t(std::int32_t(r.x())),
                                                 std::uint32_t(std::int32_t(r.y())), std::uint32_t(r.width()),
                                                 std::uint32_t(r.height())};
    xcb_configure_window(m_surfaces.connection().connection(), m_window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values.data());
    // The shapes are in the window's coordinates, which moved with its corner.
    if (m_visibleLimited)
        setShape(XCB_SHAPE_SK_BOUNDING, m_visible);
    if (m_inputKind == Input::limited)
        setShape(XCB_SHAPE_SK_INPUT, m_input);
    else if (m_inputKind == Input::whole)
        setShape(XCB_SHAPE_SK_INPUT, std::span<const QRect>(&panel, 1));
    m_surfaces.connection().flushSoon();
}

void X11DesktopSurface::fitSoon()
{
    if (!m_fits || !onExposed)
        return;
    // Qt paints the exposed window once the events at hand are handled, before the loop next waits; the
    // whole picture put after that fits the window.
    m_surfaces.connection().beforeWaiting([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired() && m_shown && !m_awaitingExposure && onExposed)
            onExposed(QRect(QPoint(0, 0), frame().size()));
    });
}

void X11DesktopSurface::setEventMask(bool everything)
{
    const std::uint32_t mask =
        everything ? m_eventMask | XCB_EVENT_MASK_STRUCTURE_NOTIFY : m_eventMask & ~m_quietMask;
    xcb_change_window_attributes(m_surfaces.connection().connection(), m_window, XCB_CW_EVENT_MASK, &mask);
    m_surfaces.connection().flushSoon();
}

void X11DesktopSurface::aboutToShow()
{
    // Qt maps the window where it thinks the window is: the last move() it has not seen.
    m_moved = false;
    m_shown = true;
    m_aside = false;
    m_awaitingExposure = true;
    m_series = Series::none;
    if (m_quietMoves)
        setEventMask(true);
    m_surfaces.restackSoon();
}

void X11DesktopSurface::aboutToHide()
{
    // Qt shows the window again at the size it knows.
    cover(QRect());
    m_shown = false;
    m_aside = false;
    m_moved = false;
    m_awaitingExposure = false;
    if (m_quietMoves)
        setEventMask(true);
}

void X11DesktopSurface::move(QPoint topLeft)
{
    if (!m_quietMoves) {
        m_qwindow.setPosition(topLeft);
        return;
    }
    const QPoint device = devicePoint(topLeft, m_qwindow.devicePixelRatio());
    if (m_moved && device == m_movedTo)
        return;
    const QPoint corner = device + covered().topLeft();
    const std::array<std::uint32_t, 2> values = {std::uint32_t(std::int32_t(corner.x())),
                                                 std::uint32_t(std::int32_t(corner.y()))};
    xcb_configure_window(m_surfaces.connection().connection(), m_window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values.data());
    m_surfaces.connection().flushSoon();
    m_movedTo = device;
    m_moved = true;
}

void X11DesktopSurface::setInputRegion(std::span<const QRect> rects)
{
    if (m_fits) {
        m_input.assign(rects.begin(), rects.end());
        m_inputKind = Input::limited;
    }
    setShape(XCB_SHAPE_SK_INPUT, rects);
}

void X11DesktopSurface::clearInputRegion()
{
    if (m_fits) {
        m_input.clear();
        m_inputKind = Input::whole;
    }
    const QRect whole(QPoint(0, 0), frame().size());
    setShape(XCB_SHAPE_SK_INPUT, std::span<const QRect>(&whole, 1));
}

void X11DesktopSurface::setVisibleRegion(std::span<const QRect> rects)
{
    if (m_fits) {
        m_visible.assign(rects.begin(), rects.end());
        m_visibleLimited = true;
    }
    setShape(XCB_SHAPE_SK_BOUNDING, rects);
}

void X11DesktopSurface::resizeUnheard()
{
    // xcompmgr -c draws no shadow under a translucent window, except under one that moved while unmapped:
    // that one gets an opaque window's shadow, a dark box its size, until its size changes (or it maps
    // again). Qt moves a hidden window just before it maps it, and the cat walks while it steps aside. So
    // once the window shows, it grows a column and shrinks back, with Qt's notifications masked. Without a
    // compositor nothing draws a shadow.
    if (!m_surfaces.compositorPresent())
        return;
    xcb_connection_t* c = m_surfaces.connection().connection();
    const QRect r = covered();
    const std::array<std::uint32_t, 2> wider = {std::uint32_t(r.width() + 1), std::uint32_t(r.height())};
    const std::array<std::uint32_t, 2> size = {std::uint32_t(r.width()), std::uint32_t(r.height())};
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, wider.data());
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
    m_surfaces.connection().flushSoon();
}

void X11DesktopSurface::setShape(std::uint8_t kind, std::span<const QRect> rects)
{
    static_assert(sizeof(xcb_rectangle_t) == 4 * sizeof(std::uint16_t));
    m_buffer.resize(rects.size() * 4);
    const QPoint corner = covered().topLeft();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRect r = rects[i].translated(-corner);
        const xcb_rectangle_t rect{std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                                   std::uint16_t(r.height())};
        std::memcpy(m_buffer.data() + 4 * i, &rect, sizeof rect);
    }
    // The request is sent as bytes; the buffer has the rectangles' exact layout.
    xcb_shape_rectangles(m_surfaces.connection().connection(), XCB_SHAPE_SO_SET, kind,
                         XCB_CLIP_ORDERING_UNSORTED, m_window, 0, 0, std::uint32_t(rects.size()),
                         reinterpret_cast<const xcb_rectangle_t*>(m_buffer.data()));
    m_surfaces.connection().flushSoon();
}

void X11DesktopSurface::aboutToPaint()
{
    // Qt's backing store is the whole panel: a fitted window would show its top-left part.
    if (m_covered.isNull())
        return;
    cover(QRect());
    fitSoon();
}

void X11DesktopSurface::raise()
{
    m_surfaces.restackSoon();
}

bool X11DesktopSurface::compositorPresent() const
{
    return m_surfaces.compositorPresent();
}

void X11DesktopSurface::stepAside(bool aside)
{
    if (!m_shown || aside == m_aside)
        return;
    m_aside = aside;
    xcb_connection_t* c = m_surfaces.connection().connection();
    if (aside) {
        // With quiet moves Qt never hears of it, and keeps the window exposed in its eyes.
        xcb_unmap_window(c, m_window);
    } else {
        // Its pixels went with the unmapping, kept or not: the exposures of the mapping must come back,
        // as after a show, for the window to be drawn again whole.
        m_awaitingExposure = true;
        m_series = Series::none;
        if (m_quietMoves)
            setEventMask(true);
        xcb_map_window(c, m_window);
        // The picture goes right behind the mapping, in the same write: a compositor (xcompmgr) shows the
        // window as soon as it maps, and the exposures take a while to come back.
        if (onExposed)
            onExposed(covered());
    }
    m_surfaces.connection().flushSoon();
}

bool X11DesktopSurface::exposed(const void* message)
{
    const auto* expose = static_cast<const xcb_expose_event_t*>(message);
    const bool last = expose->count == 0;
    const QRect area =
        QRect(expose->x, expose->y, expose->width, expose->height).translated(covered().topLeft());
    if (m_awaitingExposure && last && m_quietMoves) {
        // Qt has seen the window mapped and exposed: from now on our own moves need not come back.
        m_awaitingExposure = false;
        setEventMask(false);
        resizeUnheard();
        fitSoon();
    }
    // Qt sees the exposures that make the window exposed in its eyes (after each show) and paints the
    // whole window then; later series go to the owner in one piece after their last rectangle (a dozen a
    // frame while the window's shape changes without a compositor). Settled once per series.
    if (m_series == Series::none)
        m_series = m_qwindow.isExposed() && onExposed ? Series::ours : Series::qts;
    const bool ours = m_series == Series::ours;
    if (last)
        m_series = Series::none;
    if (!ours)
        return false;
    m_exposed |= area;
    if (last) {
        onExposed(std::exchange(m_exposed, QRect()));
    }
    return true;
}

bool X11DesktopSurface::canPutImage()
{
    if (m_putImage == Support::unknown)
        m_putImage = queryPutImage() ? Support::yes : Support::no;
    return m_putImage == Support::yes;
}

bool X11DesktopSurface::queryPutImage()
{
    // The picture goes as it is: the window's visual must store 8-bit red, green and blue (and alpha) in
    // 32-bit pixels of the host's byte order.
    xcb_connection_t* c = m_surfaces.connection().connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const std::uint8_t hostOrder =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != hostOrder)
        return false;

    const auto geometryCookie = xcb_get_geometry(c, m_window);
    const auto attributesCookie = xcb_get_window_attributes(c, m_window);
    const X11Connection::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const X11Connection::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    const std::uint8_t depth = geometry ? geometry->depth : 0;
    const xcb_visualid_t visual = attributes ? attributes->visual : 0;
    if (depth != 24 && depth != 32)
        return false;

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

    m_depth = depth;
    m_maxRequestBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4;
    m_gc = xcb_generate_id(c);
    xcb_create_gc(c, m_gc, m_window, 0, nullptr);
    return true;
}

bool X11DesktopSurface::present(const QImage& picture, QRect damage)
{
    if (!m_shown || !m_qwindow.isExposed() || picture.format() != QImage::Format_ARGB32_Premultiplied ||
        picture.devicePixelRatio() != m_qwindow.devicePixelRatio() || !canPutImage())
        return false;
    QRect r = damage & picture.rect();
    if (m_fits && !m_awaitingExposure) {
        const QRect part = fitted();
        if (part != covered()) {
            cover(part);
            r = part; // the pixels went with the window's size
        }
    }
    const QPoint corner = covered().topLeft();
    r &= covered();
    if (r.isEmpty())
        return true;
    xcb_connection_t* c = m_surfaces.connection().connection();
    const std::size_t rowBytes = std::size_t(r.width()) * 4;
    const std::uint8_t* data = nullptr;
    if (r.width() == picture.width() && std::size_t(picture.bytesPerLine()) == rowBytes) {
        data = picture.constScanLine(r.y()); // whole rows lie one after the other already
    } else {
        m_pixels.resize(rowBytes * std::size_t(r.height()));
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(m_pixels.data() + rowBytes * std::size_t(y),
                        picture.constScanLine(r.y() + y) + r.x() * 4, rowBytes);
        data = m_pixels.data();
    }
    // A request has a size limit: a large picture goes in bands of rows.
    constexpr std::size_t requestHeader = sizeof(xcb_put_image_request_t);
    const int bandRows = int(std::max<std::size_t>((m_maxRequestBytes - requestHeader) / rowBytes, 1));
    for (int y = 0; y < r.height(); y += bandRows) {
        const int rows = std::min(bandRows, r.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, std::uint16_t(r.width()),
                      std::uint16_t(rows), std::int16_t(r.x() - corner.x()),
                      std::int16_t(r.y() + y - corner.y()), 0, m_depth, std::uint32_t(rowBytes) * rows,
                      data + rowBytes * std::size_t(y));
    }
    m_surfaces.connection().flushSoon();
    return true;
}
