#pragma once

#include "Screens.h"

// Screens set by hand, for tests. Geometry is given as Qt would report it (top-left origin, y down),
// so the conversion to design coordinates is the real one.
class FakeScreens final : public Screens {
    Q_OBJECT
public:
    explicit FakeScreens(QObject* parent = nullptr);

    // Replaces the attached screens; emits `changed()` when anything differs.
    void setScreens(const std::vector<NativeScreen>& natives, std::size_t primary = 0);
    // One screen, the whole geometry visible.
    void setSingleScreen(const QRect& geometry, const QString& name = QStringLiteral("FAKE-1"));

    QPointF pointerLocation() const override { return pointer; }
    QPointF pointer; // design coordinates
};
