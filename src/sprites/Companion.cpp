/*
 * Answers questions about a cat from one constant table, indexed by the cat's enum value. The
 * returned views point at string literals, so they stay valid for the whole run.
 */
#include "Companion.h"

namespace {

struct Entry {
    std::string_view rawValue;
    std::string_view name;
    std::string_view spriteStem;
    std::string_view hugStem;
};

// Rows must stay in the order of Companion::Case, because index() picks them directly: tuxedo has
// value 5 and reads the sixth row. Several cats may share a hug stem.
constexpr std::array<Entry, 7> entries = {{
    {"biscuit", "Biscuit (Rust)", "biscuit-v3", "hug-palettes-v3"},
    {"sunny", "Sunny (Golden)", "sunny-v2", "hug-colors-v1"},
    {"snow", "Snow (White)", "snow-v2", "hug-palettes-v3"},
    {"midnight", "Midnight (Black)", "midnight-v2", "hug-palettes-v3"},
    {"mist", "Mist (Lavender)", "mist-v2", "hug-palettes-v3"},
    {"tuxedo", "Oreo (Panda)", "tuxedo-v2", "hug-palettes-v3"},
    {"dumpling", "Dumpling (Chubby)", "dumpling-v1", "hug-colors-v1"},
}};

} // namespace

std::optional<Companion> Companion::fromRawValue(std::string_view rawValue)
{
    for (Companion c : allCases) {
        if (entries[c.index()].rawValue == rawValue)
            return c;
    }
    return std::nullopt;
}

std::string_view Companion::rawValue() const
{
    return entries[index()].rawValue;
}
std::string_view Companion::name() const
{
    return entries[index()].name;
}
std::string_view Companion::spriteStem() const
{
    return entries[index()].spriteStem;
}
std::string_view Companion::hugStem() const
{
    return entries[index()].hugStem;
}
