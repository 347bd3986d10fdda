// The front-facing poses: sitting, petted, grooming and carried.
#include "CatArtist.h"

#include <cmath>

namespace {

// paint compares these only for equality, so the order of the paint calls, not the size of the
// number, decides what lies in front. Parts sharing a group merge without a line between them. An
// unpainted pixel holds -1, so that value must stay unused here.
constexpr int behindGroup = 0; // tail behind the body
constexpr int furGroup = 1;    // haunches and hind feet
constexpr int chestGroup = 2;  // chest and front legs, outlined against the haunches
constexpr int headGroup = 3;   // head and ears, outlined against the chest: a chin line
constexpr int armGroup = 4;    // a raised paw in front of everything

// Without light and shade inks, paint leaves thin limbs in flat base colour inside their outline.
const Shading plain{Ink::base, Ink::none, Ink::none, 0};
// Gives one light row under the top outline and two shaded rows above the bottom one.
const Shading fur{Ink::base, Ink::light, Ink::shade, 2};

QPointF pt(double u, double v)
{
    return {u, v};
}

enum class Eyes { open, closed, happy, content };

// Head, ears and face of a cat looking at the viewer, centred on (hx, hy).
void drawFace(PixelCanvas& art, const Coat& coat, double hx, int hy, int droop, int twitch, Eyes eyes,
              bool tongue, bool blush)
{
    const bool chubby = coat.chubby;
    // With hx = 22.5, the middle of the 46 columns, rx = 10 covers columns 13 to 32; the cheek
    // fluff below adds 12 and 33.
    const double rx = chubby ? 11.5 : 10;
    const double ry = chubby ? 8.6 : 7.8;
    // The ears' base corners lie inside the head ellipse and both parts share headGroup, so
    // painting the head second hides the ears' lower outline without drawing a seam. In the other
    // order the ears' shading would land on the forehead.
    Mask ears = art.blank();
    ears.triangle(pt(hx - rx + 1, hy + 3), pt(hx - 2.5, hy + 6.5),
                  pt(hx - rx + 1 - droop, hy + 13.5 - droop));
    ears.triangle(pt(hx + rx - 1, hy + 3), pt(hx + 2.5, hy + 6.5),
                  pt(hx + rx - 1 + droop + twitch, hy + 13.5 - droop - twitch));
    art.paint(ears, fur, headGroup);
    Mask head = art.blank();
    head.ellipse(hx, hy, rx, ry);
    head.ellipse(hx - rx + 2.5, hy - 2.5, 3.2, 2.6).ellipse(hx + rx - 2.5, hy - 2.5, 3.2, 2.6); // cheek fluff
    art.paint(head, fur, headGroup);
    Mask inner = art.blank();
    inner.triangle(pt(hx - rx + 2.3, hy + 5), pt(hx - 4.3, hy + 6.8),
                   pt(hx - rx + 2 - droop * 0.7, hy + 10.8 - droop));
    inner.triangle(pt(hx + rx - 2.3, hy + 5), pt(hx + 4.3, hy + 6.8),
                   pt(hx + rx - 2 + droop * 0.7 + twitch, hy + 10.8 - droop - twitch));
    art.overlay(inner, Ink::earInner);

    // floor picks the left of the two middle columns: hx = 22.5 gives c = 22. The face mirrors
    // about the seam between c and c + 1, so column c - n pairs with c + 1 + n, which is why the
    // offsets below look uneven.
    const int c = static_cast<int>(std::floor(hx));
    Mask muzzle = art.blank();
    muzzle.ellipse(c + 0.5, hy - 3.5, 3.6, 2.2);
    if (coat.tuxedo) {
        muzzle.ellipse(c + 0.5, hy - 3.5, 5.2, 2.8);
        muzzle.ellipse(c + 0.5, hy + 1, 1.2, 6.5); // blaze
    }
    // overlay replaces any fur ink it meets, so the muzzle must go on before the nose, mouth and
    // tongue, which lie within its rows.
    art.overlay(muzzle, Ink::belly);
    if (coat.stripes) {
        Mask stripes = art.blank();
        stripes.rect(c - 2, hy + 4, c - 2, hy + 6).rect(c + 3, hy + 4, c + 3, hy + 6);
        stripes.rect(c, hy + 5, c + 1, hy + 7);
        stripes.rect(c - 9, hy - 2, c - 7, hy - 2).rect(c + 8, hy - 2, c + 10, hy - 2);
        art.recolour(stripes, {Ink::base, Ink::light, Ink::shade}, Ink::stripe);
    }
    if (coat.patches) {
        Mask patch = art.blank();
        patch.ellipse(hx + 6, hy + 5, 4, 3.5);
        art.recolour(patch, {Ink::base, Ink::light, Ink::shade}, Ink::patch);
        Mask earPatch = art.blank();
        // Repeats the right ear's triangle from above. The two must change together, or the patch
        // no longer follows the ear when it droops or twitches.
        earPatch.triangle(pt(hx + rx - 1, hy + 3), pt(hx + 2.5, hy + 6.5),
                          pt(hx + rx - 1 + droop + twitch, hy + 13.5 - droop - twitch));
        art.recolour(earPatch, {Ink::base, Ink::light, Ink::shade}, Ink::patch);
    }

    const int ev = hy - 1;
    // Each eye starts at eu and is two columns wide: c = 22 gives 17-18 and 27-28. The glint takes
    // the left column in both eyes, so it is not mirrored.
    for (int eu : {c - 5, c + 5}) {
        switch (eyes) {
        case Eyes::open:
            art.set(eu, ev + 1, Ink::glint);
            art.set(eu + 1, ev + 1, Ink::pupil);
            art.set(eu, ev, Ink::iris);
            art.set(eu + 1, ev, Ink::iris);
            break;
        case Eyes::content:
            art.set(eu, ev + 1, Ink::outline);
            art.set(eu + 1, ev + 1, Ink::outline);
            art.set(eu, ev, Ink::iris);
            art.set(eu + 1, ev, Ink::iris);
            break;
        // Rows grow upward, so ends one row above the middle make a sagging lid; the happy case
        // swaps the rows and gets an arch.
        case Eyes::closed:
            art.set(eu - 1, ev + 1, Ink::outline);
            art.set(eu, ev, Ink::outline);
            art.set(eu + 1, ev, Ink::outline);
            art.set(eu + 2, ev + 1, Ink::outline);
            break;
        case Eyes::happy:
            art.set(eu - 1, ev, Ink::outline);
            art.set(eu, ev + 1, Ink::outline);
            art.set(eu + 1, ev + 1, Ink::outline);
            art.set(eu + 2, ev, Ink::outline);
            break;
        }
    }
    if (blush) {
        art.set(c - 7, hy - 3, Ink::blush);
        art.set(c - 6, hy - 3, Ink::blush);
        art.set(c + 7, hy - 3, Ink::blush);
        art.set(c + 8, hy - 3, Ink::blush);
    }
    art.set(c, hy - 2, Ink::nose);
    art.set(c + 1, hy - 2, Ink::nose);
    art.set(c - 1, hy - 3, Ink::mouth);
    art.set(c, hy - 4, Ink::mouth);
    art.set(c + 1, hy - 4, Ink::mouth);
    art.set(c + 2, hy - 3, Ink::mouth);
    if (tongue) {
        art.set(c, hy - 5, Ink::tongue);
        art.set(c + 1, hy - 5, Ink::tongue);
    }
}

} // namespace

