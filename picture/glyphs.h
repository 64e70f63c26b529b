// The pictures' letters: printable ASCII in a five by seven grid.
#pragma once

namespace sx::picture {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Whether the pixel at (column, row) of the letter `c` is ink; a character
// outside printable ASCII is a box.
bool GlyphPixel(char c, int column, int row);

}  // namespace sx::picture
