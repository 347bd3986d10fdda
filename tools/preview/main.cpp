// tumblefur-preview: looks at the cats the way the program will show them.
//   --contact-sheet FILE.png  every cat by every atlas sequence, a few frames each, on a black band and
//                             on a light band, labelled
//   --frames DIR              every frame of every atlas as DIR/<cat>/<sequence>/<index>.png
//   --resources DIR           the folder holding CatSprites (default: the built bundle)
//   --cell N                  contact-sheet cell size in pixels (default 96: one frame pixel each)
//   --scenes FILE.png         the strip view and the regular scene in a handful of moods, as painted
#include "Companion.h"
#include "SceneSheet.h"
#include "SpriteAtlas.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The fourteen sequences in the order a viewer reads them: still poses, then the rig, then the mirrors.
constexpr std::array<PetAnimation, 14> sequenceOrder = {
    PetAnimation::idleFront, PetAnimation::idleRight, PetAnimation::idleLeft, PetAnimation::walkRight,
    PetAnimation::walkLeft,  PetAnimation::runRight,  PetAnimation::runLeft,  PetAnimation::playRight,
    PetAnimation::playLeft,  PetAnimation::sleep,     PetAnimation::eat,      PetAnimation::pet,
    PetAnimation::groom,     PetAnimation::carry,
};
// Cells reserved per sequence. It is also the upper limit of what shownFrames returns, so a group
// cannot run into the next one.
constexpr int framesShown = 4;
constexpr int labelWidth = 150;
// Room for two lines of 13-pixel text: the sequence name, then the frame indices and the frame
// count.
constexpr int headerHeight = 36;
constexpr int groupGap = 12;

// Colours for one full copy of the sheet; the copies are stacked from top to bottom, so the same
// art can be judged on dark and on light.
struct Band {
    QColor background;
    QColor text;
    QColor ground; // a faint line just under the paws: the rig's ground
};

const std::array<Band, 2> bands = {
    Band{QColor(0, 0, 0), QColor(0xdd, 0xdd, 0xdd), QColor(0x30, 0x30, 0x30)},
    Band{QColor(0xec, 0xef, 0xf1), QColor(0x26, 0x32, 0x38), QColor(0xcf, 0xd8, 0xdc)},
};

// Frames shown for a sequence: the first few of a short one (the grooming sequence shows each of its four
// poses in its first four frames), evenly spread ones of a long rig cycle.
std::vector<int> shownFrames(const SpriteSequence& sequence)
{
    // Up to this length the first frames are taken as they come; above it, i * count / framesShown
    // spreads them. Six frames give 0 1 2 3, twelve give 0 3 6 9, ten give 0 2 5 7. Multiplying
    // before dividing keeps the steps even, and since i stays below framesShown the index stays
    // below count. Fewer than four frames give a shorter list, and none an empty one.
    constexpr int shortSequence = 8;
    const int count = static_cast<int>(sequence.frameCount());
    std::vector<int> shown;
    for (int i = 0; i < std::min(count, framesShown); ++i)
        shown.push_back(count <= shortSequence ? i : i * count / framesShown);
    return shown;
}

// Keeps an atlas beside the companion it was loaded for, whose name labels the rows and whose raw
// value names the folders.
struct LoadedCat {
    Companion companion;
    SpriteAtlas atlas;
};

