#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The seven selectable cats: stored identifier, display name and the file stems of their sheets.
class Companion {
public:
    enum Case : std::uint8_t { biscuit, sunny, snow, midnight, mist, tuxedo, dumpling };

    constexpr Companion(Case value) : m_value(value) {}

    // Exact, case-sensitive match of a stored identifier ("tuxedo"), never of a display name.
    static std::optional<Companion> fromRawValue(std::string_view rawValue);

    static const std::array<Companion, 7> allCases;

    constexpr Case value() const { return m_value; }
    // Position in allCases (biscuit 0 ... dumpling 6).
    constexpr int index() const { return static_cast<int>(m_value); }

    std::string_view rawValue() const;
    std::string_view name() const;
    std::string_view spriteStem() const;
    std::string_view hugStem() const;

    constexpr bool operator==(const Companion&) const = default;

private:
    Case m_value;
};

inline constexpr std::array<Companion, 7> Companion::allCases = {
    Companion::biscuit, Companion::sunny,  Companion::snow,     Companion::midnight,
    Companion::mist,    Companion::tuxedo, Companion::dumpling,
};
