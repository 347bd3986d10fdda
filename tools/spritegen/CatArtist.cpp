/*
 * Draws the cat's poses from geometric shapes on a small art grid, where u runs to the right and v
 * runs up from the ground. The constructor fits the legs to the coat's anchors, and the side views
 * use those columns. Standing, walking and eating share side, sleeping draws its own picture, and
 * sitting, petted and grooming only fill in a FrontPose for front. Within a picture parts are
 * painted from back to front, so the order of the calls decides what covers what.
 */
#include "CatArtist.h"

#include <cmath>
#include <cstdlib>

namespace {

// The body, the near legs and an upright head share this group, unlike the parts below, which keep
// an outline of their own.
constexpr int furGroup = 1;
constexpr int behindGroup = 0; // parts outlined against the body: far legs, far ear, tail behind
constexpr int frontGroup = 2;  // parts in front of the body that keep their own outline
constexpr int contourGroup = 3;

const Shading plain{Ink::base, Ink::none, Ink::none, 0};
// Uses the shade ink as its base, which sets the far legs and the far ear back from the near ones.
const Shading dark{Ink::shade, Ink::none, Ink::none, 0};
const Shading fur{Ink::base, Ink::light, Ink::shade, 2};

QPointF pt(double u, double v)
{
    return {u, v};
}

} // namespace

CatArtist::CatArtist(const Coat& coat) : m_coat(coat)
{
    // Legs are 4 art pixels (8 canvas pixels) wide: canvas centre = 2 × first column + 5.5 + shift.
    double bestError = 1e9;
    // One art pixel is two canvas pixels, so columns alone can miss an anchor by a whole canvas
    // pixel. Both shifts are tried and the one with the smaller worst error wins. An anchor of
    // 22.5 rounds to column 9 and centre 23.5 without a shift, but to column 8 and exactly 22.5
    // with a shift of 1.
    for (int shift : {0, 1}) {
        std::array<int, 4> left{};
        double error = 0;
        for (int i = 0; i < 4; ++i) {
            left[static_cast<std::size_t>(i)] =
                static_cast<int>(std::lround((coat.anchors[static_cast<std::size_t>(i)] - 5.5 - shift) / 2));
            const double centre = 2.0 * left[static_cast<std::size_t>(i)] + 5.5 + shift;
            error = std::max(error, std::abs(centre - coat.anchors[static_cast<std::size_t>(i)]));
        }
        // On a tie the unshifted fit stays, because it was tried first. Shift and columns are
        // stored together, since the columns are only right for that shift.
        if (error < bestError) {
            bestError = error;
            m_shift = shift;
            m_legLeft = left;
        }
    }
}

// Gives the centre where the leg is really drawn, in canvas pixels. After rounding it can lie up
// to one pixel from the coat's anchor.
double CatArtist::legCentre(int leg) const
{
    return 2.0 * m_legLeft[static_cast<std::size_t>(leg)] + 5.5 + m_shift;
}

// Has to be the last step of a picture, so that the rim follows the finished shape.
void CatArtist::finish(PixelCanvas& art) const
{
    if (m_coat.rim)
        art.addRim();
}

PixelCanvas CatArtist::standing(int frame) const
{
    return side(frame, {}, false);
}

PixelCanvas CatArtist::walking(int frame) const
{
    // A lateral walk in four beats: one leg swings forward at a time.
    static constexpr int swing[4][4] = {{-1, 1, 0, 0}, {0, 0, 1, -1}, {1, -1, 0, 0}, {0, 0, -1, 1}};
    // Rows of the table are frames and columns are legs. In frame 0 leg 1 steps forward and is
    // lifted while leg 0 trails by one pixel; in frame 1 the same happens with legs 2 and 3. Each
    // leg's steps add up to zero over the four frames, so the loop closes without a jump.
    std::array<LegPose, 4> legs{};
    for (int i = 0; i < 4; ++i) {
        legs[static_cast<std::size_t>(i)].du = swing[frame % 4][i];
        legs[static_cast<std::size_t>(i)].lift = swing[frame % 4][i] > 0 ? 1 : 0;
    }
    return side(frame, legs, false);
}

