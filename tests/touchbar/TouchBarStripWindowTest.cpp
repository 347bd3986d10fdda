#include "TouchBarStripWindow.h"
#include "DesktopSurface.h"
#include "DesktopSurfaces.h"
#include "PresentedPicture.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <memory>
#include <vector>

namespace {

// Keeps what each present() put: the damage and its pixels.
struct Put {
    QRect damage;
    QImage pixels;
};

class RecordingSurface : public DesktopSurface {
public:
    explicit RecordingSurface(std::vector<Put>& puts) : m_puts(puts) {}
    void aboutToShow() override { shown = true; }
    void aboutToHide() override { shown = false; }
    void move(QPoint) override {}
    void setInputRegion(std::span<const QRect>) override {}
    void clearInputRegion() override {}
    void setVisibleRegion(std::span<const QRect>) override {}
    bool present(const QImage& picture, QRect damage) override
    {
        m_puts.push_back({damage, picture.copy(damage)});
        return true;
    }
    void raise() override {}
    bool compositorPresent() const override { return true; }
    bool shown = false;

private:
    std::vector<Put>& m_puts;
};

class RecordingSurfaces : public DesktopSurfaces {
public:
    std::unique_ptr<DesktopSurface> surfaceFor(QWindow&, bool) override
    {
        auto surface = std::make_unique<RecordingSurface>(puts);
        last = surface.get();
        return surface;
    }
    std::vector<Put> puts;
    RecordingSurface* last = nullptr;
};

// A view with its own opaque picture that counts the times Qt paints it.
class PictureView : public QWidget, public PresentedPicture {
public:
    PictureView() : m_picture(40, 20, QImage::Format_ARGB32_Premultiplied)
    {
        setFixedSize(40, 20);
        m_picture.fill(Qt::black);
    }
    const QImage& picture() const override { return m_picture; }
    // Paints `area` and hands it to the host, or repaints it through Qt.
    void change(QRect area, QColor color)
    {
        QPainter(&m_picture).fillRect(area, color);
        if (!onPictureChanged || !onPictureChanged(area))
            update(area);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).drawImage(0, 0, m_picture);
    }

private:
    QImage m_picture;
};

struct StripFixture {
    RecordingSurfaces surfaces;
    std::unique_ptr<TouchBarStripWindow> strip = std::make_unique<TouchBarStripWindow>(&surfaces);
    std::unique_ptr<QPushButton> button = std::make_unique<QPushButton>(QStringLiteral("Feed"));
    std::unique_ptr<PictureView> view = std::make_unique<PictureView>();

    StripFixture()
    {
        TouchBarStripWindow::Content content;
        content.closeBox = true;
        content.items = {button.get(), view.get()};
        strip->setContent(content);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
        QCoreApplication::processEvents();
    }
    ~StripFixture() { strip.reset(); }
};

} // namespace

// A hosted view's changed part goes straight onto the window, where the view sits, with its own pixels,
// and Qt does not repaint it.
TEST(TouchBarStripWindow, PutsAHostedViewsChangesStraightOnTheWindow)
{
    StripFixture f;
    ASSERT_TRUE(f.view->onPictureChanged);
    const int paintsBefore = f.view->paints;
    f.surfaces.puts.clear();
    const QRect area(5, 4, 10, 3);
    f.view->change(area, Qt::green);
    ASSERT_EQ(f.surfaces.puts.size(), 1u);
    const QPoint at = f.view->mapTo(f.strip.get(), QPoint(0, 0));
    EXPECT_GT(at.x(), 0);
    EXPECT_EQ(f.surfaces.puts[0].damage, area.translated(at));
    const QImage& pixels = f.surfaces.puts[0].pixels;
    ASSERT_EQ(pixels.size(), area.size());
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            EXPECT_EQ(pixels.pixelColor(x, y), QColor(Qt::green)) << x << "," << y;
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view->paints, paintsBefore);
}

// Qt's backing store is behind what was put directly: an exposure repaints through Qt, and so does a show.
TEST(TouchBarStripWindow, AnExposureRepaintsThroughQt)
{
    StripFixture f;
    f.view->change(QRect(0, 0, 40, 20), Qt::blue);
    const int paintsBefore = f.view->paints;
    ASSERT_TRUE(f.surfaces.last->onExposed);
    f.surfaces.last->onExposed(QRect(QPoint(0, 0), f.strip->size()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.view->paints > paintsBefore; }));
}

// A view that leaves the strip, or a hidden strip, is not put on the window: the view repaints through Qt.
TEST(TouchBarStripWindow, OnlyHostedViewsOfAShownStripArePut)
{
    StripFixture f;
    f.surfaces.puts.clear();
    TouchBarStripWindow::Content content;
    content.closeBox = true;
    content.items = {f.button.get()};
    f.strip->setContent(content);
    EXPECT_FALSE(f.view->onPictureChanged);

    content.items = {f.view.get()};
    f.strip->setContent(content);
    ASSERT_TRUE(f.view->onPictureChanged);
    f.strip->setContent({});
    EXPECT_FALSE(f.strip->isVisible());
    EXPECT_FALSE(f.view->onPictureChanged);
    EXPECT_TRUE(f.surfaces.puts.empty());
}
