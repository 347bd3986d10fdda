// The desktop cat's panel on a real display, for its X11 test, for looking at it and for measuring what
// a walking cat costs. A plain window ("Beneath", solid green) lies under the panel to catch the clicks
// that pass through the cat's transparent pixels.
//
//   desktop_pet_demo [--at X,Y] [--walk] [--no-pointer] [--screenshot FILE]
//
// --at: the panel's top-left corner (Qt global coordinates; default 300,300).
// --walk: the cat walks back and forth across the screen at 60 frames a second, with no beneath window.
// --no-pointer: skip the per-frame pointer poll of the click-through rule.
// --still, --in-place: for measuring, walk with one unchanging picture, or walk without moving.
// --count: every 5 seconds, what the frames cost: X events received, requests sent and main-thread
//          wake-ups, per frame.
//
// Prints one line per event on standard output:
//   "ready panel WINDOW X Y W H"  once the panel is mapped (window id, geometry)
//   "cat X Y"                     a global point on an opaque pixel of the cat
//   "transparent X Y"             a global point inside the panel where nothing is drawn
//   "beneath WINDOW"              the window under the panel
//   "compositor true|false"       at start and whenever a compositor starts or stops
//   "tap" / "stroke" / "pickup" / "release"   the view's callbacks
//   "moved X Y"                   the panel's new corner while the cat is carried
//   "beneath click X Y"           a click that reached the window beneath
//   "per frame: ..."              with --count
#include "DesktopPetPanel.h"
#include "DesktopPetView.h"
#include "DesktopSurface.h"
#include "DesktopSurfaces.h"
#include "PetScene.h"
#include "QtScreens.h"
#include "Sprite.h"
#include "SystemClock.h"
#include "X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCommandLineParser>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <optional>

#include <xcb/xcb.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A solid window that reports the clicks it gets.
class Beneath : public QWidget {
public:
    Beneath()
    {
        setWindowTitle(QStringLiteral("Beneath"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0, 160, 0));
        setPalette(p);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->globalPosition().toPoint();
        say(QStringLiteral("beneath click %1 %2").arg(at.x()).arg(at.y()));
    }
};

// Counts what reaches the main thread from the X server, and how often it wakes.
class Counter : public QAbstractNativeEventFilter {
public:
    explicit Counter(xcb_connection_t* connection) : m_connection(connection)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                         [this] { ++m_wakeups; });
        m_sequence = xcb_no_operation(m_connection).sequence;
    }
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override
    {
        ++m_events;
        return false;
    }
    void frame() { ++m_frames; }
    void report()
    {
        const unsigned sequence = xcb_no_operation(m_connection).sequence;
        const double frames = std::max(m_frames, 1);
        // The no-op requests that read the sequence are not counted.
        say(QStringLiteral("per frame: %1 X events, %2 requests, %3 wake-ups (%4 frames)")
                .arg(m_events / frames, 0, 'f', 2)
                .arg((sequence - m_sequence - 1) / frames, 0, 'f', 2)
                .arg(m_wakeups / frames, 0, 'f', 2)
                .arg(m_frames));
        m_sequence = sequence;
        m_events = m_wakeups = m_frames = 0;
    }