PixelCanvas CatArtist::eating(int frame) const
{
    return side(frame, {}, true);
}

// Shared by the three side poses. The tail sway repeats every four frames, but the ear twitch is
// tied to frame 2 exactly, so a longer cycle would twitch only once.
PixelCanvas CatArtist::side(int frame, const std::array<LegPose, 4>& legs, bool eating) const
{
    PixelCanvas art(cellWidth, cellHeight);
    const bool chubby = m_coat.chubby;
    // Ends inside the body, whose lower edge is near v = 5 for a chubby cat and v = 7 otherwise,
    // so no gap opens between leg and belly.
    const int legTop = chubby ? 8 : 10;

    const auto legMask = [&](int i) {
        Mask m = art.blank();
        const auto& pose = legs[static_cast<std::size_t>(i)];
        const int u0 = m_legLeft[static_cast<std::size_t>(i)] + pose.du;
        // Only the lower end moves with the lift. The top stays put, so a raised leg gets shorter
        // and remains joined to the body.
        m.rect(u0, pose.lift, u0 + 3, legTop);
        return m;
    };
    const auto pawMask = [&](int i) {
        Mask m = art.blank();
        const auto& pose = legs[static_cast<std::size_t>(i)];
        const int u0 = m_legLeft[static_cast<std::size_t>(i)] + pose.du;
        // Starts one row above the foot, leaving the leg's lowest row as it is. A tuxedo cat gets
        // three rows instead of one: with a lift of 1 they are rows 2 to 4.
        m.rect(u0, pose.lift + 1, u0 + 3, pose.lift + (m_coat.tuxedo ? 3 : 1));
        return m;
    };

    // Far legs sit behind the body, a tone darker.
    for (int i : {0, 2}) {
        art.paint(legMask(i), dark, behindGroup);
        art.overlay(pawMask(i), Ink::pawShade);
    }

    // Tail carried high: from the rump up and back, swaying at the tip.
    static constexpr double sway[4] = {0, 1, 1.5, 0.5};
    // Only the last two points of the tail move, the tip by the full amount and the one before it
    // by half, so the root stays fixed on the rump.
    const double s = sway[frame % 4];
    Mask tail = art.blank();
    const double rumpV = chubby ? 15 : 16;
    tail.stroke({pt(8, rumpV), pt(4.5, rumpV + 3.5), pt(3, rumpV + 8), pt(3.2 + s * 0.5, rumpV + 13),
                 pt(5.2 + s, rumpV + 16.5)},
                2.3, 1.8);
    // Painted before the body, which then covers the root of the tail.
    art.paint(tail, fur, furGroup);

    Mask body = art.blank();
    if (chubby)
        body.ellipse(20, 15, 16.5, 10, 2.1);
    else
        body.ellipse(20, 15.5, 15.4, 8.4, 2.3);
    art.paint(body, fur, furGroup);
    // Haunch and shoulder contours give the body its shape.
    Mask haunch = art.blank();
    haunch.ellipse(chubby ? 11 : 11.5, chubby ? 12 : 14, chubby ? 7 : 6, chubby ? 7.5 : 6.5);
    haunch.intersect(body);
    // Cuts the haunch off one row above the top of the legs, so its contour doesn't run down into
    // them.
    haunch.subtract(art.blank().rect(0, 0, 45, chubby ? 9 : 11));
    art.paint(haunch, Shading{Ink::base, Ink::light, Ink::none, 0}, contourGroup, true, Ink::shade);

    for (int i : {1, 3}) {
        art.paint(legMask(i), plain, furGroup);
        art.overlay(pawMask(i), Ink::paw);
    }

    // Head: upright, or lowered to the bowl.
    const int hx = 35;
    // Ears, eye, nose, muzzle and head markings are all placed relative to hx and hy, so changing
    // these moves the whole face. While eating, the head bobs by one pixel between even and odd
    // frames.
    const int hy = eating ? (frame % 2 == 0 ? 10 : 11) : (chubby ? 25 : 26);
    const double hrx = chubby ? 9.2 : 8.9;
    const double hry = chubby ? 7.9 : 7.7;
    // An upright head overlaps the body by itself. A lowered one needs this piece to bridge the
    // space in front of the chest.
    if (eating) {
        Mask neck = art.blank();
        neck.stroke({pt(29, 17), pt(33, 14), pt(hx - 2, hy + 1)}, 4.0, 3.5);
        art.paint(neck, fur, furGroup);
    }
    const int twitch = (!eating && frame == 2) ? 1 : 0;
    Mask farEar = art.blank();
    farEar.triangle(pt(hx - 8, hy + 4.5), pt(hx - 3, hy + 7), pt(hx - 5.5 - twitch, hy + 14.5));
    if (!eating)
        art.paint(farEar, dark, behindGroup);
    Mask head = art.blank();
    head.ellipse(hx, hy + 0.5, hrx, hry);
    // Added to the same mask as the skull, so the two are painted as one shape with no line
    // between them.
    head.ellipse(hx + 4.5, hy - 2.5, 3.6, 2.8);           // muzzle
    const int headGroup = eating ? frontGroup : furGroup; // a lowered head keeps its outline over the chest
    art.paint(head, fur, headGroup);
    Mask ear = art.blank();
    ear.triangle(pt(hx - 4.5, hy + 6.5), pt(hx + 3.5, hy + 6.5), pt(hx - 1.5 + twitch, hy + 15.5 - twitch));
    art.paint(ear, fur, headGroup);
    Mask inner = art.blank();
    inner.triangle(pt(hx - 2.6, hy + 8), pt(hx + 1.6, hy + 8), pt(hx - 1.4 + twitch, hy + 13 - twitch));
    art.overlay(inner, Ink::earInner);

    // Chest and muzzle.
    Mask chest = art.blank();
    chest.ellipse(33, 15.5, m_coat.tuxedo ? 4.5 : 3.2, m_coat.tuxedo ? 7 : 4.5);
    if (m_coat.tuxedo)
        chest.ellipse(22, 9, 12, 3);
    // Keeps the chest marking inside the body, since the ellipses reach past its edge.
    chest.intersect(body);
    if (eating)
        chest.subtract(head); // the lowered head hides the chest
    art.overlay(chest, Ink::belly);
    Mask muzzle = art.blank();
    muzzle.ellipse(hx + 5, hy - 3, 3.2, 2.4);
    if (m_coat.tuxedo)
        muzzle.ellipse(hx + 6, hy + 1, 1.6, 5);
    art.overlay(muzzle, Ink::belly);

    if (m_coat.stripes) {
        Mask stripes = art.blank();
        for (int u : {9, 13, 17, 21, 25})
            stripes.stroke({pt(u, 24), pt(u - 1, 18)}, 0.5, 0.5);
        // The clipping must come before the next two loops: the forehead and tail bars lie outside
        // the body and would be cut away.
        stripes.intersect(body);
        for (int du : {-3, -1})
            stripes.rect(hx + du, hy + 4, hx + du, hy + 6);
        // With rumpV = 16 the bars fall on rows 22, 26 and 30. They may be wider than the tail,
        // because only the three fur inks are recoloured.
        for (int v = 0; v < 3; ++v)
            stripes.rect(0, static_cast<int>(rumpV) + 6 + 4 * v, 8, static_cast<int>(rumpV) + 6 + 4 * v);
        art.recolour(stripes, {Ink::base, Ink::light, Ink::shade}, Ink::stripe);
    }
    if (m_coat.patches) {
        Mask patch = art.blank();
        patch.ellipse(13, 21, 6, 3.5);
        patch.ellipse(hx - 3, hy + 4, 3, 3);
        art.recolour(patch, {Ink::base, Ink::light, Ink::shade}, Ink::patch);
    }

    // Eye: two by two with a glint; nose and mouth at the front of the muzzle.
    const int eu = hx + 3;
    const int ev = hy + 1;
    // On odd eating frames the eye closes to a flat line, in step with the raised head and the
    // tongue below.
    if (!eating || frame % 2 == 0) {
        art.set(eu, ev + 1, Ink::glint);
        art.set(eu + 1, ev + 1, Ink::pupil);
        art.set(eu, ev, Ink::iris);
        art.set(eu + 1, ev, Ink::iris);
    } else {
        art.set(eu, ev, Ink::outline);
        art.set(eu + 1, ev, Ink::outline);
    }
    art.set(hx + 8, hy - 2, Ink::nose);
    art.set(hx + 7, hy - 2, Ink::nose);
    art.set(hx + 6, hy - 4, Ink::mouth);
    art.set(hx + 7, hy - 4, Ink::mouth);
    if (eating && frame % 2 == 1)
        art.set(hx + 7, hy - 5, Ink::tongue);

    if (eating) {
        // A small bowl in front of the cat, with kibble heaped above its rim.
        Mask food = art.blank();
        food.ellipse(40, 4.5, 3.5, 1.6);
        // Painted before the bowl, which hides the lower part of the heap and leaves only what
        // rises above row 4.
        art.paint(food, Shading{Ink::food, Ink::none, Ink::none, 0}, frontGroup);
        Mask bowl = art.blank();
        bowl.rect(35, 1, 44, 4);
        // Taking off the two lower corners and adding a narrower row beneath rounds the bowl down
        // to a foot.
        bowl.remove(35, 1);
        bowl.remove(44, 1);
        bowl.rect(37, 0, 42, 0);
        art.paint(bowl, Shading{Ink::bowl, Ink::bowlLight, Ink::bowlShade, 1}, frontGroup);
    }
    finish(art);
    return art;
}

