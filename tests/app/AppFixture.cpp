/*
 * Builds an AppDelegate on top of the fixture's fakes and tears it down again. A test prepares the
 * fakes, calls make or launch, then moves the clock by hand to let delayed work happen. Results
 * are read back from the controller, the recorded system calls or the JSON report on disk. The
 * scene helpers need a live controller, because they work on its scene view and item.
 */
#include "AppFixture.h"

#include "BoxReveal.h"
#include "CustomTouchBarItem.h"
#include "LivingPetView.h"

#include <QFile>
#include <QJsonDocument>

AppFixture::AppFixture()
{
    screens.setSingleScreen(QRect(0, 0, 1280, 800));
}

AppFixture::~AppFixture()
{
    if (app)
        hideScene();
    // Destroys the controller while the fakes and the temporary folder still exist; hideScene
    // needs it alive, so it runs first.
    app.reset();
}

AppEnvironment AppFixture::environment()
{
    return AppEnvironment{
        .settings = settings,
        .screens = screens,
        .clock = clock,
        .systemEvents = events,
        .surfaces = surfaces,
        .touchBarSystem = touchBarSystem,
        .attachedTouchBars = attachedTouchBars,
        .resources = sprites.root(),
        .diagnosticsPath = diagnosticsPath(),
        .version = QStringLiteral("1.2.3"),
        .askForNickname =
            [this](const QString& nickname, const QString& placeholder) {
                namingPrompts.emplace_back(nickname, placeholder);
                return namingAnswer;
            },
        .terminate = [this] { ++terminations; },
        .missingExtension = [this] { return missingExtension; },
    };
}

AppDelegate& AppFixture::make()
{
    app = std::make_unique<AppDelegate>(environment());
    return *app;
}

AppDelegate& AppFixture::launch()
{
    make();
    EXPECT_TRUE(app->applicationDidFinishLaunching());
    return *app;
}

bool AppFixture::diagnosticsWritten() const
{
    return QFile::exists(diagnosticsPath());
}

QJsonObject AppFixture::diagnostics() const
{
    QFile file(diagnosticsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void AppFixture::forgetDiagnostics() const
{
    QFile::remove(diagnosticsPath());
}

void AppFixture::finishArrival()
{
    const auto arriving = [this] {
        return (app->touchBarPet().touchBarSceneIsOnscreen() && app->life().arriving()) ||
               app->desktopLife().arriving();
    };
    // A Touch Bar pet that is off screen is not waited for. The loop ends after 100 steps of 0.05
    // s, 5 s in all, so a pet stuck arriving cannot hang the test.
    for (int i = 0; i < 100 && arriving(); ++i)
        clock.advance(0.05);
}

void AppFixture::showScene()
{
    m_strip = std::make_unique<QWidget>();
    m_strip->resize(400, 30);
    app->touchBarPet().touchPreview().setParent(m_strip.get());
    app->touchBarPet().touchPreview().setGeometry(10, 0, 260, 30);
    app->touchBarPet().sceneItem()->setVisible(true);
}

void AppFixture::hideScene()
{
    if (!m_strip)
        return;
    if (app->touchBarPet().sceneItem())
        app->touchBarPet().sceneItem()->setVisible(false);
    // Deleting the strip would delete its child widgets too, so the view is detached first.
    app->touchBarPet().touchPreview().setParent(nullptr);
    m_strip.reset();
}

bool AppFixture::presented() const
{
    return !touchBarSystem.callsStartingWith(QStringLiteral("NSTouchBar presentSystemModal")).isEmpty();
}
