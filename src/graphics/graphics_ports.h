// What the graphics core and the markers ask of the layers above them, as small interfaces
// that main/ connects: the font table's metrics and the typesetter.
#pragma once

#include <string_view>

#include "base/memory.h"
#include "device/geometry.h"

namespace kvel {

// What the graphics core and the markers ask of the font table (text/font_table), which
// main/ connects.
// It is also what the allocator asks for memory (base/memory).
class FontPort : public MemoryReleaser {
 public:
  // Makes sure the metrics of font `font` are loaded (set_font).
  virtual void ensure_font_metrics(int font) = 0;
  // The box of character `code` of font `font` in units of the text height, measured from
  // its origin (draw_char, font markers).
  virtual Box char_bbox(int font, int code) = 0;
  // release_font_memory: gives the font caches' memory back before a page opens (G_OPEN).
  // The number of the font named `name` (font markers).
  virtual int cvtfont(std::string_view name) = 0;
};

// What the graphics core asks of the typesetter (text/typesetter), which main/ connects.
class TextPort {
 public:
  virtual ~TextPort() = default;
  // Typesets `text` at the current point in a box `width` wide (0 = unlimited) with the
  // justification code `justify`, `height` user units high (show_text). Returns the height in
  // force when the text ends: `height`, or the one the text set at its top level.
  virtual double draw_text(std::string_view text, double width, int justify, double height) = 0;
  // Resets the character definitions (reset_graphics_state).
  virtual void reset_chardefs() = 0;
};

}  // namespace kvel
