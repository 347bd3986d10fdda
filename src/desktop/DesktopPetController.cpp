#include "DesktopPetController.h"

#include "BottomLeft.h"
#include "DesktopPetPanel.h"
#include "DesktopPetView.h"
#include "DesktopPropView.h"
#include "PetLife.h"
#include "PetMotion.h"
#include "SettingsStore.h"

#include <algorithm>
#include <cmath>

namespace {

// max with `lower` first, then min with `upper`, so the upper bound wins when the two cross. NaN takes
// the lower bound rather than poisoning every later placement.
double clampLowerFirst(double value, double lower, double upper)
{
    if (std::isnan(value))
        value = lower;
    return std::min(std::max(value, lower), upper);
}

// Whole pixels for a window position. Screens are far smaller than this, so the bound only keeps a
// corrupt value from overflowing the conversion.
int wholePixels(double value)
{
    constexpr double farthest = 1 << 24; // pixels
    if (!std::isfinite(value))
        return 0;
    return int(std::floor(std::clamp(value, -farthest, farthest) + 0.5));
}

// Half-open, like the window system's own test: a point on the edge two screens share belongs to one.
bool frameContains(const QRectF& frame, QPointF p)
{
    return p.x() >= frame.left() && p.x() < frame.left() + frame.width() && p.y() >= frame.top() &&
           p.y() < frame.top() + frame.height();
}

} // namespace

using namespace DesktopPetMetrics;

DesktopPetController::DesktopPetController(SettingsStore& settings, Screens& screens, Clock& clock,
                                           DesktopSurfaces& surfaces)
    : m_settings(settings), m_screens(screens)
{
    // The first release stored 96 points (or nothing) and looked too big on the desktop; bring those
    // once to the compact size, leaving any size the user chose since alone.
    const double storedSize = m_settings.readDouble(sizeKey).value_or(0.0);
    if (!m_settings.readBool(sizeMigratedKey).value_or(false)) {
        // Unwritten, the migration simply runs again next time.
        if (storedSize == 0.0 || storedSize == formerDefaultSize)
            (void)m_settings.writeDouble(sizeKey, compactSize);
        (void)m_settings.writeBool(sizeMigratedKey, true);
    }
    m_pinned = m_settings.readBool(pinnedKey).value_or(false);
    m_baseY = m_settings.readDouble(heightKey).value_or(0.0);
    if (std::isnan(m_baseY))
        m_baseY = 0.0;
    m_chosenBaseY = m_baseY;

    // A stored value that is not a text counts as nothing stored.
    std::optional<QString> storedScreen;
    if (std::expected<QString, ReadError> text = m_settings.readText(screenKey))
        storedScreen = std::move(*text);
    for (const Screen& candidate : m_screens.screens()) {
        const bool matches =
            candidate.outputName.isEmpty() ? !storedScreen : storedScreen == candidate.outputName;
        if (matches) {
            m_screen = candidate;
            break;
        }
    }
    if (!m_screen) {
        if (const Screen* main = m_screens.mainScreen())
            m_screen = *main;
        else if (!m_screens.screens().empty())
            m_screen = m_screens.screens().front();
    }

    auto view = std::make_unique<DesktopPetView>(clock, m_screens);
    view->resize(int(panelWidth), int(panelHeight));
    m_view = view.get();
    m_panel =
        std::make_unique<DesktopPetPanel>(view.release(), QStringLiteral("Desktop cat"), true, surfaces);
    auto propView = std::make_unique<DesktopPropView>();
    propView->resize(int(propPanelSide), int(propPanelSide));
    m_propView = propView.get();
    m_propPanel = std::make_unique<DesktopPetPanel>(propView.release(), QString(), false, surfaces);

    resizeCat(m_settings.readDouble(sizeKey).value_or(0.0));
    constrainPlacement();
    // Where the first frame will put it, so showing the panel never flashes it elsewhere.
    placePanel(*m_panel, QPointF(panelX(storedPosition()), m_baseY), panelHeight);
}

DesktopPetController::~DesktopPetController() = default;

QRectF DesktopPetController::travelFrame() const
{
    return m_screen ? m_screen->visibleFrame : fallbackTravelFrame;
}

double DesktopPetController::travelWidth() const
{
    return std::max(travelFrame().width() - viewWidthOutsideTravel, 1.0);
}

double DesktopPetController::gaitCycles() const
{
    return travelWidth() / (size() * positionSpan * PetMotion::walkStride);
}

bool DesktopPetController::isVisible() const
{
    return m_panel->isShown();
}

double DesktopPetController::storedPosition() const
{
    const std::expected<double, ReadError> stored = m_settings.readDouble(positionKey);
    if (!stored || std::isnan(*stored))
        return defaultPosition;
    if (*stored < minimumPosition)
        return minimumPosition;
    if (*stored >= maximumPosition)
        return maximumPosition;
    return *stored;
}

double DesktopPetController::panelX(double position) const
{
    return travelFrame().left() + (position - minimumPosition) / positionSpan * travelWidth();
}

QRectF DesktopPetController::panelFrame() const
{
    return m_screens.fromNative(QRectF(m_panel->frameOrigin(), m_panel->frameSize()));
}

double DesktopPetController::catTopAbovePanelBottom() const
{
    // The view's origin is the panel's bottom-left corner and its y goes up, as the design's does: its
    // heights are heights above the panel's bottom in design points too.
    const QRectF cat = m_view->petRect();
    return cat.y() + cat.height();
}

void DesktopPetController::updateAccessibleFrame()
{
    m_view->setAccessibleFrame(viewToWindow(m_view->petRect()).toAlignedRect());
}

