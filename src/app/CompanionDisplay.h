#pragma once

#include <array>
#include <optional>
#include <string_view>

// Where the pet lives: in the Touch Bar, on the desktop, or in both places.
class CompanionDisplay {
public:
    enum Case : unsigned char { touchBar, desktop, both };

    constexpr CompanionDisplay(Case value) : m_value(value) {}

    static const std::array<CompanionDisplay, 3> allCases;

    // Exact, case-sensitive match of a stored raw value ("touchBar"), nothing else.
    static constexpr std::optional<CompanionDisplay> fromRawValue(std::string_view raw)
    {
        for (CompanionDisplay display : {touchBar, desktop, both}) {
            if (display.rawValue() == raw)
                return display;
        }
        return std::nullopt;
    }

    constexpr Case value() const { return m_value; }
    // Position in allCases, which is also the settings pop-up's entry.
    constexpr int index() const { return static_cast<int>(m_value); }

    constexpr std::string_view rawValue() const
    {
        switch (m_value) {
        case touchBar:
            return "touchBar";
        case desktop:
            return "desktop";
        case both:
            return "both";
        }
        return "desktop";
    }

    constexpr std::string_view title() const
    {
        switch (m_value) {
        case touchBar:
            return "Touch Bar";
        case desktop:
            return "Desktop";
        case both:
            return "Desktop + Touch Bar";
        }
        return "Desktop";
    }

    constexpr bool usesTouchBar() const { return m_value != desktop; }
    constexpr bool usesDesktop() const { return m_value != touchBar; }

    constexpr bool operator==(const CompanionDisplay&) const = default;

private:
    Case m_value;
};

inline constexpr std::array<CompanionDisplay, 3> CompanionDisplay::allCases = {
    CompanionDisplay::touchBar, CompanionDisplay::desktop, CompanionDisplay::both};
