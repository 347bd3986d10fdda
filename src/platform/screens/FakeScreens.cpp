/*
 * Passes hand-made screens through Screens::publish(), so conversion and change detection run as
 * they do for real ones.
 */
#include "FakeScreens.h"

FakeScreens::FakeScreens(QObject* parent) : Screens(parent) {}

void FakeScreens::setScreens(const std::vector<NativeScreen>& natives, std::size_t primary)
{
    publish(natives, primary);
}

void FakeScreens::setSingleScreen(const QRect& geometry, const QString& name)
{
    // The id is 1 each time, so a new geometry looks like the same screen resized.
    publish({NativeScreen{1, name, geometry, geometry}}, 0);
}
