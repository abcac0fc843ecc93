// A glyph program (device/glyph_program.h) read into a path in glyph units (thousandths of
// the text height, from the glyph's origin, y upwards), for the file devices that define
// each glyph once as a glyph of a font of their output.
#pragma once

#include <cstdint>
#include <span>

#include "device/page_output.h"

namespace kvel {

struct GlyphShape {
  PathBuilder path;
  // Whether the program only fills its outline in the pen colour (one path, nonzero rule):
  // such a glyph can be a glyph of an output font. One that strokes, fills white or sets a
  // line width is drawn through the core instead.
  bool fills_only = true;
  PageBox box;  // of the outline, glyph units
};

// The path of `program`: its moves, lines, curves and closes as the graphics core draws them.
GlyphShape glyph_shape(std::span<const std::uint8_t> program);

}  // namespace kvel
