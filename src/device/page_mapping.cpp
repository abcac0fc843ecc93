#include "device/page_mapping.h"

#include <algorithm>
#include <cmath>

namespace kvel {

namespace {

// A length in pixels: finite and within the pixel limit; a NaN is 0.
double limit_length(double pixels) {
  if (std::isnan(pixels)) return 0;
  return std::clamp(pixels, -PageMapping::kPixelLimit, PageMapping::kPixelLimit);
}

}  // namespace

PixelPoint limit_pixel(double x, double y) {
  const double limit = PageMapping::kPixelLimit;
  if (std::isinf(x) || std::isinf(y)) {
    double lx = std::isinf(x) ? std::copysign(limit, x) : 0.0;
    double ly = std::isinf(y) ? std::copysign(limit, y) : 0.0;
    return {lx, ly};
  }
  double farthest = std::max(std::fabs(x), std::fabs(y));
  if (farthest <= limit) return {x, y};
  double shrink = limit / farthest;
  return {std::trunc(x * shrink), std::trunc(y * shrink)};
}

// for_page: the scale uses the sizes' magnitudes and stays within bounds, so an empty,
// negative, infinite or NaN size cannot give a scale that divides by zero or overflows.
PageMapping PageMapping::for_page(double width, double height, int max_x, int max_y) {
  double scale = std::min(kAreaWidth / std::fabs(width), kAreaHeight / std::fabs(height));
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  scale = std::clamp(scale, kMinimumScale, kMaximumScale);
  PageMapping mapping;
  mapping.scale = scale;
  mapping.x_pixels_per_cm = (static_cast<double>(max_x) - kMarginColumns) * scale / kAreaWidth;
  mapping.y_pixels_per_cm = (static_cast<double>(max_y) - kMarginRows) * scale / kAreaHeight;
  mapping.y_origin = static_cast<double>(max_y) - kStatusRows;
  return mapping;
}

// page_to_pixel: column trunc(x·sx) + 1, row y0 - trunc(y·sy), within the pixel limit.
std::optional<PixelPoint> PageMapping::page_to_pixel(double x, double y) const {
  double column = std::trunc(x * x_pixels_per_cm) + 1;
  double row = y_origin - std::trunc(y * y_pixels_per_cm);
  if (std::isnan(column) || std::isnan(row)) return std::nullopt;
  return limit_pixel(column, row);
}

PixelPoint PageMapping::lengths_to_pixels(double across, double up) const {
  double x = std::trunc(across * x_pixels_per_cm + 1);
  double y = std::trunc(up * y_pixels_per_cm);
  return {limit_length(x), limit_length(y)};
}

PixelPoint PageMapping::page_corner(double width, double height) const {
  return limit_pixel(std::floor(width * x_pixels_per_cm + 2.0),
                     std::floor(y_origin - height * y_pixels_per_cm - 1));
}

}  // namespace kvel
