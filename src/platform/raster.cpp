#include "platform/raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "platform/bgi_font.h"
#include "platform/graphics_presenter.h"

namespace kvel::platform {

namespace {

struct ResultText {
  GraphResult result;
  std::string_view text;
};

// The text of every result code.
constexpr ResultText kResultTexts[] = {
    {GraphResult::Ok, "No error"},
    {GraphResult::NoInitGraph, "Graphics not initialised"},
    {GraphResult::NotDetected, "No graphics screen found"},
    {GraphResult::FileNotFound, "Graphics driver file not found"},
    {GraphResult::InvalidDriver, "Unknown graphics driver"},
    {GraphResult::NoLoadMem, "Not enough memory for the graphics screen"},
    {GraphResult::NoScanMem, "Not enough memory to fill an area"},
    {GraphResult::NoFloodMem, "Not enough memory to flood an area"},
    {GraphResult::FontNotFound, "Font not found (only the bitmap font is built in)"},
    {GraphResult::NoFontMem, "Not enough memory for the font"},
    {GraphResult::InvalidMode,
     "Invalid graphics mode (VEL_SCREEN takes a size such as 800x600, 160x120 to 8192x8192)"},
    {GraphResult::Error, "Graphics error: an invalid colour, style or size"},
    {GraphResult::IoError, "Graphics input/output error"},
    {GraphResult::InvalidFont, "Invalid font"},
    {GraphResult::InvalidFontNum, "Invalid font number"},
    {GraphResult::InvalidVersion, "Invalid graphics driver version"},
};
constexpr std::string_view kUnknownResult = "Unknown graphics error";

struct StylePattern {
  LineStyle style;
  std::uint16_t pattern;
};

// The pixel pattern of each line style, bit 15 first along the line.
constexpr StylePattern kLinePatterns[] = {
    {LineStyle::Solid, 0xFFFF},   // every pixel
    {LineStyle::Dotted, 0xCCCC},  // 2 on, 2 off
    {LineStyle::Center, 0xFF18},  // a long dash and a short one
    {LineStyle::Dashed, 0xF8F8},  // 5 on, 3 off
    {LineStyle::UserBits, 0xFFFF},
};

// End points of lines within this many pixels of the origin are rasterised as they are;
// farther ones are first cut to the screen with this margin around it.
constexpr double kDirectLineLimit = 16777216.0;
constexpr double kLineClipMargin = 4.0;
// A text placed farther away than this cannot reach the screen.
constexpr double kTextPositionLimit = 1099511627776.0;

// The nearest pixel of a coordinate.
double round_pixel(double v) { return std::floor(v + 0.5); }

// True when none of the values is a NaN or an infinity.
bool all_finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The pixels lo..hi (inclusive, rounded inwards) that lie on an axis of `size` pixels; false
// when none does. `margin` extends the axis on both sides.
bool visible_range(double lo, double hi, int size, int margin, std::int64_t& first,
                   std::int64_t& last) {
  if (!(lo <= hi)) return false;  // also a NaN
  double a = std::max(std::ceil(lo), static_cast<double>(-margin));
  double b = std::min(std::floor(hi), static_cast<double>(size - 1 + margin));
  if (a > b) return false;
  first = static_cast<std::int64_t>(a);
  last = static_cast<std::int64_t>(b);
  return true;
}

// Cuts the segment (x1, y1)-(x2, y2) to the rectangle [x_min, x_max] x [y_min, y_max]
// (Cohen-Sutherland: an end outside is moved along the line onto the edge it lies beyond,
// in long double so that no difference or product of doubles overflows, and by the slope,
// so that a level or upright line stays exact however far its ends are); false when nothing
// of it is inside.
bool clip_segment(double& x1, double& y1, double& x2, double& y2, double x_min, double y_min,
                  double x_max, double y_max) {
  enum : int { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };
  long double ax = x1, ay = y1, bx = x2, by = y2;
  auto outcode = [&](long double x, long double y) {
    return (x < x_min ? kLeft : x > x_max ? kRight : 0) | (y < y_min ? kAbove : y > y_max ? kBelow : 0);
  };
  // Each pass puts one end onto an edge; two ends, two edges each, with room for rounding.
  constexpr int kPasses = 8;
  for (int pass = 0; pass < kPasses; ++pass) {
    int a = outcode(ax, ay), b = outcode(bx, by);
    if ((a | b) == 0) {
      x1 = static_cast<double>(ax);
      y1 = static_cast<double>(ay);
      x2 = static_cast<double>(bx);
      y2 = static_cast<double>(by);
      return true;
    }
    if (a & b) return false;
    const int code = a ? a : b;
    const long double dx = bx - ax, dy = by - ay;
    long double x = 0, y = 0;
    if (code & (kAbove | kBelow)) {
      y = (code & kAbove) ? y_min : y_max;
      x = ax + (y - ay) * (dx / dy);
    } else {
      x = (code & kLeft) ? x_min : x_max;
      y = ay + (x - ax) * (dy / dx);
    }
    if (a) {
      ax = x;
      ay = y;
    } else {
      bx = x;
      by = y;
    }
  }
  return false;
}

// The arc's angles made into a range of [0, 360): whole when the end is a full turn or more
// past the start; otherwise from start to end counter-clockwise, through 0 if need be.
struct AngleRange {
  bool whole = true;
  double start = 0, end = 0;

