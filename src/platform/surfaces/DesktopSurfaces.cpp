/*
 * Chooses the window-system backend once, from whether an X11 connection was handed in.
 */
#include "DesktopSurfaces.h"

#include "QtDesktopSurface.h"
#include "X11DesktopSurfaces.h"

std::unique_ptr<DesktopSurfaces> DesktopSurfaces::create(X11Connection* x11)
{
    if (x11)
        return std::make_unique<X11DesktopSurfaces>(*x11);
    return std::make_unique<QtDesktopSurfaces>();
}
