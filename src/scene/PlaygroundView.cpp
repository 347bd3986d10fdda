/*
 * Paints a widget's backdrop with the background painter of the regular pet scene.
 */
#include "PlaygroundView.h"

#include "DrawingSurface.h"
#include "PetScene.h"

#include <QPainter>

PlaygroundView::PlaygroundView(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the widget first, so each paint must cover it fully.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlaygroundView::paintEvent(QPaintEvent*)
{
    // The whole bounds, whatever part needs repainting.
    QPainter painter(this);
    painter.setClipping(false);
    DrawingSurface context(painter, height());
    PetScene::drawBackground(context, size(), false);
}
