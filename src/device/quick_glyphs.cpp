/*
 * Runs a glyph program and draws its outline as straight raster lines. The current point and the
 * contour start are kept in glyph units and turned into pixels only when a line is drawn. Curves
 * are cut into a few chords, the number depending on their size in pixels. The caller gives the
 * scale in the placement, and pixels_per_height computes such a scale within bounds that keep the
 * integer products small.
 */
#include "device/quick_glyphs.h"

#include <algorithm>
#include <cmath>

#include "device/glyph_program.h"

namespace kvel {

namespace {

// What the quick glyphs report (a printf format, checked against its argument where it is used).
namespace texts {
constexpr const char* kBadGlyphCode = "Error in mychar pcode %d \n";
}  // namespace texts

}  // namespace

std::int64_t QuickGlyphRenderer::pixels_per_height(double height, double pixels_per_cm) {
  const double pixels = std::floor(height * pixels_per_cm);
  // NaN is sorted out and the range limited before the cast, which is undefined for values that do
  // not fit. A height of 0.5 cm at 37 pixels per cm is 18.5 and gives 18.
  if (std::isnan(pixels)) return 0;
  return static_cast<std::int64_t>(std::clamp(pixels, static_cast<double>(-kMaxGlyphPixels),
                                              static_cast<double>(kMaxGlyphPixels)));
}

// draw: the program read op by op; it ends at op 0 or 15, at an unknown op (reported) and at
// an op whose operands are cut off.
void QuickGlyphRenderer::draw(platform::Raster& raster, std::span<const std::uint8_t> program,
                              const QuickGlyphPlacement& placement) {
  const std::int64_t kx = placement.kx, ky = placement.ky;
  const auto px = static_cast<std::int64_t>(placement.origin.x);
  const auto py = static_cast<std::int64_t>(placement.origin.y);
  auto to_pixel = [&](std::int64_t gx, std::int64_t gy) {
    // The product comes before the division, or points below 1000 units would all fall on the
    // origin: kx = 18 and gx = 450 give 8100 / 1000 = 8.
    return limit_pixel(static_cast<double>(px + kx * gx / kGlyphUnits),
                       static_cast<double>(py - ky * gy / kGlyphUnits));
  };

  // Keeping glyph units stops rounding from adding up: at kx = 18, three steps of 50 units reach
  // pixel 2, while each alone is 0 pixels.
  std::int64_t gx = 0, gy = 0;            // the last glyph point
  std::int64_t start_x = 0, start_y = 0;  // the contour start
  auto line_to = [&](std::int64_t x, std::int64_t y) {
    PixelPoint from = to_pixel(gx, gy), to = to_pixel(x, y);
    raster.line(from.x, from.y, to.x, to.y);
    gx = x;
    gy = y;
  };
  GlyphReader reader(program);
  GlyphInstruction instruction;
  for (;;) {
    const GlyphStep step = reader.next(instruction);
    if (step == GlyphStep::Unknown)
      m_messages.emit_message(texts::kBadGlyphCode, instruction.code);
    if (step != GlyphStep::Instruction) return;
    std::array<std::int64_t, kMaxGlyphOperands> v{};
    for (int i = 0; i < instruction.count; ++i)
      v[static_cast<std::size_t>(i)] = instruction.operands[static_cast<std::size_t>(i)];
    switch (instruction.op) {
      case GlyphOp::End:
      case GlyphOp::Stop: return;
      // A move is absolute, while lines and curves count from the current point.
      case GlyphOp::Move:
        gx = start_x = v[0];
        gy = start_y = v[1];
        break;
      case GlyphOp::Line: line_to(gx + v[0], gy + v[1]); break;
      case GlyphOp::Curve: {
        const PixelPoint p0 = to_pixel(gx, gy);
        // Each control point is relative to the one before it, not to the curve's start.
        const std::int64_t x1 = gx + v[0], y1 = gy + v[1];
        const std::int64_t x2 = x1 + v[2], y2 = y1 + v[3];
        const std::int64_t x3 = x2 + v[4], y3 = y2 + v[5];
        const PixelPoint p1 = to_pixel(x1, y1), p2 = to_pixel(x2, y2), p3 = to_pixel(x3, y3);
        // The chord is the sum of both distances: 12 across and 9 up make 21, so 7 segments. A
        // closed curve has chord 0 and still gets one.
        const double chord = std::fabs(p3.x - p0.x) + std::fabs(p3.y - p0.y);
        const int segments = static_cast<int>(std::clamp(
            std::ceil(chord / kGlyphCurvePixelsPerSegment), 1.0,
            static_cast<double>(kMaxGlyphCurveSegments)));
        PixelPoint last = p0;
        // At the last step t is 1 and only d remains, so the curve ends on p3.
        for (int i = 1; i <= segments; ++i) {
          const double t = static_cast<double>(i) / segments, u = 1 - t;
          const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          const PixelPoint next{std::trunc(a * p0.x + b * p1.x + c * p2.x + d * p3.x),
                                std::trunc(a * p0.y + b * p1.y + c * p2.y + d * p3.y)};
          raster.line(last.x, last.y, next.x, next.y);
          last = next;
        }
        gx = x3;
        gy = y3;
        break;
      }
      case GlyphOp::Close: line_to(start_x, start_y); break;
      case GlyphOp::Fill:
      case GlyphOp::Stroke:
      case GlyphOp::WhiteFill:
      case GlyphOp::LineWidth: break;
    }
  }
}

}  // namespace kvel
