// The page on the PC screen: page centimetres to pixels.
//
// The screen is a drawing area of 21 x 18 cm above a two-line status area of 21 pixel rows.
// A page of w x h cm is scaled by s = min(21/w, 18/h) into that area: sx = (max x - 2)·s/21
// pixels per cm across, sy = (max y - 22)·s/18 pixels per cm up, and page y = 0 lies on pixel
// row y0 = max y - 21. Page point (x, y) is pixel column trunc(x·sx) + 1, row
// y0 - trunc(y·sy).
#pragma once

#include <optional>

namespace kvel {

// A pixel position of the screen as the raster takes it: whole pixels held as doubles, always
// finite, and kept within `PageMapping::kPixelLimit` of the origin.
struct PixelPoint {
  double x = 0;
  double y = 0;
};

// The page-to-pixel mapping of one page.
struct PageMapping {
  // The drawing area the page is fitted into, cm.
  static constexpr double kAreaWidth = 21.0;
  static constexpr double kAreaHeight = 18.0;
  // Pixel columns and rows the mapping keeps free (the status area takes the bottom rows).
  static constexpr int kMarginColumns = 2;
  static constexpr int kMarginRows = 22;
  static constexpr int kStatusRows = 21;
  // The scale of a page is kept within these bounds, so that no page size, however small,
  // large or invalid, can make the mapping divide by zero or overflow.
  static constexpr double kMinimumScale = 1e-15;
  static constexpr double kMaximumScale = 1e15;
  // Pixel coordinates farther than this from the origin are brought in along the line to the
  // origin (the raster cuts everything to the screen anyway).
  static constexpr double kPixelLimit = 1e15;

  double scale = 1;           // s: screen centimetres per page centimetre
  double x_pixels_per_cm = 1; // sx
  double y_pixels_per_cm = 1; // sy
  double y_origin = 0;        // y0: the pixel row of page y = 0

  // The mapping of a page of `width` x `height` cm on a screen whose last pixel column and row
  // are `max_x` and `max_y`.
  static PageMapping for_page(double width, double height, int max_x, int max_y);

  // Page point (x, y) as a pixel; nothing for a NaN.
  std::optional<PixelPoint> page_to_pixel(double x, double y) const;
  // The pixel lengths of page lengths `across` and `up`: across plus one (as the column
  // offset), both truncated and within the pixel limit.
  PixelPoint lengths_to_pixels(double across, double up) const;
  // The far corner of the white page rectangle of a `width` x `height` cm page: column
  // floor(w·sx + 2), row floor(y0 - h·sy - 1), within the pixel limit.
  PixelPoint page_corner(double width, double height) const;
};

// Brings a finite or infinite pixel position within the pixel limit along the line to the
// origin, so a line from the screen towards it keeps its direction; an infinite coordinate
// becomes the limit in its direction.
PixelPoint limit_pixel(double x, double y);

}  // namespace kvel