  static AngleRange of(int start, int end) {
    AngleRange range;
    range.whole = static_cast<std::int64_t>(end) - start >= 360;
    range.start = ((start % 360) + 360) % 360;
    range.end = ((end % 360) + 360) % 360;
    return range;
  }
  bool contains(double degrees) const {
    if (whole) return true;
    if (start <= end) return degrees >= start && degrees <= end;
    return degrees >= start || degrees <= end;
  }
};

// The parameter angle in degrees [0, 360) of the point (dx, dy) pixels from the centre of an
// ellipse with radii rx and ry, with y down on the screen.
double parameter_angle(double dx, double dy, double rx, double ry) {
  double a = rx > 0 ? dx / rx : 0.0;
  double b = ry > 0 ? -dy / ry : 0.0;
  double degrees = std::atan2(b, a) * (180.0 / std::numbers::pi);
  return degrees < 0 ? degrees + 360.0 : degrees;
}

}  // namespace

// The text of a result code.
std::string_view graph_error_message(GraphResult result) {
  for (const ResultText& entry : kResultTexts)
    if (entry.result == result) return entry.text;
  return kUnknownResult;
}

// The text of a result code given as its number.
std::string_view graph_error_message(int result) {
  return graph_error_message(static_cast<GraphResult>(result));
}

// The pixel pattern of a line style.
std::uint16_t line_style_pattern(LineStyle style) {
  for (const StylePattern& entry : kLinePatterns)
    if (entry.style == style) return entry.pattern;
  return 0xFFFF;
}

// A raster whose screen size comes from the VEL_SCREEN value `screen_setting`.
Raster::Raster(std::optional<std::string_view> screen_setting)
    : m_screen_size(parse_screen_size(screen_setting)) {}

// --- Detection, initialisation and modes

// The framebuffer driver is always there.
GraphicsDriver Raster::detect_graph() const { return GraphicsDriver{kVgaDriver, kVgaHighMode}; }

// Allocates the framebuffer of the configured size and enters graphics mode.
GraphResult Raster::init_graph(int driver, int mode, std::string_view driver_path) {
  if (driver == kDetectDriver) {
    GraphicsDriver detected = detect_graph();
    driver = detected.driver;
    mode = detected.mode;
  }
  GraphResult result = GraphResult::Ok;
  if (driver != kVgaDriver)
    result = GraphResult::InvalidDriver;
  else if (mode != kVgaHighMode || !m_screen_size)
    result = GraphResult::InvalidMode;
  if (result != GraphResult::Ok) {
    fail(result);
    return result;
  }
  if (m_framebuffer.width() != m_screen_size->width ||
      m_framebuffer.height() != m_screen_size->height)
    m_framebuffer = Framebuffer(*m_screen_size);
  m_initialised = true;
  set_graph_mode(mode);
  return GraphResult::Ok;
}

// Returns the last failure and forgets it.
GraphResult Raster::graph_result() {
  GraphResult result = m_result;
  m_result = GraphResult::Ok;
  return result;
}

// Clears the screen, restores the defaults and shows the screen again.
void Raster::set_graph_mode(int mode) {
  if (!ready()) return;
  if (mode != kVgaHighMode) {
    fail(GraphResult::InvalidMode);
    return;
  }
  graph_defaults();
  m_framebuffer.set_status_lines({}, {});
  clear_device();
  if (!m_graphics_mode) {
    m_graphics_mode = true;
    if (m_presenter) m_presenter->enter_graphics(m_framebuffer);
  }
}

// Stops showing the screen.
void Raster::restore_crt_mode() {
  if (!m_graphics_mode) return;
  m_graphics_mode = false;
  if (m_presenter) m_presenter->leave_graphics();
}

// Stops showing the screen and forgets the initialisation.
void Raster::close_graph() {
  restore_crt_mode();
  m_initialised = false;
}

// Every setting back to its default.
void Raster::graph_defaults() {
  m_position = {};
  m_colour = get_max_color();
  m_fill_style = FillStyle::Solid;
  m_fill_colour = get_max_color();
  m_line_style = LineStyle::Solid;
  m_line_pattern = line_style_pattern(LineStyle::Solid);
  m_thickness = LineThickness::Normal;
  m_write_mode = WriteMode::Copy;
  m_text_direction = TextDirection::Horizontal;
  m_char_size = 1;
  m_horizontal_justify = HorizontalJustify::Left;
  m_vertical_justify = VerticalJustify::Top;
}

// Colour 0 everywhere, position at the origin.
void Raster::clear_device() {
  if (!ready()) return;
  m_framebuffer.fill(0);
  m_position = {};
  after_drawing();
}

// True when the screen can be drawn on; otherwise records NoInitGraph.
bool Raster::ready() {
  if (m_initialised) return true;
  fail(GraphResult::NoInitGraph);
  return false;
}

// Marks the framebuffer changed and lets the presenter show it when due.
void Raster::after_drawing() {
  m_framebuffer.note_change();
  if (m_presenter && m_graphics_mode) m_presenter->refresh(Refresh::WhenDue);
}

// --- The screen

// The colour of a pixel, 0 outside the screen.
int Raster::get_pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_framebuffer.width() || y >= m_framebuffer.height()) return 0;
  return m_framebuffer.at(x, y);
}