private:
    xcb_connection_t* m_connection;
    unsigned m_sequence = 0;
    int m_events = 0;
    int m_wakeups = 0;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption atOption(QStringLiteral("at"), QStringLiteral("Panel corner."), QStringLiteral("X,Y"),
                                QStringLiteral("300,300"));
    QCommandLineOption walkOption(QStringLiteral("walk"), QStringLiteral("Walk across the screen."));
    QCommandLineOption noPointerOption(QStringLiteral("no-pointer"), QStringLiteral("No pointer poll."));
    QCommandLineOption stillOption(QStringLiteral("still"),
                                   QStringLiteral("Walk with one unchanging picture."));
    QCommandLineOption inPlaceOption(QStringLiteral("in-place"), QStringLiteral("Walk without moving."));
    QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("Count events per frame."));
    QCommandLineOption shotOption(QStringLiteral("screenshot"), QStringLiteral("Save the view."),
                                  QStringLiteral("FILE"));
    parser.addOptions(
        {atOption, walkOption, noPointerOption, stillOption, inPlaceOption, countOption, shotOption});
    parser.addHelpOption();
    parser.process(app);

    auto sprite = Sprite::create(Companion::biscuit, QStringLiteral(TUMBLEFUR_BUNDLE_DIR));
    if (!sprite) {
        say(QStringLiteral("failed %1").arg(QString::fromStdString(sprite.error().description())));
        return 1;
    }
    const QStringList at = parser.value(atOption).split(QLatin1Char(','));
    QPoint origin(at.value(0).toInt(), at.value(1).toInt());
    const bool walk = parser.isSet(walkOption);
    const bool pollPointer = !parser.isSet(noPointerOption);
    const bool still = parser.isSet(stillOption);
    const bool inPlace = parser.isSet(inPlaceOption);

    SystemClock clock;
    const std::unique_ptr<X11Connection> x11 = X11Connection::create();
    QtScreens screens(x11.get());
    PetLife life;
    life.setWanderingEnabled(false);
    Companion companion = Companion::biscuit;

    auto* view = new DesktopPetView(clock, screens);
    const std::unique_ptr<DesktopSurfaces> surfaces = DesktopSurfaces::create(x11.get());
    DesktopPetPanel panel(view, QStringLiteral("Tumblefur cat"), true, *surfaces);

    std::optional<Beneath> beneath;
    if (!walk) {
        beneath.emplace();
        beneath->setGeometry(QRect(origin - QPoint(100, 100), panel.frameSize() + QSize(200, 200)));
        beneath->show();
    }

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double travelWidth = std::max(screen.width() - DesktopPetMetrics::panelWidth - 1.0, 1.0);
    const double cycles = travelWidth / (view->catSize() * 0.11);
    const auto frameImage = [&] { return sprite->image(life, cycles, std::nullopt); };

    if (walk) {
        life.setMood(PetLife::Mood::wandering);
        life.message = {};
        life.messageUntil = 0;
    }
    view->updateFrame(frameImage(), life, companion, false);
    panel.setFrameOrigin(origin);

    QPoint dragOffset;
    view->onTap = [] { say(QStringLiteral("tap")); };
    view->onStroke = [] { say(QStringLiteral("stroke")); };
    view->onPickUp = [&] {
        life.pickUp();
        view->updateFrame(frameImage(), life, companion, false);
        dragOffset = QCursor::pos() - panel.frameOrigin();
        say(QStringLiteral("pickup"));
        return true;
    };
    view->onDrag = [&](QPointF designPoint) {
        // The pointer is reported at the centre of its pixel; the panel goes by whole pixels.
        const QPointF native = screens.toNative(designPoint);
        const QPoint corner = QPoint(int(std::floor(native.x())), int(std::floor(native.y()))) - dragOffset;
        panel.setFrameOrigin(corner);
        say(QStringLiteral("moved %1 %2").arg(corner.x()).arg(corner.y()));
    };
    view->onRelease = [&] {
        life.putDown();
        say(QStringLiteral("release"));
    };

    std::optional<Counter> counter;
    std::optional<QTimer> reports;

    // One frame: step the life, hand the view its frame, place the panel, apply the click-through rule.
    double last = clock.now();
    double direction = 1;
    Wakeup frames = clock.every(1.0 / 60, 0, [&] {
        if (counter)
            counter->frame();
        const double now = clock.now();
        const double dt = now - last;
        last = now;
        if (walk) {
            // A steady walk from edge to edge, the life's own pace.
            life = life.posedAt(life.time() + dt, life.poseTime() + dt);
            life.position += direction * 0.08 * dt;
            if (life.position > PetLife::maxPosition || life.position < PetLife::minPosition) {
                direction = -direction;
                life.position = std::clamp(life.position, PetLife::minPosition, PetLife::maxPosition);
            }
            life.facingLeft = direction < 0;
            life.gaitPhase += 12 * 0.08 * dt;
        }
        // Otherwise the life stands still, so the points the test clicks stay on (and off) the cat.
        static const SpriteFrame first = frameImage();
        if (still)
            view->updateFrame(first, PetLife(), companion, false);
        else
            view->updateFrame(frameImage(), life, companion, false);
        if (walk && !inPlace && !life.carrying()) {
            const double x = screen.left() + (life.position - DesktopPetMetrics::minimumPosition) /
                                                 DesktopPetMetrics::positionSpan * travelWidth;
            panel.setFrameOrigin(QPoint(int(x), screen.bottom() - panel.height()));
        }
        bool onCat = false;
        if (pollPointer) {
            const QPointF local = screens.toNative(screens.pointerLocation()) - QPointF(panel.frameOrigin());
            onCat = view->containsPet(QPointF(local.x(), panel.height() - local.y()));
        }
        panel.setIgnoresMouseEvents(!(view->interacting() || onCat));
    });

    // The panel listens to the surface itself: the demo looks once a second.
    bool compositor = panel.surface().compositorPresent();
    say(QStringLiteral("compositor %1").arg(compositor ? "true" : "false"));
    QTimer compositorCheck;
    QObject::connect(&compositorCheck, &QTimer::timeout, [&] {
        if (panel.surface().compositorPresent() == compositor)
            return;
        compositor = !compositor;
        say(QStringLiteral("compositor %1").arg(compositor ? "true" : "false"));
    });
    compositorCheck.start(1000);

    panel.orderFront();
    // Installed last, its filter sees every event first.
    if (parser.isSet(countOption) && x11) {
        counter.emplace(x11->connection());
        reports.emplace();
        QObject::connect(&*reports, &QTimer::timeout, [&] { counter->report(); });
        reports->start(5000);
    }
    const QString screenshot = parser.value(shotOption);
    QTimer::singleShot(300, [&] {
        // A point on the cat: the middle of the widest run of its click shape.
        QRect widest;
        for (const QRect& r : view->hitShape()) {
            if (r.width() * r.height() > widest.width() * widest.height())
                widest = r;
        }
        const QPoint cat = panel.frameOrigin() + widest.center();
        // Somewhere in the panel's top-left area, well away from the cat, the bubble and the heart.
        const QPoint clear = panel.frameOrigin() + QPoint(6, 6);
        if (beneath)
            say(QStringLiteral("beneath %1").arg(beneath->winId()));
        say(QStringLiteral("cat %1 %2").arg(cat.x()).arg(cat.y()));
        say(QStringLiteral("transparent %1 %2").arg(clear.x()).arg(clear.y()));
        if (!screenshot.isEmpty())
            view->renderedImage().save(screenshot);
        say(QStringLiteral("ready panel %1 %2 %3 %4 %5")
                .arg(panel.winId())
                .arg(panel.frameOrigin().x())
                .arg(panel.frameOrigin().y())
                .arg(panel.width())
                .arg(panel.height()));
    });
    return app.exec();
}
