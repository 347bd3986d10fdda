// Shows the virtual Touch Bar on a real display with the pet's bar presented (the real pet view, with a
// living pet) and the launcher in the Control Strip, for the strip's X11 test and for looking at it.
//
//   touchbar_strip_demo [--screenshot FILE]
//
// Prints one line per event on standard output:
//   "scene visible true|false"           whenever the scene item's visibility changes
//   "strip items N controlstrip M"       whenever the strip changes, with what it shows
//   "compact screenshot saved"           after the "-compact" picture below
//   "ready closebox X Y"                 once the strip is on screen, with the close box centre (global)
//   "pet X Y"                            just before "ready": the pet's centre (global)
//   "pet tapped" / "pet stroked"         when the pet view reports a tap or a stroke
//   "screenshot FILE"                    after saving the screen (and FILE with "-strip" before ".png",
//                                        the strip alone at twice its size; "-compact": the same
//                                        once the bar is dismissed and only the Control Strip is left)
#include "AttachedTouchBars.h"
#include "CustomTouchBarItem.h"
#include "LivingPetView.h"
#include "Sprite.h"
#include "SystemClock.h"
#include "TouchBar.h"
#include "TouchBarDelegate.h"
#include "TouchBarPresenter.h"
#include "VirtualTouchBar.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <map>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A pet that lives in the strip's scene: stepped 60 times a second, tapped and stroked through the view.
class LivingScene {
public:
    SystemClock clock;
    LivingPetView view{clock};

    explicit LivingScene(Sprite sprite) : m_sprite(std::move(sprite))
    {
        view.setCompact(true);
        view.setFixedSize(view.sizeHint());
        m_life.setWanderingEnabled(false); // stays where the test clicks it
        view.onTapPet = [this] {
            m_life.tap(double(m_clock.elapsed()) / 1000);
            say(QStringLiteral("pet tapped"));
            show();
        };
        view.onStrokePet = [this] {
            m_life.pet();
            say(QStringLiteral("pet stroked"));
            show();
        };
        view.onDropTreat = [this](double x) {
            m_life.feed(x);
            show();
        };
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = double(m_clock.elapsed()) / 1000;
            m_life.step(now - m_last, false);
            m_last = now;
            show();
        });
        m_timer.start(16);
        show();
    }

private:
    void show()
    {
        view.updateFrame(m_sprite.frame(m_life, view.gaitCyclesPerUnit(), view.gaitClock), m_life,
                         Companion::biscuit, false);
    }

    Sprite m_sprite;
    PetLife m_life;
    QElapsedTimer m_clock;
    QTimer m_timer;
    double m_last = 0;
};

class PetBarDelegate : public TouchBarDelegate {
public:
    explicit PetBarDelegate(Sprite sprite) : scene(std::move(sprite)) {}
    LivingScene scene;

    std::unique_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar&, const QString& identifier) override
    {
        static const std::map<QString, QString> titles = {
            {QStringLiteral("local.tumblefur.next"), QStringLiteral("📦")},
            {QStringLiteral("local.tumblefur.play"), QStringLiteral("Play")},
            {QStringLiteral("local.tumblefur.feed"), QStringLiteral("Treat")},
            {QStringLiteral("local.tumblefur.sleep"), QStringLiteral("Sleep")}};
        auto item = std::make_unique<CustomTouchBarItem>(identifier);
        if (identifier == QLatin1String("local.tumblefur.scene")) {
            item->setView(&scene.view);
            item->setVisibilityPriority(CustomTouchBarItem::priorityHigh);
        } else if (auto title = titles.find(identifier); title != titles.end()) {
            item->setView(std::make_unique<QPushButton>(title->second));
        } else {
            return nullptr;
        }
        return item;
    }
};

