#pragma once

#include "Coat.h"
#include "PixelCanvas.h"

// Draws one cat's poses as art-pixel pictures. Cells are 46 × 45 art pixels (one art pixel becomes a
// 2 × 2 block of the 92 × 92 sheet cell); art row v = 0 is the ground the cat stands on.
class CatArtist {
public:
    static constexpr int cellWidth = 46;
    static constexpr int cellHeight = 45;
    static constexpr int groomSide = 46;
    static constexpr int groomTallest = 44; // art rows of the tallest grooming pose

    explicit CatArtist(const Coat& coat);

    // Horizontal offset (0 or 1 canvas pixel) of the side views, chosen so every leg sits within half a
    // pixel of its anchor.
    int sideShift() const { return m_shift; }
    // Canvas x of the centre of leg `leg` (0-3, left to right) in the side views.
    double legCentre(int leg) const;

    PixelCanvas standing(int frame) const; // "idleRight": side view facing right
    PixelCanvas walking(int frame) const;  // "walkRight"
    PixelCanvas eating(int frame) const;
    PixelCanvas sleeping(int frame) const;
    PixelCanvas sitting(int frame) const; // "idleFront"
    PixelCanvas petted(int frame) const;
    PixelCanvas carried(int frame) const;
    PixelCanvas grooming(int pose) const; // 0 paw lick, 1 face wash, 2 flank lick, 3 sitting tall

private:
    struct LegPose {
        int du = 0;
        int lift = 0;
    };
    PixelCanvas side(int frame, const std::array<LegPose, 4>& legs, bool eating) const;
    struct FrontPose {
        int headTilt = 0;  // art pixels, to the viewer's right
        int tail = 0;      // tail tip swing
        int earDroop = 0;  // relaxed ears
        int earTwitch = 0; // the right ear flicks out
        bool blink = false;
        bool happy = false; // ^ ^ eyes and blush
        int raisePaw = 0;   // grooming: 0 none, 1 to the mouth, 2 over the face
        bool flank = false; // grooming: head turned down to the flank
        bool tall = false;
        bool tongue = false;
    };
    PixelCanvas front(const FrontPose& pose, int height) const;
    void finish(PixelCanvas& art) const;

    const Coat& m_coat;
    int m_shift = 0;
    std::array<int, 4> m_legLeft{}; // first art column of each leg
};
