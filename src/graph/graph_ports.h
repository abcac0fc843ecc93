// What the graph module draws its texts and boxes with, as small interfaces that
// main/graph_connection connects: texts typeset and measured by the typesetter, and the box
// shapes of the graphics core.
#pragma once

#include <string_view>

#include "expr/expression_ports.h"

namespace kvel::graph {

// Axis labels, titles and key texts.
class GraphText {
 public:
  virtual ~GraphText() = default;
  // Draws `text` at the current point in the current font, `height` user units high,
  // placed by the justification code `justify` (bits 4-7 horizontal, 0-3 vertical, bit 8
  // baseline).
  virtual void draw(std::string_view text, double height, int justify) = 0;
  // The box of `text` in the current font, `height` high, relative to its start point.
  virtual Box measure(std::string_view text, double height) = 0;
};

// Boxes in user coordinates; both leave the current point where it was.
class GraphShapes {
 public:
  virtual ~GraphShapes() = default;
  virtual void box(double x1, double y1, double x2, double y2) = 0;
  virtual void fill_box(double x1, double y1, double x2, double y2) = 0;
};

}  // namespace kvel::graph
