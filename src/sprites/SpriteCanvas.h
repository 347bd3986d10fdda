#pragma once

// The fixed square every sprite frame is normalised onto.
namespace SpriteCanvas {

inline constexpr int side = 96; // px, width and height

} // namespace SpriteCanvas
