#include "device/glyph_shape.h"

#include "device/glyph_program.h"

namespace kvel {

// glyph_shape: the reader's walk, as draw_glyph_outline makes it: moves from the origin,
// lines and curves relative to the current point, each control point to the one before.
GlyphShape glyph_shape(std::span<const std::uint8_t> program) {
  GlyphShape shape;
  GlyphReader reader(program);
  GlyphInstruction in;
  double x = 0, y = 0;
  std::size_t filled = 0;  // elements that a fill has covered
  for (bool running = true; running;) {
    const GlyphStep step = reader.next(in);
    if (step != GlyphStep::Instruction) {
      // A program that cuts off or holds an unknown op is left to the core, which reports it.
      if (step == GlyphStep::Unknown || step == GlyphStep::Cut) shape.fills_only = false;
      break;
    }
    const auto& v = in.operands;
    switch (in.op) {
      case GlyphOp::End: running = false; break;
      case GlyphOp::Move:
        x = v[0], y = v[1];
        shape.path.move_to(x, y);
        break;
      case GlyphOp::Line:
        x += v[0], y += v[1];
        shape.path.line_to(x, y);
        break;
      case GlyphOp::Curve: {
        const double x1 = x + v[0], y1 = y + v[1];
        const double x2 = x1 + v[2], y2 = y1 + v[3];
        x = x2 + v[4], y = y2 + v[5];
        shape.path.curve_to(x1, y1, x2, y2, x, y);
        break;
      }
      case GlyphOp::Close:
        shape.path.close();
        x = shape.path.last_x(), y = shape.path.last_y();
        break;
      case GlyphOp::Fill: filled = shape.path.size(); break;
      case GlyphOp::Stroke:
      case GlyphOp::WhiteFill:
      case GlyphOp::LineWidth: shape.fills_only = false; break;
      case GlyphOp::Stop: running = false; break;
    }
  }
  // Outline drawn after the last fill is not painted by the core.
  if (filled != shape.path.size()) shape.fills_only = false;
  for (const PathElement& e : shape.path.elements()) {
    if (e.op == PathOp::Close) continue;
    const int points = e.op == PathOp::Curve ? 3 : 1;
    for (int i = 0; i < points; ++i)
      shape.box.add(e.v[static_cast<std::size_t>(2 * i)], e.v[static_cast<std::size_t>(2 * i + 1)], 0);
  }
  return shape;
}

}  // namespace kvel
