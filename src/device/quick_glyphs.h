// The screen's quick stroke-glyph renderer: a glyph program drawn straight into pixels with
// integer arithmetic, outlines only, each line as it comes. The screen uses it for the
// everyday fonts when no transform is active.
//
// Glyph point (gx, gy) is pixel (px + kx·gx/1000, py - ky·gy/1000) from the origin pixel
// (px, py), kx and ky being the text height in whole pixels across and up. Moves, lines,
// curves and closes draw; fills, strokes and widths are passed over.
#pragma once

#include <cstdint>
#include <span>

#include "base/messages.h"
#include "device/page_mapping.h"
#include "platform/raster.h"

namespace kvel {

// Where and how large a quick glyph is drawn.
struct QuickGlyphPlacement {
  PixelPoint origin;    // the pixel of the glyph origin
  std::int64_t kx = 0;  // pixels per text height across
  std::int64_t ky = 0;  // pixels per text height up
};

class QuickGlyphRenderer {
 public:
  // Glyph units per text height.
  static constexpr int kGlyphUnits = 1000;
  // The pixels per text height stay within this, whatever the height, so the renderer's
  // integer arithmetic cannot overflow.
  static constexpr std::int64_t kMaxGlyphPixels = 1000000;
  // A glyph curve is flattened into one segment per this many pixels of its chord, within
  // 1 to kMaxGlyphCurveSegments segments.
  static constexpr double kGlyphCurvePixelsPerSegment = 3.0;
  static constexpr int kMaxGlyphCurveSegments = 12;

  // Unknown op codes are reported through `messages`.
  explicit QuickGlyphRenderer(Messages& messages) : m_messages(messages) {}

  // The whole pixels per text height of a text `height` cm high at `pixels_per_cm` (floored,
  // within kMaxGlyphPixels; 0 for a NaN).
  static std::int64_t pixels_per_height(double height, double pixels_per_cm);

  // Draws `program` into `raster` in its current colour.
  void draw(platform::Raster& raster, std::span<const std::uint8_t> program,
            const QuickGlyphPlacement& placement);

 private:
  Messages& m_messages;
};

}  // namespace kvel
