/*
 * Builds one PNG that shows several cats in a fixed list of moments, each moment as the compact
 * view above the regular one. writeSceneSheet walks the cats, loads a sprite for each, and for
 * each moment has posed make a fresh life, which render then paints at both sizes. Nothing drawn
 * for one moment carries over to the next. A sprite that fails to load ends the run before
 * anything is saved.
 */
#include "SceneSheet.h"

#include "DrawingSurface.h"
#include "PetScene.h"
#include "Sprite.h"

#include <QPainter>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Mood = PetLife::Mood;

struct Moment {
    const char* label;
    std::function<void(PetLife&)> pose;
};

// Starts from a new life every time, so the moments don't depend on their order. messageUntil is
// cleared before the moment runs, so whatever the moment itself sets there is kept.
PetLife posed(const Moment& moment)
{
    PetLife life = PetLife().posedAt(40, 0);
    life.messageUntil = 0;
    moment.pose(life);
    return life;
}

// Most moments are a mood some way into its pose.
std::function<void(PetLife&)> inMood(Mood mood, double poseTime)
{
    // Mood and time are captured by value, because the function runs after inMood has returned.
    return [mood, poseTime](PetLife& l) {
        l.setMood(mood);
        l = l.posedAt(l.time(), poseTime);
    };
}

const std::vector<Moment> moments = {
    {"idle", inMood(Mood::idle, 0.4)},
    {"walking",
     [](PetLife& l) {
         l.setMood(Mood::wandering);
         l.position = 0.35;
         l.gaitPhase = 3.1;
     }},
    {"eating", inMood(Mood::eating, 0.3)},
    {"sleeping", inMood(Mood::sleeping, 1.2)},
    {"petted", inMood(Mood::petted, 0.5)},
    {"happy", inMood(Mood::happy, 0.4)},
    {"charging", inMood(Mood::attacking, 0.7)},
    {"puff", inMood(Mood::attacking, 1.3)},
    {"arriving", inMood(Mood::arriving, 0.8)},
    {"calming",
     [](PetLife& l) {
         l.calm();
         l = l.posedAt(l.time() + 6, 6);
     }},
    {"treat", [](PetLife& l) { l.feed(0.7); }},
    {"carried",
     [](PetLife& l) {
         l.pickUp();
         l = l.posedAt(l.time(), 0.3);
     }},
};

const Companion cats[] = {Companion::biscuit, Companion::midnight, Companion::snow, Companion::tuxedo,
                          Companion::dumpling};

// One scene at a view's intrinsic size, as a fresh view would show it: no cross-fade, and a walking
// pet a third of the way into its stride.
QImage render(bool compact, const Sprite& sprite, const PetLife& life, Companion companion)
{
    const PetSceneOptions options{.compact = compact, .reduceMotion = false};
    const QSize size = PetSceneLayout::metrics(compact).size;
    GaitClock gait;
    gait.phase = 0.3;
    const double cycles = PetScene::gaitCyclesPerUnit(size.width(), size.height(), compact);
    const PetSceneModel model{sprite.frame(life, cycles, gait), life, companion, std::nullopt};
    auto surface = DrawingSurface::create(size.width(), size.height());
    PetScene::drawScene(*surface, model, PetSceneLayout::of(QSizeF(size), model, options));
    return surface->takeImage();
}

} // namespace

bool writeSceneSheet(const QString& path, const QString& resources)
{
    constexpr int gap = 8;
    constexpr int labelHeight = 16;
    // These two sizes only lay out the cells. render takes its sizes from PetSceneLayout::metrics,
    // so a change there must be repeated here, or the pictures overlap or leave gaps.
    const QSize compactSize(260, 30);
    const QSize regularSize(376, 172);
    const int columns = 3;
    // Rounds up so that a part-filled last row still gets its space: 12 moments in 3 columns give
    // (12 + 2) / 3 = 4 rows.
    const int rowsPerCat = int((moments.size() + columns - 1) / columns);
    const int cellWidth = regularSize.width() + gap;
    const int cellHeight = labelHeight + compactSize.height() + gap + regularSize.height() + gap;
    // The 24 pixels hold the cat's name. A cell is 16 + 30 + 8 + 172 + 8 = 234 high, so 4 rows
    // make 24 + 936 = 960 per cat.
    const int catHeight = 24 + rowsPerCat * cellHeight;

    QImage sheet(gap + columns * cellWidth, int(std::size(cats)) * catHeight,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x44, 0x47, 0x4f));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);

    int top = 0;
    for (Companion companion : cats) {
        const auto sprite = Sprite::create(companion, resources);
        if (!sprite) {
            std::fprintf(stderr, "%s\n", sprite.error().description().c_str());
            return false;
        }
        QFont heading = painter.font();
        heading.setBold(true);
        painter.setFont(heading);
        painter.drawText(QRect(gap, top, 600, 22), Qt::AlignVCenter,
                         QString::fromUtf8(companion.name().data(), qsizetype(companion.name().size())));
        // Drops the bold heading font again before the moment labels are drawn.
        painter.setFont(QFont());
        for (std::size_t i = 0; i < moments.size(); ++i) {
            const int x = gap + int(i % columns) * cellWidth;
            const int y = top + 24 + int(i / columns) * cellHeight;
            const PetLife life = posed(moments[i]);
            painter.drawText(QRect(x, y, cellWidth, labelHeight), Qt::AlignVCenter, moments[i].label);
            painter.drawImage(QPoint(x, y + labelHeight), render(true, *sprite, life, companion));
            painter.drawImage(QPoint(x, y + labelHeight + compactSize.height() + gap),
                              render(false, *sprite, life, companion));
        }
        top += catHeight;
    }
    // The painter must let go of the image before it is saved.
    painter.end();
    if (!sheet.save(path, "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}
