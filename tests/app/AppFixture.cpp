#include "AppFixture.h"

#include "BoxReveal.h"
#include "TouchBarPresenter.h"

#include <QFile>
#include <QJsonDocument>

AppFixture::AppFixture()
{
    screens.setSingleScreen(QRect(0, 0, 1280, 800));
    TFResetTouchBarPresenter();
    TouchBarSystem::setCurrent(&touchBarSystem);
}

AppFixture::~AppFixture()
{
    app.reset();
    TouchBarSystem::setCurrent(nullptr);
    TFResetTouchBarPresenter();
}

AppEnvironment AppFixture::environment()
{
    return AppEnvironment{
        .settings = settings,
        .screens = screens,
        .clock = clock,
        .systemEvents = events,
        .resources = sprites.root(),
        .diagnosticsPath = diagnosticsPath(),
        .version = QStringLiteral("1.2.3"),
        .askForNickname =
            [this](const QString& nickname, const QString& placeholder) {
                namingPrompts.emplace_back(nickname, placeholder);
                return namingAnswer;
            },
        .alert = [this](const QString& message,
                        const QString& informative) { alerts.push_back({message, informative}); },
        .terminate = [this] { ++terminations; },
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
    for (int i = 0; i < 100 && app->life().arriving(); ++i)
        clock.advance(0.05);
}

bool AppFixture::presented() const
{
    return !touchBarSystem.callsStartingWith(QStringLiteral("NSTouchBar presentSystemModal")).isEmpty();
}
