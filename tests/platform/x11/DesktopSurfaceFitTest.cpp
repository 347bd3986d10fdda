// A desktop surface whose window fits what it shows, on an X server of its own: where the window goes, its
// shapes and its pixels, as the panel above it moves, changes its picture, and lets Qt paint.
#include "TestDisplay.h"
#include "X11Connection.h"
#include "X11DesktopSurface.h"
#include "X11DesktopSurfaces.h"

#include <QEventLoop>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

TEST(DesktopSurfaceFit, PartOfThePanel)
{
    // The part is symmetric about the panel's middle, reaches its bottom and grows in steps of 8 pixels.
    const QSize panel(220, 192);
    struct Case {
        const char* what;
        QRect shows;
        QRect part;
    };
    const Case cases[] = {
        {"nothing shows", QRect(), QRect(110, 191, 1, 1)},
        {"a block by the middle", QRect(100, 150, 20, 30), QRect(94, 144, 32, 48)},
        {"a block off to the left", QRect(30, 100, 10, 10), QRect(30, 96, 160, 96)},
        {"the whole panel", QRect(0, 0, 220, 192), QRect(0, 0, 220, 192)},
        {"partly outside the panel", QRect(-10, 180, 50, 50), QRect(0, 176, 220, 16)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11DesktopSurface::fittedPart(panel, c.shows), c.part) << c.what;
}

class FittingWindow : public testing::Test {
protected:
    static constexpr QRgb catColour = 0xff204060;
    static constexpr QRgb otherCatColour = 0xff604020;
    static constexpr QRgb bubbleColour = 0xffe0e0e0;
    const QRect cat{100, 150, 20, 30};
    const QRect bubble{4, 80, 212, 30};

    void SetUp() override
    {
        x11 = X11Connection::create();
        ASSERT_TRUE(x11);
        surfaces = std::make_unique<X11DesktopSurfaces>(*x11, true);
        window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        window.setGeometry(100, 100, 220, 192);
        window.create();
        surface = surfaces->surfaceFor(window, true);
        picture = QImage(220, 192, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        draw(cat, catColour);
        surface->onExposed = [this](QRect damage) { surface->present(picture, damage); };
    }

    void TearDown() override
    {
        surface.reset();
        surfaces.reset();
    }

    void draw(QRect r, QRgb colour)
    {
        QPainter painter(&picture);
        painter.fillRect(r, QColor::fromRgba(colour));
    }

    void show(std::span<const QRect> shape)
    {
        surface->aboutToShow();
        surface->setVisibleRegion(shape);
        surface->setInputRegion(shape);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Where the window is, in root coordinates, as the server has it now.
    QRect geometry() const
    {
        xcb_connection_t* c = x11->connection();
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id()), nullptr);
        const QRect r = g ? QRect(g->x, g->y, g->width, g->height) : QRect();
        std::free(g);
        return r;
    }

    // Waits for the window to be at `where`, with the event loop waiting between looks as the program's
    // does (work is left until the loop would wait).
    bool fitsAt(QRect where) const
    {
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (geometry() == where)
                loop.quit();
        });
        look.start(10);
        QTimer::singleShot(eventWait, &loop, &QEventLoop::quit);
        loop.exec();
        return geometry() == where;
    }

    // The pixel of the window at `p` (window coordinates), without alpha.
    QRgb pixel(QPoint p) const
    {
        xcb_connection_t* c = x11->connection();
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id(), std::int16_t(p.x()),
                                              std::int16_t(p.y()), 1, 1, ~0u),
                                nullptr);
        QRgb value = 0;
        if (image && xcb_get_image_data_length(image) >= 4)
            value = *reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image)) & 0xffffff;
        std::free(image);
        return value;
    }

    std::vector<QRect> shape(xcb_shape_sk_t kind) const
    {
        xcb_connection_t* c = x11->connection();
        xcb_shape_get_rectangles_reply_t* reply =
            xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, id(), kind), nullptr);
        std::vector<QRect> rects;
        if (reply) {
            const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
            for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
                rects.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
        }
        std::free(reply);
        return rects;
    }

    xcb_window_t id() const { return xcb_window_t(window.winId()); }

    std::unique_ptr<X11Connection> x11;
    std::unique_ptr<X11DesktopSurfaces> surfaces;
    QWindow window;
    std::unique_ptr<DesktopSurface> surface;
    QImage picture;
};

TEST_F(FittingWindow, CoversWhatShowsWhereverThePanelGoes)
{
    show(std::span<const QRect>(&cat, 1));
    // Once Qt has painted the shown window, it shrinks to the cat, its shapes and pixels moved with it.
    const QRect part(94, 144, 32, 48);
    ASSERT_TRUE(fitsAt(part.translated(100, 100)));
    const QPoint corner = cat.topLeft() - part.topLeft();
    const std::vector<QRect> moved{QRect(corner, cat.size())};
    EXPECT_EQ(shape(XCB_SHAPE_SK_BOUNDING), moved);
    EXPECT_EQ(shape(XCB_SHAPE_SK_INPUT), moved);
    EXPECT_EQ(pixel(corner), catColour & 0xffffff);
    EXPECT_EQ(pixel(QPoint(0, 0)), 0u);

    // The panel moves: the window keeps its part.
    surface->move(QPoint(300, 250));
    EXPECT_TRUE(fitsAt(part.translated(300, 250)));

    // A bubble shows above the cat: the window grows to it, and all of its pixels are put again, the cat's
    // at their new place. (A compositing server keeps none of a resized window's pixels; this one keeps
    // the screen's, so the cat is drawn afresh in another colour to tell.)
    draw(bubble, bubbleColour);
    draw(cat, otherCatColour);
    const std::vector<QRect> both{bubble, cat};
    surface->setVisibleRegion(both);
    surface->present(picture, bubble);
    const QRect grown(0, 80, 220, 112);
    EXPECT_TRUE(fitsAt(grown.translated(300, 250)));
    EXPECT_EQ(pixel(cat.topLeft() - grown.topLeft()), otherCatColour & 0xffffff);
    EXPECT_EQ(pixel(bubble.topLeft() - grown.topLeft()), bubbleColour & 0xffffff);
    const std::vector<QRect> movedAgain{QRect(cat.topLeft() - grown.topLeft(), cat.size())};
    EXPECT_EQ(shape(XCB_SHAPE_SK_INPUT), movedAgain);
}

TEST_F(FittingWindow, TakesThePanelsSizeForQtsPaintingAndHiding)
{
    show(std::span<const QRect>(&cat, 1));
    const QRect part = QRect(94, 144, 32, 48).translated(100, 100);
    ASSERT_TRUE(fitsAt(part));

    // Qt's backing store is the whole panel: the window is the whole panel before Qt paints, and fits
    // again after.
    surface->aboutToPaint();
    EXPECT_EQ(geometry(), QRect(100, 100, 220, 192));
    EXPECT_EQ(shape(XCB_SHAPE_SK_BOUNDING), std::vector<QRect>{cat});
    EXPECT_TRUE(fitsAt(part));
    EXPECT_EQ(pixel(cat.topLeft() - QPoint(94, 144)), catColour & 0xffffff);

    // Qt maps the window again at the size it knows.
    surface->aboutToHide();
    window.hide();
    EXPECT_EQ(geometry(), QRect(100, 100, 220, 192));
}

} // namespace
