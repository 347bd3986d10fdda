#pragma once

#include <QString>

// The rules for the name a person gives their cat.
namespace Nickname {

// Characters as a person counts them (grapheme clusters): a flag, an emoji with a skin tone or a letter
// with a combining accent is one.
inline constexpr int maximumLength = 30;

// What a naming entry stores: white space and line breaks dropped from both ends, then at most the first
// `maximumLength` characters, never cutting a character in half. Empty when nothing is left.
QString fromEntry(const QString& text);

// The naming field's placeholder: the cat's name up to, not including, the first " (" ("Biscuit (Rust)"
// gives "Biscuit"); the whole name when it has none.
QString placeholderFor(const QString& catName);

} // namespace Nickname
