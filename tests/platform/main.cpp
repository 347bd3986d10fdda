#include "SingleInstance.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A launch of its own for the simultaneous-launch test: claims the folder given after the flag, prints its
// claim, and while it is the primary prints "reopen" for each request until standard input closes.
int claimAsLaunch(int argc, char** argv, const char* directory)
{
    QCoreApplication application(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(directory));
    const SingleInstance::Claim claim = instance.claim();
    const char* name = claim == SingleInstance::Claim::primary      ? "primary"
                       : claim == SingleInstance::Claim::handedOver ? "handedOver"
                                                                    : "unavailable";
    std::printf("%s\n", name);
    std::fflush(stdout);
    if (claim != SingleInstance::Claim::primary)
        return 0;
    instance.onReopen = [] {
        std::printf("reopen\n");
        std::fflush(stdout);
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            application.quit();
    });
    return application.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--claim-as-launch") == 0)
        return claimAsLaunch(argc, argv, argv[2]);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