PixelCanvas CatArtist::sleeping(int frame) const
{
    PixelCanvas art(cellWidth, cellHeight);
    const bool chubby = m_coat.chubby;
    const double breath = (frame == 1 || frame == 2) ? 1.0 : 0.0;

    Mask body = art.blank();
    // A round bun; it rises one art pixel on each breath.
    const double ry = (chubby ? 9.5 : 8.5) + breath / 2;
    // The centre rises with the radius, so the lower edge stays at -0.5 while the top goes up by a
    // full pixel: for a slim cat ry grows from 8.5 to 9 and the top from 16.5 to 17.5.
    body.ellipse(18, ry - 0.5, chubby ? 15 : 13.5, ry, 2.0);
    art.paint(body, fur, furGroup);
    Mask thigh = art.blank();
    thigh.ellipse(10, 4.5, 6.5, 5.5 + breath / 2);
    thigh.intersect(body);
    art.paint(thigh, Shading{Ink::base, Ink::light, Ink::none, 0}, contourGroup, true, Ink::shade);

    // The tail wraps along the front of the curl.
    Mask tail = art.blank();
    tail.stroke({pt(5, 4.5), pt(9, 1.6), pt(17, 1.4), pt(23, 2.2)}, 1.8, 1.5);
    art.paint(tail, fur, frontGroup);

    // The head rests on the front paws, facing the viewer.
    const int hx = chubby ? 33 : 32;
    // Not tied to the breath, so head, ears and paws lie still while the back rises behind them.
    const int hy = 7;
    Mask ears = art.blank();
    ears.triangle(pt(hx - 8, hy + 2), pt(hx - 2, hy + 5.5), pt(hx - 8, hy + 12));
    ears.triangle(pt(hx + 8, hy + 2), pt(hx + 2, hy + 5.5), pt(hx + 8, hy + 12));
    // Painted before the head, which covers the base of the ears.
    art.paint(ears, fur, frontGroup);
    Mask head = art.blank();
    head.ellipse(hx, hy, 8.4, 6.3);
    art.paint(head, fur, frontGroup);
    Mask inner = art.blank();
    inner.triangle(pt(hx - 6.8, hy + 5), pt(hx - 4, hy + 6), pt(hx - 7, hy + 9.8));
    inner.triangle(pt(hx + 6.8, hy + 5), pt(hx + 4, hy + 6), pt(hx + 7, hy + 9.8));
    art.overlay(inner, Ink::earInner);
    Mask paws = art.blank();
    paws.ellipse(hx - 3.5, 1.2, 2.6, 1.6).ellipse(hx + 3.5, 1.2, 2.6, 1.6);
    art.paint(paws, Shading{Ink::paw, Ink::none, Ink::none, 0}, frontGroup);
    Mask muzzle = art.blank();
    muzzle.ellipse(hx, hy - 2.5, 3.0, 2.0);
    if (m_coat.tuxedo)
        muzzle.ellipse(hx, hy, 1.5, 5);
    art.overlay(muzzle, Ink::belly);

    // Closed eyes: two soft downward curves.
    for (int side : {-1, 1}) {
        const int c = hx + side * 3;
        art.set(c - 1, hy, Ink::outline);
        // The middle pixel sits one row lower than its neighbours, which makes the curve.
        art.set(c, hy - 1, Ink::outline);
        art.set(c + 1, hy, Ink::outline);
    }
    art.set(hx, hy - 2, Ink::nose);
    if (m_coat.stripes) {
        Mask stripes = art.blank();
        for (int u : {13, 17, 21})
            stripes.stroke({pt(u - 1, 14), pt(u, 10), pt(u + 1, 8)}, 0.5, 0.5);
        for (int u : {5, 8})
            stripes.stroke({pt(u, 7), pt(u + 2, 10)}, 0.5, 0.5);
        // Keeps the body stripes off the parts lying in front. Mask(head) is a copy, so head
        // itself isn't changed. The forehead bars are added afterwards, or they would be removed
        // here as well.
        stripes.subtract(Mask(head).unite(tail).unite(paws));
        stripes.rect(hx - 1, hy + 3, hx - 1, hy + 5).rect(hx + 1, hy + 3, hx + 1, hy + 5);
        art.recolour(stripes, {Ink::base, Ink::light, Ink::shade}, Ink::stripe);
    }
    if (m_coat.patches) {
        Mask patch = art.blank();
        patch.ellipse(12, 13, 6, 4);
        patch.ellipse(hx + 4, hy + 4, 3, 2.5);
        art.recolour(patch, {Ink::base, Ink::light, Ink::shade}, Ink::patch);
    }
    finish(art);
    return art;
}

