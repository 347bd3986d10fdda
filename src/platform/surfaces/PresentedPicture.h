#pragma once

#include <QImage>
#include <QRect>

#include <functional>

// A view that keeps its whole picture itself (device pixels, QImage::Format_ARGB32_Premultiplied, every
// pixel opaque), so the window hosting it can put the parts that changed straight on screen instead of
// repainting them through Qt's backing store.
class PresentedPicture {
public:
    virtual ~PresentedPicture() = default;

    // The picture as it is on screen, the view's own top-left origin.
    virtual const QImage& picture() const = 0;

    // Installed by the hosting window while it hosts the view: `deviceRect` of picture() changed. The host
    // puts it on its window and answers true, or answers false and the view repaints it through Qt.
    std::function<bool(QRect deviceRect)> onPictureChanged;
};
