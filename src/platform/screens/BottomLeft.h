#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

// The one conversion between the design's coordinates (origin at a container's bottom-left corner, y
// up) and Qt's and X11's (origin at its top-left, y down), for frames inside a container of the given
// height: a view in its window, a control in its panel, a screen in the global space. x and sizes stay;
// a rectangle's bottom edge in one system is its top edge in the other.
namespace BottomLeft {

constexpr QPointF toTopLeft(QPointF point, double containerHeight)
{
    return {point.x(), containerHeight - point.y()};
}

constexpr QPointF fromTopLeft(QPointF point, double containerHeight)
{
    return {point.x(), containerHeight - point.y()};
}

constexpr QRectF toTopLeft(const QRectF& frame, double containerHeight)
{
    return {frame.x(), containerHeight - frame.y() - frame.height(), frame.width(), frame.height()};
}

constexpr QRectF fromTopLeft(const QRectF& rect, double containerHeight)
{
    return {rect.x(), containerHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

// Whole-pixel frames, such as a layout's.
constexpr QRect toTopLeft(const QRect& frame, int containerHeight)
{
    return {frame.x(), containerHeight - frame.y() - frame.height(), frame.width(), frame.height()};
}

} // namespace BottomLeft