PixelCanvas CatArtist::sitting(int frame) const
{
    FrontPose pose;
    static constexpr int tail[4] = {0, 1, 0, -1};
    pose.tail = tail[frame % 4];
    // Blink and ear twitch compare the frame itself, not its remainder, so they happen once even
    // if the cycle is made longer than the tail's four steps.
    pose.blink = frame == 2;
    pose.earTwitch = frame == 3 ? 1 : 0;
    return front(pose, cellHeight);
}

PixelCanvas CatArtist::petted(int frame) const
{
    FrontPose pose;
    static constexpr int tilt[4] = {0, 1, 0, -1};
    pose.headTilt = tilt[frame % 4];
    // The tail runs one frame ahead of the head: in frame 0 the tail is at 1 and the head at 0, in
    // frame 1 the other way round. They never reach their extremes together.
    pose.tail = tilt[(frame + 1) % 4];
    pose.happy = true;
    pose.earDroop = 2;
    return front(pose, cellHeight);
}

// Each case sets only what differs from a default FrontPose. Any index other than 0, 1 or 2 gives
// the tall pose, the only one here that doesn't set blink. All of them pass groomSide where the
// other front poses pass cellHeight.
PixelCanvas CatArtist::grooming(int poseIndex) const
{
    FrontPose pose;
    switch (poseIndex) {
    case 0:
        pose.raisePaw = 1;
        pose.blink = true;
        pose.tongue = true;
        break;
    case 1:
        pose.raisePaw = 2;
        pose.headTilt = -1;
        pose.blink = true;
        break;
    case 2:
        pose.flank = true;
        pose.blink = true;
        pose.tongue = true;
        break;
    default:
        pose.tall = true;
        break;
    }
    return front(pose, groomSide);
}