// Sets one pixel, if it is on the screen.
void Raster::put_pixel(double x, double y, int colour) {
  if (!ready()) return;
  if (colour < 0 || colour > get_max_color()) {
    fail(GraphResult::Error);
    return;
  }
  std::int64_t px, py, unused;
  double rx = round_pixel(x), ry = round_pixel(y);
  if (!visible_range(rx, rx, m_framebuffer.width(), 0, px, unused) ||
      !visible_range(ry, ry, m_framebuffer.height(), 0, py, unused))
    return;
  m_framebuffer.at(static_cast<int>(px), static_cast<int>(py)) =
      static_cast<std::uint8_t>(colour);
  after_drawing();
}

// --- Current position and lines

// Sets the current position, whatever its value.
void Raster::move_to(double x, double y) { m_position = {x, y}; }

// Moves the current position by (dx, dy).
void Raster::move_rel(double dx, double dy) { move_to(m_position.x + dx, m_position.y + dy); }

// The position's x as an int pixel.
int Raster::get_x() const {
  double x = round_pixel(m_position.x);
  if (std::isnan(x)) return 0;
  return static_cast<int>(std::clamp(x, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The position's y as an int pixel.
int Raster::get_y() const {
  double y = round_pixel(m_position.y);
  if (std::isnan(y)) return 0;
  return static_cast<int>(std::clamp(y, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// A line from the current position, which moves to its end.
void Raster::line_to(double x, double y) {
  RasterPoint from = m_position;
  m_position = {x, y};
  if (!ready()) return;
  draw_line(from.x, from.y, x, y);
  after_drawing();
}

// A line by (dx, dy) from the current position.
void Raster::line_rel(double dx, double dy) { line_to(m_position.x + dx, m_position.y + dy); }

// A line that leaves the current position alone.
void Raster::line(double x1, double y1, double x2, double y2) {
  if (!ready()) return;
  draw_line(x1, y1, x2, y2);
  after_drawing();
}

// Rasterises a line in the line style, thickness and write mode: end points rounded to pixels
// (far ones first cut to the screen), a thick line as three lines side by side across its
// main direction.
void Raster::draw_line(double x1, double y1, double x2, double y2) {
  if (!all_finite({x1, y1, x2, y2})) return;
  x1 = round_pixel(x1);
  y1 = round_pixel(y1);
  x2 = round_pixel(x2);
  y2 = round_pixel(y2);
  double farthest = std::max({std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2)});
  if (farthest > kDirectLineLimit) {
    if (!clip_segment(x1, y1, x2, y2, -kLineClipMargin, -kLineClipMargin,
                      m_framebuffer.width() - 1 + kLineClipMargin,
                      m_framebuffer.height() - 1 + kLineClipMargin))
      return;
    x1 = round_pixel(x1);
    y1 = round_pixel(y1);
    x2 = round_pixel(x2);
    y2 = round_pixel(y2);
  }
  auto ix1 = static_cast<std::int64_t>(x1), iy1 = static_cast<std::int64_t>(y1),
       ix2 = static_cast<std::int64_t>(x2), iy2 = static_cast<std::int64_t>(y2);
  if (m_thickness == LineThickness::Normal) {
    draw_thin_line(ix1, iy1, ix2, iy2);
    return;
  }
  bool across_y = std::abs(ix2 - ix1) >= std::abs(iy2 - iy1);
  for (int offset = -1; offset <= 1; ++offset) {
    if (across_y)
      draw_thin_line(ix1, iy1 + offset, ix2, iy2 + offset);
    else
      draw_thin_line(ix1 + offset, iy1, ix2 + offset, iy2);
  }
}

// One pixel wide, along the main axis from the first point: the pixel of step i across is
// i * minor / major rounded, computed directly for the first step on the screen and then
// incrementally. Only steps on the screen are visited, so the cost is at most a screen's
// width or height. Pixel i is drawn when bit 15 - i mod 16 of the line pattern is set.
void Raster::draw_thin_line(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                            std::int64_t y2) {
  const std::int64_t dx = x2 - x1, dy = y2 - y1;
  const bool x_major = std::abs(dx) >= std::abs(dy);
  const std::int64_t steps = std::max(std::abs(dx), std::abs(dy));
  const std::int64_t rise = std::min(std::abs(dx), std::abs(dy));
  const std::int64_t major0 = x_major ? x1 : y1, minor0 = x_major ? y1 : x1;
  const std::int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t major_size = x_major ? m_framebuffer.width() : m_framebuffer.height();
  const std::int64_t minor_size = x_major ? m_framebuffer.height() : m_framebuffer.width();
  const auto colour = static_cast<std::uint8_t>(m_colour);

  std::int64_t first = 0, last = 0;
  if (major_step > 0) {
    first = std::max<std::int64_t>(0, -major0);
    last = std::min(steps, major_size - 1 - major0);
  } else {
    first = std::max<std::int64_t>(0, major0 - (major_size - 1));
    last = std::min(steps, major0);
  }
  if (first > last) return;

  const std::int64_t denominator = 2 * std::max<std::int64_t>(steps, 1);
  std::int64_t numerator = 2 * first * rise + steps;
  std::int64_t across = numerator / denominator;
  std::int64_t remainder = numerator % denominator;
  for (std::int64_t i = first; i <= last; ++i) {
    std::int64_t minor = minor0 + minor_step * across;
    if (minor >= 0 && minor < minor_size && (m_line_pattern >> (15 - (i & 15)) & 1) != 0) {
      std::int64_t major = major0 + major_step * i;
      std::uint8_t& pixel = x_major ? m_framebuffer.at(static_cast<int>(major), static_cast<int>(minor))
                                    : m_framebuffer.at(static_cast<int>(minor), static_cast<int>(major));
      pixel = m_write_mode == WriteMode::Xor ? static_cast<std::uint8_t>(pixel ^ colour) : colour;
    }
    remainder += 2 * rise;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++across;
    }
  }
}

// --- Curves and areas

// A circular arc: the ellipse with two equal radii.
void Raster::arc(double x, double y, int start, int end, double radius) {
  ellipse(x, y, start, end, radius, radius);
}

// An elliptical arc in the colour and thickness.
void Raster::ellipse(double x, double y, int start, int end, double x_radius, double y_radius) {
  if (!ready()) return;
  trace_ellipse(x, y, x_radius, y_radius, start, end, false);
  after_drawing();
}

// The rows of the ellipse filled in the fill colour, then its outline.
void Raster::fill_ellipse(double x, double y, double x_radius, double y_radius) {
  if (!ready()) return;
  if (!all_finite({x, y, x_radius, y_radius})) return;
  const double cx = round_pixel(x), cy = round_pixel(y);
  const double rx = round_pixel(std::abs(x_radius)), ry = round_pixel(std::abs(y_radius));
  const auto colour = static_cast<std::uint8_t>(m_fill_style == FillStyle::Solid ? m_fill_colour : 0);
  std::int64_t first = 0, last = 0;
  if (visible_range(cy - ry, cy + ry, m_framebuffer.height(), 0, first, last)) {
    for (std::int64_t row = first; row <= last; ++row) {
      double dy = static_cast<double>(row) - cy;
      double half = ry > 0 ? rx * std::sqrt(std::max(0.0, 1.0 - (dy / ry) * (dy / ry))) : rx;
      half = round_pixel(half);
      fill_span(row, cx - half, cx + half, colour);
    }
  }
  trace_ellipse(cx, cy, rx, ry, 0, 360, true);
  after_drawing();
}

// A filled rectangle in the fill colour.
void Raster::bar(double left, double top, double right, double bottom) {
  if (!ready()) return;
  if (std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom)) return;
  double x1 = round_pixel(std::min(left, right)), x2 = round_pixel(std::max(left, right));
  double y1 = round_pixel(std::min(top, bottom)), y2 = round_pixel(std::max(top, bottom));
  const auto colour = static_cast<std::uint8_t>(m_fill_style == FillStyle::Solid ? m_fill_colour : 0);
  std::int64_t first = 0, last = 0;
  if (visible_range(y1, y2, m_framebuffer.height(), 0, first, last))
    for (std::int64_t row = first; row <= last; ++row) fill_span(row, x1, x2, colour);
  after_drawing();
}

// Sets the pixels left..right of a row that are on the screen.
void Raster::fill_span(std::int64_t y, double left, double right, std::uint8_t colour) {
  std::int64_t first = 0, last = 0;
  if (y < 0 || y >= m_framebuffer.height()) return;
  if (!visible_range(left, right, m_framebuffer.width(), 0, first, last)) return;
  std::uint8_t* row = m_framebuffer.row(static_cast<int>(y));
  std::fill(row + first, row + last + 1, colour);
}

// The outline of an ellipse, or the part of it between two angles, in the colour and the
// thickness. Where the curve is flatter than 45 degrees it has one pixel per column, where it
// is steeper one per row; both parts are computed from the curve's equation for the columns
// and rows on the screen only, so any radius costs at most a pass over the screen.
void Raster::trace_ellipse(double x, double y, double x_radius, double y_radius, int start,
                           int end, bool whole) {
  if (!all_finite({x, y, x_radius, y_radius})) return;
  const double cx = round_pixel(x), cy = round_pixel(y);
  const double rx = round_pixel(std::abs(x_radius)), ry = round_pixel(std::abs(y_radius));
  AngleRange range = AngleRange::of(start, end);
  if (whole) range.whole = true;
  const int margin = m_thickness == LineThickness::Thick ? 1 : 0;
  const int width = m_framebuffer.width(), height = m_framebuffer.height();

  auto plot = [&](double px, double py, bool check_angle) {
    if (px < -margin || py < -margin || px > width - 1 + margin || py > height - 1 + margin)
      return;
    if (check_angle && !range.contains(parameter_angle(px - cx, py - cy, rx, ry))) return;
    plot_outline_point(static_cast<std::int64_t>(px), static_cast<std::int64_t>(py));
  };

  if (rx == 0 && ry == 0) {
    plot(cx, cy, false);
    return;
  }
  // Where the curve's slope is 45 degrees: the ends of the flat and the steep parts.
  const double x_split = rx > 0 ? rx / std::sqrt(1.0 + (ry / rx) * (ry / rx)) : 0.0;
  const double y_split = ry > 0 ? ry / std::sqrt(1.0 + (rx / ry) * (rx / ry)) : 0.0;
  std::int64_t first = 0, last = 0;
  if (visible_range(cx - x_split, cx + x_split, width, margin, first, last)) {
    for (std::int64_t column = first; column <= last; ++column) {
      double dx = static_cast<double>(column) - cx;
      double t = rx > 0 ? dx / rx : 0.0;
      double dy = round_pixel(ry * std::sqrt(std::max(0.0, 1.0 - t * t)));
      plot(static_cast<double>(column), cy - dy, true);
      plot(static_cast<double>(column), cy + dy, true);
    }
  }
  if (visible_range(cy - y_split, cy + y_split, height, margin, first, last)) {
    for (std::int64_t row = first; row <= last; ++row) {
      double dy = static_cast<double>(row) - cy;
      double t = ry > 0 ? dy / ry : 0.0;
      double dx = round_pixel(rx * std::sqrt(std::max(0.0, 1.0 - t * t)));
      plot(cx - dx, static_cast<double>(row), true);
      plot(cx + dx, static_cast<double>(row), true);
    }
  }
  if (!range.whole) {
    // The end points themselves, so that the arc reaches them whatever the rounding.
    for (double degrees : {range.start, range.end}) {
      double radians = degrees * (std::numbers::pi / 180.0);
      plot(cx + round_pixel(rx * std::cos(radians)), cy - round_pixel(ry * std::sin(radians)), false);
    }
  }
}

// One pixel of an outline in the colour (a 3 x 3 square when thick), on the screen only.
void Raster::plot_outline_point(std::int64_t x, std::int64_t y) {
  const int reach = m_thickness == LineThickness::Thick ? 1 : 0;
  const auto colour = static_cast<std::uint8_t>(m_colour);
  for (std::int64_t py = y - reach; py <= y + reach; ++py) {
    if (py < 0 || py >= m_framebuffer.height()) continue;
    for (std::int64_t px = x - reach; px <= x + reach; ++px) {
      if (px < 0 || px >= m_framebuffer.width()) continue;
      m_framebuffer.at(static_cast<int>(px), static_cast<int>(py)) = colour;
    }
  }
}

// --- Settings

// The colour of lines, outlines and text; one outside the palette is an Error.
void Raster::set_color(int colour) {
  if (colour < 0 || colour > get_max_color()) {
    fail(GraphResult::Error);
    return;
  }
  m_colour = colour;
}

// The fill of bars and filled ellipses; an unknown style or colour is an Error.
void Raster::set_fill_style(FillStyle style, int colour) {
  if ((style != FillStyle::Empty && style != FillStyle::Solid) || colour < 0 ||
      colour > get_max_color()) {
    fail(GraphResult::Error);
    return;
  }
  m_fill_style = style;
  m_fill_colour = colour;
}

// A known style and thickness, or Error and nothing changes.
void Raster::set_line_style(LineStyle style, std::uint16_t pattern, LineThickness thickness) {
  bool known_style = std::any_of(std::begin(kLinePatterns), std::end(kLinePatterns),
                                 [style](const StylePattern& entry) { return entry.style == style; });
  if (!known_style || (thickness != LineThickness::Normal && thickness != LineThickness::Thick)) {
    fail(GraphResult::Error);
    return;
  }
  m_line_style = style;
  m_line_pattern = style == LineStyle::UserBits ? pattern : line_style_pattern(style);
  m_thickness = thickness;
}

// Copy or XOR for lines; anything else is an Error.
void Raster::set_write_mode(WriteMode mode) {
  if (mode != WriteMode::Copy && mode != WriteMode::Xor) {
    fail(GraphResult::Error);
    return;
  }
  m_write_mode = mode;
}

// --- Text

// Direction and size always apply; a font other than the bitmap font is reported missing.
void Raster::set_text_style(int font, TextDirection direction, int char_size) {
  if (font != kDefaultFont) fail(GraphResult::FontNotFound);
  m_text_direction =
      direction == TextDirection::Vertical ? TextDirection::Vertical : TextDirection::Horizontal;
  m_char_size = std::clamp(char_size, 1, kMaximumCharSize);
}

// Where texts sit about their point; values outside the two enums are an Error.
void Raster::set_text_justify(HorizontalJustify horizontal, VerticalJustify vertical) {
  bool valid = static_cast<int>(horizontal) >= 0 && static_cast<int>(horizontal) <= 2 &&
               static_cast<int>(vertical) >= 0 && static_cast<int>(vertical) <= 2;
  if (!valid) {
    fail(GraphResult::Error);
    return;
  }
  m_horizontal_justify = horizontal;
  m_vertical_justify = vertical;
}

// The width of a text in pixels (its length along the writing when vertical).
int Raster::text_width(std::string_view text) const {
  std::size_t width = text.size() * static_cast<std::size_t>(kFontCellSize * m_char_size);
  return static_cast<int>(std::min<std::size_t>(width, INT_MAX));
}

// The height of the character cell in pixels.
int Raster::text_height() const { return kFontCellSize * m_char_size; }

// The text's box on the screen (along the direction of writing: the characters' cells)
// placed about (x, y) by the justification, then each character that reaches the screen.
void Raster::out_text_xy(double x, double y, std::string_view text) {
  if (!ready()) return;
  if (!all_finite({x, y}) || std::abs(x) > kTextPositionLimit || std::abs(y) > kTextPositionLimit)
    return;
  const auto px = static_cast<std::int64_t>(round_pixel(x));
  const auto py = static_cast<std::int64_t>(round_pixel(y));
  const std::int64_t cell = static_cast<std::int64_t>(kFontCellSize) * m_char_size;
  const std::int64_t along = cell * static_cast<std::int64_t>(text.size());
  const bool horizontal = m_text_direction == TextDirection::Horizontal;
  const std::int64_t box_width = horizontal ? along : cell;
  const std::int64_t box_height = horizontal ? cell : along;
  std::int64_t left = px, top = py;
  if (m_horizontal_justify == HorizontalJustify::Center) left = px - box_width / 2;
  if (m_horizontal_justify == HorizontalJustify::Right) left = px - box_width + 1;
  if (m_vertical_justify == VerticalJustify::Center) top = py - box_height / 2;
  if (m_vertical_justify == VerticalJustify::Bottom) top = py - box_height + 1;
  const std::int64_t width = m_framebuffer.width(), height = m_framebuffer.height();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto step = static_cast<std::int64_t>(i) * cell;
    std::int64_t cell_left = horizontal ? left + step : left;
    std::int64_t cell_top = horizontal ? top : top + box_height - step - cell;
    if (horizontal && cell_left >= width) break;
    if (!horizontal && cell_top + cell <= 0) break;
    if (cell_left + cell <= 0 || cell_top + cell <= 0 || cell_left >= width || cell_top >= height)
      continue;
    draw_glyph(static_cast<std::uint8_t>(text[i]), cell_left, cell_top);
  }
  after_drawing();
}

// Writes at the current position and moves past horizontal left-justified text.
void Raster::out_text(std::string_view text) {
  out_text_xy(m_position.x, m_position.y, text);
  if (m_text_direction == TextDirection::Horizontal &&
      m_horizontal_justify == HorizontalJustify::Left)
    m_position.x += text_width(text);
}

// One character cell with its top left at (left, top), magnified by the character size;
// vertical text turns the glyph a quarter turn counter-clockwise.
void Raster::draw_glyph(std::uint8_t code, std::int64_t left, std::int64_t top) {
  const GlyphBitmap& glyph = font_glyph(code);
  const std::int64_t size = m_char_size;
  const bool horizontal = m_text_direction == TextDirection::Horizontal;
  const auto colour = static_cast<std::uint8_t>(m_colour);
  for (int row = 0; row < kFontCellSize; ++row) {
    for (int column = 0; column < kFontCellSize; ++column) {
      if (!glyph_pixel(glyph, column, row)) continue;
      std::int64_t x0 = horizontal ? left + column * size : left + row * size;
      std::int64_t y0 = horizontal ? top + row * size : top + (kFontCellSize - 1 - column) * size;
      for (std::int64_t y = std::max<std::int64_t>(y0, 0);
           y < std::min<std::int64_t>(y0 + size, m_framebuffer.height()); ++y)
        for (std::int64_t x = std::max<std::int64_t>(x0, 0);
             x < std::min<std::int64_t>(x0 + size, m_framebuffer.width()); ++x)
          m_framebuffer.at(static_cast<int>(x), static_cast<int>(y)) = colour;
    }
  }
}

// --- Showing

// Keeps the status texts with the framebuffer and lets the presenter show them.
void Raster::set_status_lines(std::string_view upper, std::string_view lower) {
  m_framebuffer.set_status_lines(upper, lower);
  if (m_presenter && m_graphics_mode) m_presenter->refresh(Refresh::WhenDue);
}

// Moves the showing to another presenter.
void Raster::set_presenter(GraphicsPresenter* presenter) {
  if (presenter == m_presenter) return;
  if (m_presenter && m_graphics_mode) m_presenter->leave_graphics();
  m_presenter = presenter;
  if (m_presenter && m_graphics_mode) m_presenter->enter_graphics(m_framebuffer);
}

// Asks the presenter to show the framebuffer at once, while in graphics mode.
void Raster::present() {
  if (m_presenter && m_graphics_mode) m_presenter->refresh(Refresh::Now);
}

}  // namespace kvel::platform
