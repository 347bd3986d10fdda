// The main of the tests that run on an X server of their own, started before the application object so
// that Qt connects to it.
#include "TestDisplay.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    TestDisplay display;
    if (!display.start()) {
        std::puts("Xvfb is not available: nothing to test");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
