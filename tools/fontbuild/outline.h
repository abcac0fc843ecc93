// Glyph shapes as the font build tool holds them before they become glyph programs: contours
// of lines and cubic Bezier curves in thousandths of the text height, origin at the glyph's
// origin on the baseline, y upwards. Simplifying a shape within a tolerance and encoding it as
// `mychar` p-code are here too.
#pragma once

#include <cstdint>
#include <vector>

namespace kvel::fontbuild {

struct Pt {
  double x = 0;
  double y = 0;
};

// One piece of a contour from the end of the piece before: a line to `end`, or a cubic curve
// with control points c1, c2.
struct Segment {
  bool curve = false;
  Pt c1;
  Pt c2;
  Pt end;
};

struct Contour {
  Pt start;
  std::vector<Segment> segments;
  bool closed = true;  // outlines are closed; strokes of a plotter font are open
};

// How a glyph's path is painted once it is built.
enum class Paint {
  Fill,             // op 5
  Stroke,           // op 6
  WhiteFillStroke,  // op 7 (white fill in a saved state), then op 6
};

struct Shape {
  std::vector<Contour> contours;
  Paint paint = Paint::Fill;
};

// What simplification did to a shape, summed over a font.
struct SimplifyStats {
  int curves_to_lines = 0;
  int curves_merged = 0;
  int lines_merged = 0;
  int segments_dropped = 0;  // of zero length after rounding
};

// The glyph program of `shape`: coordinates rounded to whole units, curves within `tolerance`
// units of a line drawn as lines, neighbouring curves and lines that one piece describes
// within `tolerance` merged, zero-length pieces dropped, the closing line of a closed contour
// left to op 4. An empty shape gives an empty program (no end byte either).
std::vector<std::uint8_t> encode_shape(const Shape& shape, double tolerance, SimplifyStats& stats);

// The bounding box of a shape's points (control points included); false when it has none.
bool shape_bounds(const Shape& shape, double& x1, double& y1, double& x2, double& y2);

}  // namespace kvel::fontbuild
