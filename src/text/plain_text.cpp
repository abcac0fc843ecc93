/*
 * Turns a string into font character codes and draws them as one line, advancing by each
 * character's plain width. Drawing takes two passes over the same code list: the first adds up
 * widths and glyph heights into a box, the second draws from the start point that the
 * justification derives from that box. Both passes scale by the text height read once at the
 * start.
 */
#include "text/plain_text.h"

#include <algorithm>
#include <charconv>

#include "graphics/graphics_state.h"
#include "text/font_table.h"

namespace kvel {

std::vector<int> plain_text_codes(std::string_view text) {
  constexpr std::string_view kCharEscape = "\\char{";
  std::vector<int> codes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, kCharEscape.size()) == kCharEscape) {
      std::size_t digits = i + kCharEscape.size();
      std::size_t close = text.find('}', digits);
      int code = 0;
      if (close != std::string_view::npos) {
        auto [end, error] = std::from_chars(text.data() + digits, text.data() + close, code);
        // The number must fill the braces exactly: \char{65} gives 65, while \char{300} or
        // \char{6x} falls through and is set byte by byte from its backslash.
        if (error == std::errc() && end == text.data() + close && code >= 1 && code <= 255) {
          codes.push_back(code);
          i = close + 1;
          continue;
        }
      }
    }
    auto byte = static_cast<unsigned char>(text[i++]);
    if (byte != 0) codes.push_back(byte);
  }
  return codes;
}

void draw_plain_text(FontTable& fonts, GraphicsState& g, std::string_view text, int justify) {
  const int font = g.get_font();
  const double height = g.get_text_height();
  std::vector<int> codes = plain_text_codes(text);
  if (codes.empty()) return;

  // The line's box in text-height units: widths side by side, the glyphs' heights.
  const FontEntry* entry = nullptr;
  fonts.ensure_font_metrics(font);
  entry = fonts.font_entry(font);
  double width = 0, bottom = 0, top = 0;
  for (int code : codes) {
    CharBox box = fonts.char_bbox(font, code);
    // Both limits start at 0, so the box includes the baseline even when no glyph touches it.
    bottom = std::min(bottom, static_cast<double>(box.y1));
    top = std::max(top, static_cast<double>(box.y2));
    if (entry && entry->metrics) width += entry->metrics[code].width;
  }
  Bounds line;
  line.xmin = 0;
  line.ymin = bottom * height;
  line.xmax = width * height;
  line.ymax = top * height;

  Point at = g.get_current_point();
  double x = at.x, y = at.y;
  GraphicsState::place_justified(x, y, line, justify);
  for (int code : codes) {
    g.move_to(x, y);
    g.draw_char(font, code);
    // The metrics may have been released by a memory shortage while drawing; ask again.
    entry = fonts.font_entry(font);
    if (entry && entry->metrics) x += entry->metrics[code].width * height;
  }
  g.move_to(x, y);
}

}  // namespace kvel
