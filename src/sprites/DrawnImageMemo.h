#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// The device pixels that drawing one image left on a clear canvas, kept so the same image drawn the same
// way again is a copy of those pixels instead of a scaled draw. An entry is found by the image's cache key
// and everything about the draw that decides its pixels (whether the image is drawn mirrored, the
// painter's whole transform, the target rect, the scaling quality and the device's size and format). Only a
// picture drawn at the same place as the one asked for before it is kept (a cat breathing is drawn a hair
// taller each frame, never the same way again); once the pixels kept pass the budget, an entry long unused
// makes room.
class DrawnImageMemo {
public:
    explicit DrawnImageMemo(std::size_t budgetBytes) : m_budget(budgetBytes) {}

    // Compared bit for bit: Qt's own comparisons of points and sizes are fuzzy.
    struct Key {
        qint64 image = 0;
        bool mirrored = false;
        std::array<double, 13> geometry{}; // the transform's nine values, then the rect's x, y, width, height
        bool smooth = false;
        QSize device;
        double ratio = 1;
        QImage::Format format = QImage::Format_Invalid;
        bool operator==(const Key&) const = default;
    };

    static Key key(const QImage& image, const QTransform& transform, const QRectF& rect, bool smooth,
                   const QImage& device, bool mirrored = false);
    // The same for what `content` names instead of an image (a group of drawing calls).
    static Key key(qint64 content, const QTransform& transform, const QRectF& rect, bool smooth,
                   const QImage& device, bool mirrored = false);

    // The kept pixels of `key`: where they go on the device and what they are. Null when none.
    const QImage* find(const Key& key, QRect& area);
    // Keeps `area` of `device` (32 bits a pixel), just drawn as `key` describes on a canvas that was clear
    // (all zero bytes) there, when the draw asked for before it (find) was at the same place. Only the
    // part the draw changed is kept, and find() answers that part.
    void keep(const Key& key, const QImage& device, QRect area);
    // Whether keep() would take the draw asked for last (find): it was drawn where the one before it was.
    bool keeps() const { return m_steady; }
    void clear();

    std::size_t entries() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }

private:
    struct Entry {
        Key key;
        QRect area;
        QImage pixels;
    };
    // Each entry's image (or content) and when it was last used, in the same order: a draw searches these
    // few cache lines, not the entries, which lie cold after the pause between two frames.
    struct Use {
        qint64 image = 0;
        std::uint64_t used = 0;
    };
    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
    std::vector<Entry> m_entries;
    std::vector<Use> m_uses;
    std::array<double, 13> m_lastGeometry{}; // of the draw asked for last
    bool m_steady = false;                   // whether it was drawn where the one before it was
};