PixelCanvas CatArtist::front(const FrontPose& pose, int height) const
{
    const bool chubby = m_coat.chubby;
    // Grooming is recognised by the canvas height alone, and it selects the tail that reaches
    // further out.
    const bool groom = height == groomSide;
    const double cx = 22.5;

    // The tall pose stretches the chest until the ear tips reach the top grooming row exactly.
    for (int lift = 0;; ++lift) {
        // Every pass starts on an empty canvas, because paint reads what is already there and a
        // shorter attempt would show through.
        PixelCanvas art(cellWidth, height);
        const double t = pose.tail;
        // The swing grows towards the tip while the root stays fixed: tail = 1 moves the fourth
        // point by 1 and the last by 1.5.
        Mask tail = art.blank();
        if (groom)
            tail.stroke({pt(28, 3), pt(36, 2.5), pt(40.5, 5), pt(42 + t, 10), pt(40.5 + 1.5 * t, 14.5)}, 2.0,
                        1.4);
        else
            tail.stroke({pt(28, 3), pt(35, 2.5), pt(39, 5), pt(40.5 + t, 10), pt(39 + 1.5 * t, 14)}, 2.0,
                        1.4);
        art.paint(tail, fur, behindGroup);

        Mask haunches = art.blank();
        // The centre height equals the vertical radius in both builds, so the haunches rest on row
        // 0.
        haunches.ellipse(cx, chubby ? 9.5 : 8, chubby ? 14.5 : 11, chubby ? 9.5 : 8);
        Mask feet = art.blank();
        const double footOff = chubby ? 11 : 8.5;
        feet.ellipse(cx - footOff, 1, 3.2, 1.4).ellipse(cx + footOff, 1, 3.2, 1.4);
        art.paint(Mask(haunches).unite(feet), fur, furGroup);
        // Row 0 of the feet is outline, so the paw colour goes on row 1.
        art.overlay(Mask(feet).intersect(art.blank().rect(0, 1, 45, 1)), Ink::paw);

        const int legTop = 9 + lift;
        const int pawTop = m_coat.tuxedo ? 3 : 1;
        Mask chest = art.blank();
        // Half of lift goes to the centre and half to the radius, so the bottom stays at 4 while
        // the top rises by the full lift: lift 4 gives centre 14.5, radius 10.5 and top 25 instead
        // of 21.
        chest.ellipse(cx, 12.5 + lift * 0.5, chubby ? 10 : 7.5, 8.5 + lift * 0.5);
        chest.rect(18, 0, 21, legTop);
        // A raised paw replaces this leg; its arm starts at u = 25.5, the middle of columns 24 to
        // 27.
        if (pose.raisePaw == 0)
            chest.rect(24, 0, 27, legTop);
        art.paint(chest, fur, chestGroup);
        Mask belly = art.blank();
        belly.ellipse(cx, 13 + lift * 0.5, chubby ? 6 : 4, 7.5 + lift * 0.5);
        belly.rect(22, 1, 23, 8);
        belly.rect(18, 1, 27, pawTop);
        art.overlay(belly, Ink::belly);
        // The front legs part just above the paws.
        for (int v = 1; v <= 5 + lift / 2; ++v) {
            art.set(21, v, Ink::outline);
            if (pose.raisePaw == 0)
                art.set(24, v, Ink::outline);
        }

        if (m_coat.stripes) {
            Mask stripes = art.blank();
            for (int v : {5, 8, 11}) {
                stripes.rect(12, v, 15, v).rect(30, v, 33, v);
            }
            // These columns are taller than the tail needs; recolour confines them to pixels that
            // already hold fur.
            for (int u : {32, 36, 40})
                stripes.rect(u, 0, u, 16);
            art.recolour(stripes, {Ink::base, Ink::light, Ink::shade}, Ink::stripe);
        }
        if (m_coat.patches) {
            Mask patch = art.blank();
            patch.ellipse(cx - 9, 10, 3.5, 4).ellipse(41, 12, 3, 3);
            art.recolour(patch, {Ink::base, Ink::light, Ink::shade}, Ink::patch);
        }

        // The flank pose ignores headTilt and drops the head by 8 rows. Either way hx keeps its
        // half, which drawFace needs to centre the features.
        const double hx = pose.flank ? cx + 5 : cx + pose.headTilt;
        const int hy = pose.flank ? 17 + lift : 25 + lift;
        // A happy face wins over a blink.
        Eyes eyes = pose.happy ? Eyes::happy : (pose.blink ? Eyes::closed : Eyes::open);
        drawFace(art, m_coat, hx, hy, pose.earDroop + (pose.flank ? 1 : 0), pose.earTwitch, eyes, pose.tongue,
                 pose.happy);

        if (pose.raisePaw != 0) {
            // The raised paw comes up in front of the face.
            Mask arm = art.blank();
            // Every arm point adds lift, as the head's height does, so the paw meets the same spot
            // of the face however far the chest is stretched.
            if (pose.raisePaw == 1)
                arm.stroke({pt(25.5, 10 + lift), pt(25.5, 15 + lift), pt(24, 19 + lift)}, 2.0, 2.0);
            else
                arm.stroke({pt(25.5, 10 + lift), pt(28, 17 + lift), pt(28.5, 23 + lift)}, 2.0, 2.2);
            art.paint(arm, plain, armGroup);
            Mask paw = art.blank();
            if (pose.raisePaw == 1)
                paw.ellipse(24, 19.5 + lift, 1.6, 1.2);
            else
                paw.ellipse(28.5, 23.5 + lift, 1.8, 1.5);
            art.overlay(paw, Ink::paw);
        }
        finish(art);
        // Poses that are not tall return on the first pass. A tall one grows a row at a time until
        // something occupies row 43, the 44th row; the limit on lift ends the loop after 14 passes
        // at the latest.
        if (!pose.tall || art.bounds()[3] >= groomTallest - 1 || lift > 12)
            return art;
    }
}