// All or nothing: the first atlas that fails to load is reported on standard error and ends the
// load, so callers need not print a message of their own.
std::optional<std::vector<LoadedCat>> loadAll(const QString& resources)
{
    std::vector<LoadedCat> cats;
    for (Companion companion : Companion::allCases) {
        auto atlas = SpriteAtlas::create(companion, resources);
        if (!atlas) {
            // The precision in %.*s bounds the read, so the raw value needs no terminating zero;
            // printf expects that length as an int.
            std::fprintf(stderr, "tumblefur-preview: %.*s: %s\n", int(companion.rawValue().size()),
                         companion.rawValue().data(), atlas.error().description().c_str());
            return std::nullopt;
        }
        cats.push_back({companion, std::move(*atlas)});
    }
    return cats;
}

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// Needs at least one cat, because the headers are taken from the first. With the default cell of
// 96, a group is 4 * 96 = 384 pixels wide and the next one starts 396 further right.
bool writeContactSheet(const std::vector<LoadedCat>& cats, const QString& path, int cell)
{
    const int groupWidth = framesShown * cell;
    const int bandHeight = headerHeight + static_cast<int>(cats.size()) * cell;
    const int width = labelWidth + static_cast<int>(sequenceOrder.size()) * (groupWidth + groupGap);
    // QImage leaves its pixels uninitialised; the band fills below cover the full width and height
    // between them.
    QImage sheet(width, static_cast<int>(bands.size()) * bandHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    // Sheet pixels per canvas pixel: a cell of 48 gives 0.5.
    const double scale = cell / double(SpriteAtlas::canvasSide);
    // Smoothing is for shrinking alone. At full size or larger, nearest-pixel scaling keeps the
    // pixel edges hard.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, cell < SpriteAtlas::canvasSide);

    for (std::size_t b = 0; b < bands.size(); ++b) {
        const Band& band = bands[b];
        const int top = static_cast<int>(b) * bandHeight;
        painter.fillRect(0, top, width, bandHeight, band.background);
        painter.setPen(band.text);
        for (std::size_t s = 0; s < sequenceOrder.size(); ++s) {
            const int left = labelWidth + static_cast<int>(s) * (groupWidth + groupGap);
            // The indices and count in the header describe the first cat; the rows below pick
            // frames from their own cat's sequence. If the first cat lacks the sequence, the name
            // stands alone.
            const SpriteSequence* sequence = cats.front().atlas.sequence(sequenceOrder[s]);
            QString header = text(PetAnimations::name(sequenceOrder[s]));
            if (sequence) {
                QStringList indices;
                for (int i : shownFrames(*sequence))
                    indices << QString::number(i);
                header += QStringLiteral("\n%1 / %2")
                              .arg(indices.join(QLatin1Char(' ')))
                              .arg(sequence->frameCount());
            }
            painter.drawText(QRect(left, top, groupWidth, headerHeight), Qt::AlignCenter, header);
        }
        for (std::size_t c = 0; c < cats.size(); ++c) {
            const int rowTop = top + headerHeight + static_cast<int>(c) * cell;
            painter.setPen(band.text);
            painter.drawText(QRect(8, rowTop, labelWidth - 16, cell),
                             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                             text(cats[c].companion.name()));
            for (std::size_t s = 0; s < sequenceOrder.size(); ++s) {
                const SpriteSequence* sequence = cats[c].atlas.sequence(sequenceOrder[s]);
                // A missing sequence leaves its cells empty, and the later columns keep their
                // places.
                if (!sequence)
                    continue;
                const int left = labelWidth + static_cast<int>(s) * (groupWidth + groupGap);
                const auto shown = shownFrames(*sequence);
                for (std::size_t k = 0; k < shown.size(); ++k) {
                    const QRectF target(left + static_cast<int>(k) * cell, rowTop, cell, cell);
                    const double groundY = target.bottom() - 2 * scale; // just below canvas y = 3
                    // Drawn before the frame, so the cat covers the line where they overlap. The
                    // height is at least one pixel: at a cell of 48 the scaled line would be just
                    // half a pixel and fade.
                    painter.fillRect(QRectF(target.left(), groundY, cell, std::max(1.0, scale)), band.ground);
                    painter.drawImage(target, sequence->frame(static_cast<std::size_t>(shown[k])));
                }
            }
        }
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    return sheet.save(path);
}

// Writes whatever sequences an atlas holds, not just those in sequenceOrder. It stops at the first
// failure, and files written before that stay on disk.
bool writeFrames(const std::vector<LoadedCat>& cats, const QString& folder)
{
    for (const LoadedCat& cat : cats) {
        for (const auto& [animation, sequence] : cat.atlas.sequences) {
            const QString dir = folder + QLatin1Char('/') + text(cat.companion.rawValue()) +
                                QLatin1Char('/') + text(PetAnimations::name(animation));
            // mkpath also succeeds when the folder already exists, so a second run can write into
            // the same place.
            if (!QDir().mkpath(dir))
                return false;
            for (std::size_t i = 0; i < sequence.frameCount(); ++i)
                if (!sequence.frame(i).save(dir + QLatin1Char('/') + QString::number(i) +
                                            QStringLiteral(".png")))
                    return false;
        }
    }
    return true;
}

// Returns the exit status for a bad command line, so main can end with it directly; failed work
// ends with 1 instead.
int usage()
{
    std::fputs(
        "usage: tumblefur-preview [--resources DIR] [--cell N] [--contact-sheet FILE.png] [--frames DIR]\n"
        "                         [--scenes FILE.png]\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // labels and scene texts need fonts
    QString resources = QStringLiteral(TUMBLEFUR_DEFAULT_RESOURCES);
    QString contactSheet;
    QString framesFolder;
    QString scenes;
    int cell = SpriteAtlas::canvasSide;
    // Taken from the application rather than argv: Qt has already removed the options it handles
    // itself, such as -platform.
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Every option takes a value, so one at the end of the line without a value is an error.
        if (i + 1 >= args.size())
            return usage();
        // Steps over the value, so the loop's own increment lands on the next option. A repeated
        // option overrides the earlier one. A --cell value that is not a positive number, such as
        // 0 or abc, falls through to the usage message.
        const QString value = args[++i];
        if (arg == QLatin1String("--resources"))
            resources = value;
        else if (arg == QLatin1String("--contact-sheet"))
            contactSheet = value;
        else if (arg == QLatin1String("--frames"))
            framesFolder = value;
        else if (arg == QLatin1String("--scenes"))
            scenes = value;
        else if (arg == QLatin1String("--cell") && value.toInt() > 0)
            cell = value.toInt();
        else
            return usage();
    }
    // At least one output must be asked for; --cell or --resources alone is not enough.
    if (contactSheet.isEmpty() && framesFolder.isEmpty() && scenes.isEmpty())
        return usage();
    if (!scenes.isEmpty() && !writeSceneSheet(scenes, resources))
        return 1;
    // The scenes need none of the atlases loaded below, so a run for scenes alone ends here.
    if (contactSheet.isEmpty() && framesFolder.isEmpty())
        return 0;

    // Loaded once and shared by the contact sheet and the frame export.
    const auto cats = loadAll(resources);
    if (!cats)
        return 1;
    if (!contactSheet.isEmpty() && !writeContactSheet(*cats, contactSheet, cell)) {
        std::fprintf(stderr, "tumblefur-preview: cannot write %s\n", qPrintable(contactSheet));
        return 1;
    }
    if (!framesFolder.isEmpty() && !writeFrames(*cats, framesFolder)) {
        std::fprintf(stderr, "tumblefur-preview: cannot write frames into %s\n", qPrintable(framesFolder));
        return 1;
    }
    return 0;
}