QRectF DesktopPetController::viewToWindow(const QRectF& viewRect) const
{
    // Turned top-left inside the panel, then moved to where the panel's window is.
    return BottomLeft::toTopLeft(viewRect, panelHeight).translated(QPointF(m_panel->frameOrigin()));
}

QPoint DesktopPetController::designToWindowOrigin(QPointF designCorner, double height) const
{
    // The design names a window by its bottom-left corner, Qt by its top-left: the corner `height` above.
    const QPointF topLeft = m_screens.toNative(QPointF(designCorner.x(), designCorner.y() + height));
    return QPoint(wholePixels(topLeft.x()), wholePixels(topLeft.y()));
}

void DesktopPetController::placePanel(DesktopPetPanel& panel, QPointF designCorner, double height) const
{
    panel.setFrameOrigin(designToWindowOrigin(designCorner, height));
}

void DesktopPetController::constrainPlacement()
{
    const QRectF vf = travelFrame();
    m_baseY = clampLowerFirst(m_chosenBaseY, vf.top(), vf.top() + vf.height() - catTopAbovePanelBottom());
}

void DesktopPetController::show()
{
    constrainPlacement();
    // The next frame places it horizontally; until then it keeps its x at the constrained height.
    placePanel(*m_panel, QPointF(panelFrame().x(), m_baseY), panelHeight);
    m_panel->orderFront();
}

void DesktopPetController::hide()
{
    m_view->cancelInteraction();
    m_panel->orderOut();
    m_propPanel->orderOut();
}

void DesktopPetController::resizeCat(double size)
{
    m_view->setCatSize(clampLowerFirst(size, minimumSize, maximumSize));
}

double DesktopPetController::size() const
{
    return m_view->catSize();
}

void DesktopPetController::setSize(double size)
{
    resizeCat(size);
    // Unwritten, the size still holds for this run.
    (void)m_settings.writeDouble(sizeKey, this->size());
    constrainPlacement();
}

void DesktopPetController::save(double position)
{
    // A write that cannot reach the disk still holds for this run; there is nothing better to do here.
    (void)m_settings.writeDouble(positionKey, position);
    (void)m_settings.writeDouble(heightKey, m_baseY);
    if (m_screen && !m_screen->outputName.isEmpty())
        (void)m_settings.writeText(screenKey, m_screen->outputName);
    else
        (void)m_settings.remove(screenKey);
}

void DesktopPetController::screensChanged()
{
    const Screen* attached = m_screen ? m_screens.screen(m_screen->id) : nullptr;
    if (!attached)
        attached = m_screens.mainScreen();
    if (!attached && !m_screens.screens().empty())
        attached = &m_screens.screens().front();
    // A copy, so its frames are the current ones even when only the geometry changed.
    m_screen = attached ? std::optional<Screen>(*attached) : std::nullopt;
    constrainPlacement();

    // Qt leaves a window whose monitor went at its old, now unseen position; pull the panel back at
    // once rather than at the next frame (a carried cat gets no frames until the pointer moves).
    const QRectF vf = travelFrame();
    const QRectF frame = panelFrame();
    const double x = clampLowerFirst(frame.x(), vf.left(), vf.left() + vf.width() - frame.width());
    placePanel(*m_panel, QPointF(x, m_baseY), panelHeight);
}

void DesktopPetController::update(const PetLife& life, const SpriteFrame& sprite, Companion companion,
                                  bool reduceMotion)
{
    if (!m_panel->isShown())
        return;
    m_view->updateFrame(sprite, life, companion, reduceMotion);
    if (!life.carrying())
        placePanel(*m_panel, QPointF(panelX(life.position), m_baseY), panelHeight);

    // Click-through: the panel takes the mouse where the pointer is over the cat's visible pixels, and
    // everywhere while a press is under way. While it ignores the mouse, the panel still takes clicks
    // on its view's hit shape, the very points containsPet accepts, which the X server applies between
    // frames; polling the pointer here to decide the same would cost a server round trip every frame
    // and is unreliable under XWayland, where the pointer is only known over X11 windows.
    m_panel->setIgnoresMouseEvents(!m_view->interacting());
    updateAccessibleFrame();

    const std::optional<double> prop = life.treat ? life.treat : life.toy;
    if (!prop) {
        if (m_propPanel->isShown())
            m_propPanel->orderOut();
        return;
    }
    m_propView->setToy(life.toy.has_value());
    placePanel(*m_propPanel, QPointF(panelX(*prop), m_baseY) + propOffset, propPanelSide);
    if (!m_propPanel->isShown())
        m_propPanel->orderFront();
}

void DesktopPetController::beginDrag()
{
    const QRectF frame = panelFrame();
    m_dragOffset = m_screens.pointerLocation() - QPointF(frame.x(), frame.y());
}

double DesktopPetController::drag(QPointF to)
{
    for (const Screen& candidate : m_screens.screens()) {
        if (frameContains(candidate.frame, to)) {
            m_screen = candidate;
            break;
        }
    }
    const QRectF vf = travelFrame();
    m_baseY = clampLowerFirst(to.y() - m_dragOffset.y(), vf.top(),
                              vf.top() + vf.height() - catTopAbovePanelBottom());
    m_chosenBaseY = m_baseY;
    const double x =
        clampLowerFirst(to.x() - m_dragOffset.x(), vf.left(), vf.left() + vf.width() - panelFrame().width());
    placePanel(*m_panel, QPointF(x, m_baseY), panelHeight);
    updateAccessibleFrame();

    const double u = (x - vf.left()) / travelWidth();
    if (u >= 0)
        return minimumPosition + positionSpan * std::min(u, 1.0);
    return minimumPosition;
}