PixelCanvas CatArtist::carried(int frame) const
{
    PixelCanvas art(cellWidth, cellHeight);
    const bool chubby = m_coat.chubby;
    // The frame wraps every four steps, passing through the middle between the two extremes. It
    // must not be negative, since the remainder is used as an index.
    static constexpr int swing[4] = {-1, 0, 1, 0};
    const double s = swing[frame % 4];
    const double cx = 22.5;

    Mask tail = art.blank();
    tail.stroke({pt(23, 11), pt(24 + s, 7), pt(25 + 2 * s, 3.5)}, 1.9, 1.6);
    art.paint(tail, fur, behindGroup);

    Mask hind = art.blank();
    // The legs share furGroup with the body painted next, so the body covers their tops and no
    // line divides them.
    hind.stroke({pt(cx - 4.5, 12), pt(cx - 5 + s, 5)}, 2.2, 2.2);
    hind.stroke({pt(cx + 4.5, 12), pt(cx + 5 + s, 5)}, 2.2, 2.2);
    art.paint(hind, plain, furGroup);
    art.overlay(Mask(hind).intersect(art.blank().rect(0, 0, 45, m_coat.tuxedo ? 6 : 4)), Ink::paw);

    Mask body = art.blank();
    body.ellipse(cx, 17, chubby ? 12 : 9.8, 8.8);
    art.paint(body, fur, furGroup);
    Mask belly = art.blank();
    belly.ellipse(cx, 16.5, chubby ? 7 : 5.5, 7);
    art.overlay(belly, Ink::belly);
    if (m_coat.stripes) {
        Mask stripes = art.blank();
        for (int v : {12, 16, 20})
            stripes.rect(14, v, 17, v).rect(28, v, 31, v);
        art.recolour(stripes, {Ink::base, Ink::light, Ink::shade}, Ink::stripe);
    }
    if (m_coat.patches) {
        Mask patch = art.blank();
        patch.ellipse(cx - 7, 14, 3, 4);
        art.recolour(patch, {Ink::base, Ink::light, Ink::shade}, Ink::patch);
    }

    drawFace(art, m_coat, cx, 29, 0, 0, Eyes::content, false, true);

    // Front paws hang relaxed in front of the chest.
    Mask arms = art.blank();
    // The front paws move half a pixel against the swing while the hind feet move a whole one with
    // it. Painting them after the face keeps them in front.
    arms.stroke({pt(cx - 6.5, 22), pt(cx - 4.5 - s * 0.5, 16)}, 2.0, 2.0);
    arms.stroke({pt(cx + 6.5, 22), pt(cx + 4.5 - s * 0.5, 16)}, 2.0, 2.0);
    art.paint(arms, plain, armGroup);
    art.overlay(Mask(arms).intersect(art.blank().rect(0, 14, 45, 16)), Ink::paw);
    finish(art);
    return art;
}
