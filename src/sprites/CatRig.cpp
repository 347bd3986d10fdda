/*
 * Turns one still picture of a cat into animation frames by moving its legs and resampling the
 * lowest rows. create() packs the picture into `pixels` and sums its filled pixels; skin() then
 * turns a gait phase or play progress into leg offsets and a body compression, and drawFrame()
 * maps each output pixel back through that skin to a source point. The sequence builders run
 * drawFrame() on several threads at once, which works because it only reads the rig and writes to
 * the image it is given.
 */
#include "CatRig.h"

#include "PetMotion.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

namespace {

constexpr int side = CatRig::side;
constexpr int bytesPerRow = side * 4;
constexpr int firstBentRow = side - CatRig::bentRows; // memory row 66
constexpr double maxIndex = side - 1;

// std::lround for the bilinear blends here, without a library call: for v >= 0 the difference v - r is
// exact, so this rounds halves away from zero exactly as lround does.
long roundBlend(double v)
{
    // Written as a negation so that NaN also goes to std::lround instead of the cast below.
    if (!(v >= 0))
        return std::lround(v);
    const long r = long(v);
    return v - double(r) >= 0.5 ? r + 1 : r;
}

double sineSquared(double x)
{
    const double s = std::sin(x);
    return s * s;
}

// Renders the frames for `count` parameters in parallel; each frame is independent, so the result is
// the same whatever the number of workers. The images are allocated here, on the caller's thread, so the
// workers' own heaps stay empty.
template <typename Render> std::expected<SpriteSequence, Failure> renderSequence(int count, Render render)
{
    std::vector<QImage> images;
    images.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        images.emplace_back(side, side, QImage::Format_RGBA8888_Premultiplied);
        if (images.back().isNull())
            return std::unexpected(CatRig::invalid("Skin canvas"));
        images.back().bits(); // detached here, not in a worker
    }
    // One slot per frame: workers write to different elements, so no lock is needed.
    std::vector<std::expected<void, Failure>> results(static_cast<std::size_t>(count));
    // hardware_concurrency() may return 0 when the count is unknown; the lower bound keeps at
    // least the calling thread at work.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    const auto work = [&](unsigned worker) {
        // Frames are dealt out in turn: with 4 workers, worker 1 renders 1, 5, 9 and so on up to
        // 61 of 64.
        for (int k = int(worker); k < count; k += int(workers))
            results[std::size_t(k)] = render(k, images[std::size_t(k)]);
    };
    std::vector<std::jthread> threads;
    for (unsigned worker = 1; worker < workers; ++worker)
        threads.emplace_back(work, worker);
    work(0);
    threads.clear(); // joins

    // Read in frame order, so when several frames fail the lowest index is reported, whatever the
    // thread timing.
    for (auto& result : results) {
        if (!result)
            return std::unexpected(result.error());
    }
    SpriteSequence sequence;
    sequence.frames = std::move(images);
    sequence.durations.assign(std::size_t(count), 1.0 / count);
    return sequence;
}

} // namespace

// Counts of non-transparent source pixels, summed over rectangles in O(1). Picture coordinates:
// x right, y up from the bottom row.
class CatRig::Coverage {
public:
    explicit Coverage(const std::vector<unsigned char>& pixels) : m_pixels(pixels)
    {
        for (int y = 0; y < side; ++y) {
            const unsigned char* line = pixels.data() + (side - 1 - y) * bytesPerRow;
            for (int x = 0; x < side; ++x) {
                const bool filled = line[x * 4] | line[x * 4 + 1] | line[x * 4 + 2] | line[x * 4 + 3];
                // Entry [y + 1][x + 1] counts the filled pixels in columns 0..x and rows 0..y. The
                // corner at [y][x] lies in both neighbouring sums and is subtracted once. Row and
                // column 0 stay zero, which spares the edges a special case.
                m_sums[y + 1][x + 1] = int(filled) + m_sums[y][x + 1] + m_sums[y + 1][x] - m_sums[y][x];
            }
        }
    }

    // Compares the full pixel contents, since `pixels` is public and can change after the sums
    // were made.
    bool describes(const std::vector<unsigned char>& pixels) const { return pixels == m_pixels; }

    // Whether any pixel in columns x0..x1 and rows y0..y1 (inclusive, clamped) is not transparent.
    bool any(int x0, int x1, int y0, int y1) const
    {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, side - 1);
        y1 = std::min(y1, side - 1);
        if (x0 > x1 || y0 > y1)
            return false;
        return m_sums[y1 + 1][x1 + 1] - m_sums[y0][x1 + 1] - m_sums[y1 + 1][x0] + m_sums[y0][x0] > 0;
    }

