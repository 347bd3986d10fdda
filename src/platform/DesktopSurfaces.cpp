/*
 * Chooses the X11 surfaces when they can be created, otherwise the plain Qt ones.
 */
#include "DesktopSurfaces.h"

#include "QtDesktopSurface.h"
#include "X11DesktopSurfaces.h"

std::unique_ptr<DesktopSurfaces> DesktopSurfaces::create()
{
    if (std::unique_ptr<X11DesktopSurfaces> x11 = X11DesktopSurfaces::create())
        return x11;
    return std::make_unique<QtDesktopSurfaces>();
}
