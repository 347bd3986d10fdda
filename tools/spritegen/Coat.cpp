/*
 * Defines the looks of the seven cats. Each starts as a short list of tones, which is spread over
 * the full ink palette with shared colours for things like the bowl and the blush. Markings, build
 * and special colours are then set on the finished coat, and the whole set is built once and
 * handed out by reference.
 */
#include "Coat.h"

namespace {

// Filled by position in build(), so the order matters: shade comes before light.
struct Tones {
    QRgb base, shade, light, outline, belly, bellyShade, earInner, nose, iris;
};

Palette paletteFrom(const Tones& t)
{
    Palette p{};
    const auto set = [&p](Ink ink, QRgb colour) { p[static_cast<std::size_t>(ink)] = colour; };
    set(Ink::none, qRgba(0, 0, 0, 0));
    set(Ink::outline, t.outline);
    set(Ink::rim, t.light);
    set(Ink::base, t.base);
    set(Ink::shade, t.shade);
    set(Ink::light, t.light);
    set(Ink::belly, t.belly);
    set(Ink::bellyShade, t.bellyShade);
    set(Ink::paw, t.belly);
    set(Ink::pawShade, t.bellyShade);
    set(Ink::stripe, t.shade);
    set(Ink::patch, t.shade);
    set(Ink::earInner, t.earInner);
    set(Ink::nose, t.nose);
    set(Ink::mouth, t.outline);
    set(Ink::iris, t.iris);
    set(Ink::pupil, qRgb(0x1d, 0x19, 0x24));
    set(Ink::glint, qRgb(0xff, 0xff, 0xff));
    set(Ink::blush, qRgb(0xf2, 0x86, 0x9a));
    set(Ink::tongue, qRgb(0xee, 0x6f, 0x86));
    set(Ink::bowl, qRgb(0x4f, 0x8f, 0xd8));
    set(Ink::bowlShade, qRgb(0x2f, 0x5f, 0xa4));
    set(Ink::bowlLight, qRgb(0x9c, 0xc9, 0xf4));
    set(Ink::food, qRgb(0xa8, 0x62, 0x2e));
    // Tones are written without alpha, so 0xC8642D becomes 0xFFC8642D here. Entries equal to p[0]
    // stay transparent, which includes inks left unset and would include a tone of pure 0x000000.
    for (auto& colour : p)
        if (colour != p[0])
            colour |= 0xff000000u;
    return p;
}

Coat make(const char* raw, const Tones& tones, std::array<double, 4> anchors)
{
    Coat coat;
    coat.rawValue = raw;
    coat.palette = paletteFrom(tones);
    coat.anchors = anchors;
    return coat;
}

std::array<Coat, 7> build()
{
    Coat biscuit = make(
        "biscuit", {0xC8642D, 0x9E4A22, 0xE8935A, 0x4A2212, 0xF2C9A0, 0xDDA87C, 0xF4A7B5, 0xE07A8A, 0x8CCB52},
        {20.5, 36, 54, 66});
    biscuit.stripes = true;
    // Replaces the default stripe colour, which is the shade tone. The alpha pass has already run,
    // so colours assigned here must carry their own FF.
    biscuit.palette[static_cast<std::size_t>(Ink::stripe)] = 0xFF8A3B1A;

    Coat sunny = make(
        "sunny", {0xE8B04A, 0xC48A2C, 0xF6D283, 0x6B4A16, 0xFBEBC4, 0xEBD29E, 0xF4A7B5, 0xE8868F, 0x6FB86A},
        {20, 36, 54, 66});

    Coat snow = make(
        "snow", {0xF4F4F2, 0xCDD0D9, 0xFFFFFF, 0x646976, 0xFFFFFF, 0xE2E4EA, 0xF4A7B5, 0xF08FA2, 0x6FA8DC},
        {19.5, 35, 53, 65});

    Coat midnight =
        make("midnight",
             {0x2A2A33, 0x1B1B22, 0x4A4E63, 0x15161E, 0x353645, 0x262633, 0x8A5A70, 0xB86A84, 0xD8E65A},
             {20, 35.5, 54, 65});
    midnight.rim = true;
    midnight.palette[static_cast<std::size_t>(Ink::rim)] = 0xFF6A74A0;

    Coat mist = make(
        "mist", {0xB7A6CF, 0x9683B3, 0xD6CBE6, 0x4E4266, 0xE6DEF0, 0xCFC3E0, 0xF4A7C4, 0xE68AAE, 0x7CC6A8},
        {20, 35.5, 54, 65.5});

    Coat tuxedo = make(
        "tuxedo", {0x26262C, 0x17171C, 0x44444F, 0x121217, 0xF2F2F0, 0xC9CAD2, 0xE59AAE, 0xE9849C, 0x9BD36A},
        {20, 34.5, 53, 65});
    // Paws take the belly tone, so the near-white belly also whitens the paws.
    tuxedo.tuxedo = true;
    tuxedo.rim = true;
    tuxedo.palette[static_cast<std::size_t>(Ink::rim)] = 0xFF666A80;

    Coat dumpling =
        make("dumpling",
             {0xE3CDA9, 0xC2A57C, 0xF3E4C8, 0x5A4636, 0xFBF3E4, 0xE6D6BC, 0xF4A7B5, 0xE48A94, 0x4FA394},
             {19, 32, 50, 63});
    dumpling.patches = true;
    dumpling.chubby = true;
    dumpling.palette[static_cast<std::size_t>(Ink::patch)] = 0xFFB07A46;

    return {biscuit, sunny, snow, midnight, mist, tuxedo, dumpling};
}

} // namespace

// Built on the first call and kept until the program ends, so an artist may hold a reference to
// one of these coats.
const std::array<Coat, 7>& Coat::all()
{
    static const std::array<Coat, 7> coats = build();
    return coats;
}
