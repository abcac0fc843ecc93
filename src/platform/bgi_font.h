// The 8 x 8 bitmap font of the graphics screen's default text style: KVEL's own drawing of the
// printable ASCII characters, each 5 pixels wide and 7 high in an 8 x 8 cell, with the
// descenders of g, j, p, q and y (and the comma) reaching into the cell's last row.
#pragma once

#include <array>
#include <cstdint>

namespace kvel::platform {

inline constexpr int kFontCellSize = 8;  // pixels across and down one character cell

// One glyph: a byte per row from the top, bit 7 the leftmost pixel.
using GlyphBitmap = std::array<std::uint8_t, kFontCellSize>;

// The glyph of byte `code`; codes without a drawing of their own (control characters and
// bytes 127-255) get a hollow box, so that they show up as something.
const GlyphBitmap& font_glyph(std::uint8_t code);

// True when pixel (column, row) of a glyph is set; both 0-7.
constexpr bool glyph_pixel(const GlyphBitmap& glyph, int column, int row) {
  return (glyph[static_cast<std::size_t>(row)] >> (7 - column) & 1) != 0;
}

}  // namespace kvel::platform