private:
    std::vector<unsigned char> m_pixels; // what the sums were made from
    std::array<std::array<int, side + 1>, side + 1> m_sums{};
};

Failure CatRig::invalid(std::string message)
{
    return Failure::gait(std::move(message));
}

std::array<double, 4> CatRig::anchors(Companion companion)
{
    switch (companion.value()) {
    case Companion::biscuit:
        return {20.5, 36, 54, 66};
    case Companion::sunny:
        return {20, 36, 54, 66};
    case Companion::snow:
        return {19.5, 35, 53, 65};
    case Companion::midnight:
        return {20, 35.5, 54, 65};
    case Companion::mist:
        return {20, 35.5, 54, 65.5};
    case Companion::tuxedo:
        return {20, 34.5, 53, 65};
    case Companion::dumpling:
        return {19, 32, 50, 63};
    }
    return {20, 36, 54, 66};
}

std::expected<CatRig, Failure> CatRig::create(const QImage& original, Companion companion)
{
    if (original.width() != side || original.height() != side)
        return std::unexpected(invalid("Original cat canvas"));
    QImage canvas(side, side, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return std::unexpected(invalid("Original cat canvas"));
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the canvas is read. Drawing also converts
        // whatever format the picture has to premultiplied RGBA.
        QPainter painter(&canvas);
        painter.drawImage(QRect(0, 0, side, side), original);
    }

    CatRig rig;
    rig.pixels.resize(std::size_t(bytesPerRow) * side);
    // Copied row by row so that `pixels` is tightly packed, independent of the image's own line
    // stride.
    for (int row = 0; row < side; ++row)
        std::memcpy(rig.pixels.data() + row * bytesPerRow, canvas.constScanLine(row), bytesPerRow);
    rig.centers = anchors(companion);
    rig.coverage = std::make_shared<const Coverage>(rig.pixels);
    return rig;
}

CatSkin CatRig::skin(double phase, CatGait::Kind kind, std::optional<double> play) const
{
    CatSkin skin;
    skin.centers = centers;
    for (std::size_t i = 0; i < limbs.size(); ++i) {
        const int p = limbs[i];
        if (!play) {
            // Only the distance from the paw's home is kept, so the gait's homes need not match
            // this cat's anchors. Walking at phase 0, paw 0 is 0.66 * 12 / 2 = 3.96 px ahead of
            // home and on the ground, giving {3.96, 0}.
            const CatGait::Paw q = CatGait::paw(p, phase, kind);
            skin.offsets[i] = {q.x - CatGait::homes[p], q.y - CatGait::ground};
            continue;
        }
        const double s = *play;
        // Legs spread while crouching, then front paw 3 lifts and swipes at the end.
        double dx = 0;
        // Zero at both ends of the window, so the legs don't jump; the peak of 3 px comes at s =
        // 0.56.
        if (s > 0.42 && s < 0.7)
            dx = 3 * sineSquared(std::numbers::pi * (s - 0.42) / 0.28);
        // Even paws are the rear pair: they slide left while the front pair slides right.
        if (p % 2 == 0)
            dx = -dx;
        double dy = 0;
        // The lift starts at s = 0.75, peaks at 7 px at 0.875 and ends at 1. Testing s < 1 makes
        // the last frame exactly 0, which the sine of a rounded pi would miss.
        if (p == 3 && s < 1)
            dy = 7 * sineSquared(std::numbers::pi * std::clamp(4 * (s - 0.75), 0.0, 1.0));
        skin.offsets[i] = {dx, dy};
    }
    if (play) {
        const double s = *play;
        // The first factor builds the crouch up to s = 0.35, the second releases it between 0.42
        // and 0.6. Both arguments leave 0..1 during the gesture, so this depends on how smooth()
        // treats such values.
        skin.compression = -1.5 * PetMotion::smooth(s / 0.35) * (1 - PetMotion::smooth((s - 0.42) / 0.18));
    }
    return skin;
}

std::expected<QImage, Failure> CatRig::frame(double phase, CatGait::Kind kind,
                                             std::optional<double> play) const
{
    QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return std::unexpected(invalid("Skin canvas"));
    if (auto drawn = drawFrame(image, phase, kind, play); !drawn)
        return std::unexpected(drawn.error());
    return image;
}

