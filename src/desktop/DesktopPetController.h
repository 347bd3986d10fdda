#pragma once

#include "Companion.h"
#include "DesktopPetMetrics.h"
#include "Screens.h"
#include "SettingsKeys.h"
#include "SpriteFrame.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

class Clock;
class DesktopPetPanel;
class DesktopPetView;
class DesktopPropView;
class DesktopSurfaces;
class PetLife;
class SettingsStore;

// Places the desktop cat: which screen it lives on, at which height, and where along that screen's
// visible width its panel goes for the pet's simulated position; carries it while the user drags it;
// and keeps the placement and the cat's size in the stored settings so the cat comes back where it was
// left. Owns the cat's panel and view and the prop panel and view; the application drives it every
// frame and installs the view's callbacks.
//
// Geometry is in the design's global coordinates (points, origin at the primary screen's bottom-left,
// y up), so the formulas read like the design's; the panels are placed in Qt's through `Screens`, and
// the view's rectangles converted with `BottomLeft`. `settings`, `screens`, `clock` and `surfaces`
// must outlive the controller.
class DesktopPetController {
public:
    // Stored settings.
    static constexpr const auto& positionKey = SettingsKeys::desktopPetPosition;
    static constexpr const auto& heightKey = SettingsKeys::desktopPetY;
    static constexpr const auto& screenKey = SettingsKeys::desktopPetScreen;
    static constexpr const auto& sizeKey = SettingsKeys::desktopPetSize;
    static constexpr const auto& pinnedKey = SettingsKeys::desktopPetPinned;
    static constexpr const auto& sizeMigratedKey = SettingsKeys::compactDesktopSizeV2;

    // Reads the stored placement and size (migrating the size once), chooses the screen and builds the
    // panels, hidden.
    DesktopPetController(SettingsStore& settings, Screens& screens, Clock& clock, DesktopSurfaces& surfaces);
    ~DesktopPetController();
    DesktopPetController(const DesktopPetController&) = delete;
    DesktopPetController& operator=(const DesktopPetController&) = delete;

    void show();
    // Takes both panels off screen; a held cat is released first.
    void hide();
    // Points; clamped to DesktopPetMetrics::minimumSize...maximumSize and stored.
    void setSize(double size);
    // Stores the pet's position (as given), the height and the screen.
    void save(double position);
    // Keeps the cat on its screen if that is still attached, else moves it to the main screen.
    void screensChanged();
    // One frame: hands the view its frame, places the panel for the life's position (unless the cat is
    // carried), decides whether the panel takes the mouse (over the cat's visible pixels, or anywhere
    // during a press), and shows, moves or hides the prop panel. Does nothing while the cat's panel is
    // hidden; allocates nothing of its own.
    void update(const PetLife& life, const SpriteFrame& sprite, Companion companion, bool reduceMotion);

    // Call when a hold starts, before the first drag(to).
    void beginDrag();
    // Moves the panel under the pointer `to` (design coordinates), possibly onto another screen, and
    // returns the pet's new position for PetLife::carry.
    double drag(QPointF to);

    // The visible frame of the cat's screen, or the fallback frame without one.
    QRectF travelFrame() const;
    // Horizontal room for the panel's left edge, points, at least 1.
    double travelWidth() const;
    // Walk cycles per unit of PetLife::position.
    double gaitCycles() const;
    bool isVisible() const;
    // The stored position, clamped to the life's bounds; DesktopPetMetrics::defaultPosition when absent
    // or not a number.
    double storedPosition() const;
    bool pinned() const { return m_pinned; }
    // The cat's side, points: the one its view draws.
    double size() const;
    double baseY() const { return m_baseY; }
    QPointF dragOffset() const { return m_dragOffset; }
    const std::optional<Screen>& screen() const { return m_screen; }

    DesktopPetPanel& panel() const { return *m_panel; }
    DesktopPetView& view() const { return *m_view; }
    DesktopPetPanel& propPanel() const { return *m_propPanel; }
    DesktopPropView& propView() const { return *m_propView; }

    // The cat panel's frame, design coordinates.
    QRectF panelFrame() const;
    // The panel's x (design) for a pet position.
    double panelX(double position) const;

private:
    void constrainPlacement();
    // Clamps the size and hands it to the view, the one place the cat's size is kept.
    void resizeCat(double size);
    // The conversions between the spaces, each crossing in one place: design (the life, the pointer,
    // the frames), window (Qt's global top-left pixels, where panels are put) and view (the panel's
    // own bottom-left points, where the view draws the cat).
    void placePanel(DesktopPetPanel& panel, QPointF designCorner, double height) const;
    // Where Qt puts a window `height` high whose bottom-left corner is `designCorner`.
    QPoint designToWindowOrigin(QPointF designCorner, double height) const;
    QRectF viewToWindow(const QRectF& viewRect) const;
    // The cat's top, a height above the panel's bottom (design points).
    double catTopAbovePanelBottom() const;
    void updateAccessibleFrame();

    std::unique_ptr<DesktopPetPanel> m_panel;
    DesktopPetView* m_view;
    std::unique_ptr<DesktopPetPanel> m_propPanel;
    DesktopPropView* m_propView;
    SettingsStore& m_settings;
    std::optional<Screen> m_screen;
    double m_baseY = 0;
    // The height the user gave the cat (stored, or where a drag put it down), before any screen's bounds:
    // screens that shrink and grow again, or report a passing frame while they change, bring the cat back
    // to it instead of leaving it where the tightest frame pushed it.
    double m_chosenBaseY = 0;
    QPointF m_dragOffset;
    bool m_pinned = false;
    Screens& m_screens;
};
