/*
 * Paints one small prop, picked by a flag, in a fixed-size widget that lets mouse events through.
 * Screen painting and the shape scan share draw(), so the kept rectangles describe the same
 * picture the window shows. That shape exists only while tracking is on: turning tracking on or
 * switching the flag rebuilds it and then calls onDrawnShapeChanged, while turning tracking off
 * empties it without a call.
 */
#include "DesktopPropView.h"

#include "DrawingSurface.h"
#include "OpaqueRuns.h"
#include "PetScene.h"

#include <QPainter>

#include <cmath>

DesktopPropView::DesktopPropView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(viewSide, viewSide);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void DesktopPropView::setToy(bool toy)
{
    if (toy == m_toy)
        return;
    m_toy = toy;
    update();
    if (m_tracksDrawnShape)
        updateDrawnShape();
}

void DesktopPropView::draw(DrawingSurface& context) const
{
    context.clearRect(QRectF(0, 0, viewSide, viewSide));
    PetScene::drawProp(context, QPointF(viewSide / 2.0, viewSide / 2.0), propSize, m_toy);
}

void DesktopPropView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    DrawingSurface context(painter, viewSide);
    draw(context);
}

void DesktopPropView::setTracksDrawnShape(bool on)
{
    if (on == m_tracksDrawnShape)
        return;
    m_tracksDrawnShape = on;
    if (on)
        updateDrawnShape();
    else
        m_drawnShape.clear();
}

void DesktopPropView::updateDrawnShape()
{
    // The picture is tiny and changes only with the flag: draw it once more and keep its drawn rows.
    const double ratio = devicePixelRatioF();
    // The shape is in device pixels, not points: at a ratio of 1.5 the 20-point side becomes 30
    // rows of 30.
    const int side = int(std::lround(viewSide * ratio));
    QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The painter lives only in this block, so it has finished with the image before the rows
        // are scanned.
        QPainter painter(&image);
        DrawingSurface context(painter, viewSide);
        draw(context);
    }
    OpaqueRuns::Rectangles shape;
    std::vector<OpaqueRuns::Run> runs;
    for (int y = 0; y < side; ++y) {
        runs.clear();
        OpaqueRuns::scanAlpha(image, y, 0, side, 1, runs);
        shape.addRow(y, runs);
    }
    m_drawnShape = shape.rects();
    if (onDrawnShapeChanged)
        onDrawnShapeChanged();
}