std::expected<void, Failure> CatRig::drawFrame(QImage& image, double phase, CatGait::Kind kind,
                                               std::optional<double> play) const
{
    if (image.width() != side || image.height() != side ||
        image.format() != QImage::Format_RGBA8888_Premultiplied ||
        pixels.size() != std::size_t(bytesPerRow) * side)
        return std::unexpected(invalid("Skin canvas"));
    uchar* out = image.bits();
    if (!out)
        return std::unexpected(invalid("Skin canvas"));

    const CatSkin deformation = skin(phase, kind, play);
    // The body above the leg band is untouched.
    for (int row = 0; row < firstBentRow; ++row)
        std::memcpy(image.scanLine(row), pixels.data() + row * bytesPerRow, bytesPerRow);

    // A pixel can only sample the source within the largest displacement of its position. Where that
    // whole window is empty the result is transparent whatever the solve gives, so skip the solve.
    double reachX = 0;
    // Compression and leg lift can add up vertically, so their largest magnitudes are summed
    // rather than compared.
    double reachY = std::abs(deformation.compression);
    double largestDy = 0;
    for (const auto& [dx, dy] : deformation.offsets) {
        reachX = std::max(reachX, std::abs(dx));
        largestDy = std::max(largestDy, std::abs(dy));
    }
    reachY += largestDy;
    std::optional<Coverage> ownCoverage;
    // Outdated sums could mark a filled window as empty and erase part of the cat. The replacement
    // stays local because this const method may be running on several threads.
    if (!this->coverage || !this->coverage->describes(pixels))
        ownCoverage.emplace(pixels);
    const Coverage& coverage = ownCoverage ? *ownCoverage : *this->coverage;

    const auto source = [&](int x, int y) { return pixels.data() + (side - 1 - y) * bytesPerRow + x * 4; };
    for (int row = firstBentRow; row < side; ++row) {
        uchar* line = image.scanLine(row);
        // Memory rows run downwards, the skin's y upwards: row 66 is y = 29 and row 95 is y = 0.
        const double y = maxIndex - row;
        const CatSkin::Row start = deformation.row(y);
        for (int x = 0; x < side; ++x) {
            uchar* pixel = line + x * 4;
            // The extra margin covers the right and upper neighbours that blending reads. With a
            // reach of 3.96 at x = 50, columns 45 to 55 are tested, while sampling needs at most
            // 46 to 54.
            if (!coverage.any(int(std::floor(x - reachX)) - 1, int(std::floor(x + reachX)) + 2,
                              int(std::floor(y - reachY)) - 1, int(std::floor(y + reachY)) + 2)) {
                std::memset(pixel, 0, 4);
                continue;
            }
            // Going from output to source gives every pixel exactly one value, so stretched areas
            // get no holes.
            const CatSkin::Point s = deformation.inverse({double(x), y}, start);
            // The negated test also rejects NaN, which must not reach the integer conversions
            // below.
            if (!(s.x >= 0 && s.x <= maxIndex && s.y >= 0 && s.y <= maxIndex)) {
                std::memset(pixel, 0, 4);
                continue;
            }
            const int x0 = int(std::floor(s.x));
            const int y0 = int(std::floor(s.y));
            // At s.x = 95 the neighbour would be column 96, outside the picture; it is clamped,
            // and its weight fx is 0 there anyway.
            const int x1 = std::min(x0 + 1, side - 1);
            const int y1 = std::min(y0 + 1, side - 1);
            const double fx = s.x - x0;
            const double fy = s.y - y0;
            const uchar* p00 = source(x0, y0);
            const uchar* p10 = source(x1, y0);
            const uchar* p01 = source(x0, y1);
            const uchar* p11 = source(x1, y1);
            for (int c = 0; c < 4; ++c) {
                // Bilinear blend, first along x, then along y. With fx = 0.25, fy = 0, p00 = 200
                // and p10 = 100 the result is 175. Premultiplied channels can be blended alike
                // without colour bleeding in from transparent pixels.
                const double value =
                    (p11[c] * fx + p01[c] * (1 - fx)) * fy + (p10[c] * fx + p00[c] * (1 - fx)) * (1 - fy);
                pixel[c] = uchar(std::clamp<long>(roundBlend(value), 0, 255));
            }
        }
    }
    return {};
}

std::expected<SpriteSequence, Failure> CatRig::frames(CatGait::Kind kind) const
{
    return renderSequence(framesPerCycle, [&](int k, QImage& image) {
        // The last phase is 63/64, not 1, because phase 1 equals phase 0 and would show the same
        // pose twice when looped.
        return drawFrame(image, double(k) / framesPerCycle, kind);
    });
}

std::expected<SpriteSequence, Failure> CatRig::playFrames() const
{
    return renderSequence(framesPerCycle, [&](int k, QImage& image) {
        // With a play value present, skin() ignores the phase and gait passed here. Dividing by 63
        // makes the last frame reach exactly 1.
        return drawFrame(image, 0, CatGait::Kind::walk, double(k) / (framesPerCycle - 1));
    });
}
