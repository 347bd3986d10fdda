/*
 * Turns a live settings window and the desktop cat's metrics into plain text rows. The control
 * list fixes both the names and the order of the first rows, and the text builder walks it,
 * flipping each rectangle from Qt's top-left origin to a bottom-left one. Rows for the cat's
 * panel, feet and place bounds follow.
 */
#include "WholeProgramLayout.h"

#include "BottomLeft.h"
#include "DesktopPetMetrics.h"
#include "SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextStream>

namespace WholeProgramLayout {

namespace {

// The shortest text that reads back as the same double.
QString exact(double value)
{
    // Streaming the double directly would round it to QTextStream's default six significant
    // digits.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

std::vector<Control> settingsControls(const SettingsWindow& window)
{
    // The pointers are borrowed, so the list must not outlive the window.
    return {
        {QStringLiteral("content"), &window},
        {QStringLiteral("petPicker"), window.petPicker()},
        {QStringLiteral("renameButton"), window.renameButton()},
        {QStringLiteral("locationPicker"), window.locationPicker()},
        {QStringLiteral("sizePicker"), window.sizePicker()},
        {QStringLiteral("remindersButton"), window.remindersButton()},
        {QStringLiteral("economyButton"), window.economyButton()},
        {QStringLiteral("visibilityButton"), window.visibilityButton()},
        {QStringLiteral("quitButton"), window.quitButton()},
        {QStringLiteral("subtitle"), window.subtitle()},
    };
}

QString text(const SettingsWindow& window)
{
    QString result;
    QTextStream out(&result);
    const int contentHeight = window.height();
    for (const Control& control : settingsControls(window)) {
        // The window itself is the content, at its own origin.
        const QRect rect =
            control.widget == &window ? QRect(QPoint(), window.size()) : control.widget->geometry();
        // In a content 400 high, a control 30 high at top 10 gets y 360.
        const QRect frame = BottomLeft::fromTopLeft(QRectF(rect), contentHeight).toRect();
        out << "control " << control.name << ' ' << frame.x() << ' ' << frame.y() << ' ' << frame.width()
            << ' ' << frame.height() << '\n';
    }
    out << "cat-panel " << DesktopPetMetrics::panelWidth << ' ' << DesktopPetMetrics::panelHeight << '\n';
    out << "cat-feet " << exact(DesktopPetMetrics::groundLift) << '\n';
    out << "place " << exact(DesktopPetMetrics::minimumPosition) << ' '
        << exact(DesktopPetMetrics::maximumPosition) << '\n';
    return result;
}

} // namespace WholeProgramLayout
