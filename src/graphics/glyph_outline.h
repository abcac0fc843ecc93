// The glyph outline: a character's glyph program (device/glyph_program.h) drawn through the
// graphics core at the current point, for a device that does not draw the character itself.
#pragma once

#include <cstdint>
#include <span>

#include "graphics/graphics_state.h"

namespace kvel {

// Runs `program` at the current point, scaled to `height` user units: the outline is drawn
// in the pen colour with the font line width and round joins, as one path; the pen is given
// back as it was, except that the fill colour stays the pen colour. The number of bytes of
// the program that ran: up to op 0 or 15 or a cut operand (the whole program then), or past
// an unknown op.
int draw_glyph_outline(GraphicsState& g, std::span<const std::uint8_t> program, double height);

}  // namespace kvel