// "shot.png" with suffix "-strip" is "shot-strip.png".
QString variant(const QString& path, const QString& suffix)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path + suffix : path.left(dot) + suffix + path.mid(dot);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the screen to <file>."), QStringLiteral("file"));
    parser.addOption(screenshotOption);
    parser.process(application);

    AttachedTouchBars attachedTouchBars;
    VirtualTouchBar virtualTouchBar(attachedTouchBars);
    TouchBarPresenter presenter(virtualTouchBar);

    auto sprite = Sprite::create(Companion::biscuit, QStringLiteral(TUMBLEFUR_BUNDLE_DIR));
    if (!sprite) {
        say(QStringLiteral("failed %1").arg(QString::fromStdString(sprite.error().description())));
        return 1;
    }
    PetBarDelegate delegate(std::move(*sprite));
    TouchBar bar;
    bar.setDelegate(&delegate);
    bar.setDefaultItemIdentifiers(
        {QStringLiteral("local.tumblefur.next"), QStringLiteral("local.tumblefur.scene"),
         QStringLiteral("local.tumblefur.play"), QStringLiteral("local.tumblefur.feed"),
         QStringLiteral("local.tumblefur.sleep")});
    bar.setPrincipalItemIdentifier(QStringLiteral("local.tumblefur.scene"));
    CustomTouchBarItem* sceneItem = bar.itemForIdentifier(QStringLiteral("local.tumblefur.scene"));
    QObject::connect(sceneItem, &CustomTouchBarItem::visibilityChanged, [](bool visible) {
        say(QStringLiteral("scene visible %1").arg(visible ? "true" : "false"));
    });

    bool presented = false;
    bool reported = false;
    const QString screenshotPath = parser.value(screenshotOption);
    // Saves the whole screen (when asked) and the strip alone at twice its size beside it.
    auto saveScreenshot = [&virtualTouchBar, screenshotPath](const QString& stripSuffix, bool whole) {
        if (screenshotPath.isEmpty())
            return;
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        if (whole)
            screen.save(screenshotPath);
        const QRect around = virtualTouchBar.window()->frameGeometry().adjusted(-12, -12, 12, 12);
        screen.copy(around)
            .scaled(around.size() * 2, Qt::KeepAspectRatio, Qt::FastTransformation)
            .save(variant(screenshotPath, stripSuffix));
    };

    QObject::connect(&virtualTouchBar, &VirtualTouchBar::changed, [&] {
        const TouchBarStripWindow::Content& content = virtualTouchBar.window()->content();
        say(QStringLiteral("strip items %1 controlstrip %2")
                .arg(content.items.size())
                .arg(content.controlStrip.size()));
        if (reported && content.items.isEmpty() && !content.controlStrip.isEmpty())
            QTimer::singleShot(200, [&] {
                saveScreenshot(QStringLiteral("-compact"), false);
                say(QStringLiteral("compact screenshot saved"));
            });
    });

    QPushButton launcher(QStringLiteral("🐾 Biscuit"));
    launcher.setToolTip(QStringLiteral("Choose another cat"));

    // A plain desktop behind everything, so the strip's outline shows in the screenshot.
    QWidget desktop(nullptr,
                    Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus);
    desktop.setAttribute(Qt::WA_ShowWithoutActivating);
    desktop.setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b7a99, "
                       "stop:1 #9fb4c7);"));
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();

    // One of our windows must be active for the close box to show.
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Tumblefur"));
    auto* layout = new QVBoxLayout(&settings);
    layout->addWidget(new QLabel(QStringLiteral("Tumblefur settings stand-in")));
    settings.resize(320, 120);
    settings.move(40, 40);
    settings.show();
    settings.activateWindow();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!presented && virtualTouchBar.isOurWindowActive()) {
            presented = true;
            if (!presenter.install(launcher) || !presenter.show(bar))
                say(QStringLiteral("failed %1").arg(presenter.status().value_or(QString())));
        }
        TouchBarStripWindow* strip = virtualTouchBar.window();
        QAbstractButton* closeBox = strip->closeBox();
        if (reported || !presented || !closeBox->isVisible() || !strip->windowHandle() ||
            !strip->windowHandle()->isExposed())
            return;
        reported = true;
        // A moment more so the strip has painted before the screen is read.
        QTimer::singleShot(200, [&, closeBox] {
            if (!screenshotPath.isEmpty()) {
                saveScreenshot(QStringLiteral("-strip"), true);
                say(QStringLiteral("screenshot %1").arg(screenshotPath));
            }
            LivingPetView& pet = delegate.scene.view;
            const QPointF petCentre = pet.petRect().center();
            const QPoint petAt =
                pet.mapToGlobal(QPoint(int(petCentre.x()), int(pet.height() - petCentre.y())));
            say(QStringLiteral("pet %1 %2").arg(petAt.x()).arg(petAt.y()));
            const QPoint centre = closeBox->mapToGlobal(closeBox->rect().center());
            say(QStringLiteral("ready closebox %1 %2").arg(centre.x()).arg(centre.y()));
        });
    });
    poll.start(50);

    return application.exec();
}
