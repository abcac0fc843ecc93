#include "device/screen_device.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "graphics/paths.h"
#include "text/myfont.h"
#include "text/vector_glyphs.h"
#include "main/context.h"

namespace kvel {

namespace {

constexpr std::string_view kDeviceName = "INTERACTIVE, PC";
constexpr std::string_view kContinuePrompt = "Press <RETURN> to continue";

// Keys of the message pacing and of the end of a drawing.
constexpr char kStepKey = 's';
constexpr char kGoKey = 'g';
constexpr std::uint8_t kEscapeChar = 27;
constexpr std::uint8_t kBreakChar = 3;  // Ctrl-C

// The colour channels a rule looks at.
enum ColorChannel : unsigned { kRed = 1, kGreen = 2, kBlue = 4, kAllChannels = 7 };

enum class RuleTest {
  ChannelsAbove,         // every channel named is above the threshold
  IndexNotBelowMaximum,  // the index found so far is the maximum colour or above
};

// The index that stands for the screen's maximum colour (white).
constexpr int kMaximumColourIndex = -1;

struct ColorRule {
  RuleTest test;
  unsigned channels;
  int threshold;
  int index;  // the index when the rule holds; kMaximumColourIndex for white
};

// Applied in order, each rule that holds overriding the ones before; the start is 0 (black).
constexpr ColorRule kColorRules[] = {
    {RuleTest::ChannelsAbove, kAllChannels, 1, 8},              // dark grey
    {RuleTest::ChannelsAbove, kAllChannels, 60, 7},             // light grey
    {RuleTest::ChannelsAbove, kRed, 100, 12},                   // light red
    {RuleTest::ChannelsAbove, kBlue, 100, 9},                   // light blue
    {RuleTest::ChannelsAbove, kGreen, 100, 10},                 // light green
    {RuleTest::ChannelsAbove, kRed | kBlue, 100, 5},            // magenta
    {RuleTest::ChannelsAbove, kRed | kGreen, 100, 14},          // yellow
    {RuleTest::ChannelsAbove, kGreen | kBlue, 100, 11},         // light cyan
    {RuleTest::ChannelsAbove, kAllChannels, 100, 7},            // light grey
    {RuleTest::IndexNotBelowMaximum, 0, 0, 0},                  // black
    {RuleTest::ChannelsAbove, kAllChannels, 250, kMaximumColourIndex},  // white
};

// True when every channel named in `channels` of the value is above `threshold`.
bool channels_above(std::uint32_t value, unsigned channels, int threshold) {
  const int red = static_cast<int>((value >> 16) & 0xFF);
  const int green = static_cast<int>((value >> 8) & 0xFF);
  const int blue = static_cast<int>(value & 0xFF);
  if ((channels & kRed) && red <= threshold) return false;
  if ((channels & kGreen) && green <= threshold) return false;
  if ((channels & kBlue) && blue <= threshold) return false;
  return true;
}

// Brings a finite or infinite pixel position within the pixel limit along the line to the
// origin, so a line from the screen towards it keeps its direction; an infinite coordinate
// becomes the limit in its direction.
PixelPoint limit_pixel(double x, double y) {
  const double limit = ScreenDevice::kPixelLimit;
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

// A length in pixels: finite and within the pixel limit; a NaN is 0.
double limit_length(double pixels) {
  if (std::isnan(pixels)) return 0;
  return std::clamp(pixels, -ScreenDevice::kPixelLimit, ScreenDevice::kPixelLimit);
}

// An angle in whole degrees (truncated) as an int; a NaN is 0 and huge angles are reduced by
// whole turns first, keeping their place on the circle.
int whole_degrees(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double whole = std::trunc(degrees);
  if (std::fabs(whole) > 360.0) whole = std::fmod(whole, 360.0);
  return static_cast<int>(whole);
}

}  // namespace

// screen_color_index: the rules of kColorRules in order.
int screen_color_index(std::uint32_t value, int maximum_colour) {
  int index = 0;
  for (const ColorRule& rule : kColorRules) {
    bool holds = rule.test == RuleTest::ChannelsAbove
                     ? channels_above(value, rule.channels, rule.threshold)
                     : index >= maximum_colour;
    if (holds) index = rule.index == kMaximumColourIndex ? maximum_colour : rule.index;
  }
  return index;
}

// The raster is made at the first drawing (see raster()).
ScreenDevice::ScreenDevice(Context& context) : m_context(context) {}

// raster: made on first use, sized by VEL_SCREEN and shown by the program's presenter.
platform::Raster& ScreenDevice::raster() {
  if (!m_raster) {
    std::optional<std::string> setting = m_context.system.getenv("VEL_SCREEN");
    if (setting)
      m_raster.emplace(std::string_view(*setting));
    else
      m_raster.emplace();
    m_raster->set_presenter(&m_context.presenter);
  }
  return *m_raster;
}

// device_draws: the screen draws neither curves nor rounded corners itself; the core breaks
// them into lines.
bool ScreenDevice::device_draws(DeviceShape shape) const { return false; }

// device_open: the first time, detection and initialisation (a failure ends the program);
// later, graphics mode again. Then the page-to-pixel mapping of the w x h page.
void ScreenDevice::device_open(double width, double height) {
  platform::Raster& screen = raster();
  screen.graph_result();  // forget failures of earlier drawings
  if (!m_initialised) {
    platform::GraphicsDriver driver = screen.detect_graph();
    if (driver.driver < 0) {
      m_context.console.print("No graphics hardware detected !!!!! \n");
      m_context.abort.fatal_abort("Could not lad BGI graphics\n");
    }
    screen.init_graph(driver.driver, driver.mode, m_context.paths.bgi_path());
    m_graphics_mode = driver.mode;
  } else {
    screen.set_graph_mode(m_graphics_mode);
  }
  m_graphics_active = true;
  platform::GraphResult result = screen.graph_result();
  if (static_cast<int>(result) < 0) {
    m_context.console.printf("Init graph error %s\n",
                             std::string(platform::graph_error_message(result)).c_str());
    m_graphics_active = false;
    m_context.abort.fatal_abort("Init graph error\n");
  }
  m_initialised = true;

  // The page's scale uses the sizes' magnitudes and stays within bounds: an empty, negative,
  // infinite or NaN size cannot give a scale that divides by zero or overflows.
  double scale = std::min(kAreaWidth / std::fabs(width), kAreaHeight / std::fabs(height));
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  scale = std::clamp(scale, kMinimumScale, kMaximumScale);
  const double max_x = screen.get_max_x(), max_y = screen.get_max_y();
  m_mapping.scale = scale;
  m_mapping.x_pixels_per_cm = (max_x - kMarginColumns) * scale / kAreaWidth;
  m_mapping.y_pixels_per_cm = (max_y - kMarginRows) * scale / kAreaHeight;
  m_mapping.y_origin = max_y - kStatusRows;
  m_page_width = width;
  m_page_height = height;
}

// device_close: the prompt, the wait for RETURN or ESC, then text mode and the snapshot.
void ScreenDevice::device_close() {
  device_end_line();
  if (!m_graphics_active) return;
  show_status(m_previous_message, kContinuePrompt);
  m_previous_message.clear();
  if (m_context.keyboard.key_waiting()) m_context.keyboard.read_key();
  raster().present();
  if (end_of_drawing && !m_dying)
    end_of_drawing();
  else
    wait_for_return_or_escape();
  m_graphics_active = false;
  raster().restore_crt_mode();
  write_snapshot();
}

// The keys of the editor's key reader: RETURN or ESC end the drawing.
void ScreenDevice::wait_for_return_or_escape() {
  for (;;) {
    int key = m_context.keys.read_key();
    if (key == kCmdEnter || key == kCmdQuit) return;
  }
}

// device_clear_page: graphics mode again (a black screen), the page as a white rectangle, and
// a black pen with a black solid fill, thin solid lines.
void ScreenDevice::device_clear_page() {
  platform::Raster& screen = raster();
  m_line_style = platform::LineStyle::Solid;
  m_thickness = platform::LineThickness::Normal;
  m_fill_colour = 0;
  if (!m_graphics_active) {
    // No drawing on the screen: only the pen is reset; the screen stays in text mode.
    screen.set_line_style(m_line_style, 0, m_thickness);
    screen.set_fill_style(platform::FillStyle::Solid, m_fill_colour);
    screen.set_color(0);
    return;
  }
  screen.set_graph_mode(m_graphics_mode);
  screen.set_line_style(m_line_style, 0, m_thickness);
  const int white = screen.get_max_color();
  screen.set_fill_style(platform::FillStyle::Solid, white);
  PixelPoint corner = limit_pixel(
      std::floor(m_page_width * m_mapping.x_pixels_per_cm + 2.0),
      std::floor(m_mapping.y_origin - m_page_height * m_mapping.y_pixels_per_cm - 1));
  if (!std::isnan(corner.x) && !std::isnan(corner.y))
    screen.bar(0, corner.y, corner.x, m_mapping.y_origin + 1);
  screen.set_fill_style(platform::FillStyle::Solid, m_fill_colour);
  screen.set_color(0);
}

// device_message: on the console in text mode; in graphics mode in the status area, then the
// pacing.
void ScreenDevice::device_message(std::string_view text) {
  if (!m_graphics_active) {
    std::string line(text);
    line += '\n';
    m_context.console.print(line);
    return;
  }
  show_status(m_previous_message, text);
  m_previous_message = std::string(text.substr(0, kPreviousMessageLength));
  if (on_status_message) on_status_message(text);
  pace_messages();
}

// Clears the status area to black and writes the two lines in white with the bitmap font,
// left-bottom justified; the pen, the fill, the text settings and the position stay as they
// were. The presenters that cannot show the pixel font get the texts as well.
void ScreenDevice::show_status(std::string_view previous, std::string_view text) {
  platform::Raster& screen = raster();
  const platform::RasterPoint position = screen.position();
  const int colour = screen.get_color();
  const platform::FillStyle fill_style = screen.get_fill_style();
  const int fill_colour = screen.get_fill_color();
  const platform::TextDirection direction = screen.get_text_direction();
  const int char_size = screen.get_char_size();
  const platform::HorizontalJustify horizontal = screen.get_horizontal_justify();
  const platform::VerticalJustify vertical = screen.get_vertical_justify();

  const int max_x = screen.get_max_x(), max_y = screen.get_max_y();
  screen.set_fill_style(platform::FillStyle::Solid, 0);
  screen.bar(1, max_y - kStatusClearRows, max_x, max_y);
  screen.set_color(screen.get_max_color());
  screen.set_text_style(platform::kDefaultFont, platform::TextDirection::Horizontal, 1);
  screen.set_text_justify(platform::HorizontalJustify::Left, platform::VerticalJustify::Bottom);
  screen.out_text_xy(kStatusColumn, max_y - kUpperStatusRise, previous);
  screen.out_text_xy(kStatusColumn, max_y - kLowerStatusRise, text);
  screen.set_status_lines(previous, text);

  screen.set_text_style(platform::kDefaultFont, direction, char_size);
  screen.set_text_justify(horizontal, vertical);
  screen.set_color(colour);
  screen.set_fill_style(fill_style, fill_colour);
  screen.move_to(position.x, position.y);
}

// In step mode every message waits for a key (`g` leaves step mode). A key typed meanwhile
// other than ESC is taken (`s` enters step mode), the keys after it are dropped, and the
// message waits for one more key. ESC stays for the abort poll.
void ScreenDevice::pace_messages() {
  platform::Keyboard& keyboard = m_context.keyboard;
  if (m_step) {
    platform::BiosKey key = wait_for_key();
    if (std::tolower(key.ch) == kGoKey) m_step = false;
  }
  if (keyboard.key_waiting() && keyboard.peek_key().ch != kEscapeChar) {
    platform::BiosKey key = keyboard.read_key();
    if (std::tolower(key.ch) == kStepKey) m_step = true;
    while (keyboard.key_waiting()) keyboard.read_key();
    wait_for_key();
  }
}

// Shows the latest pixels and waits for a key. An ESC or Ctrl-C read here sets the abort
// flag, as the abort poll would have done had the key been left for it.
platform::BiosKey ScreenDevice::wait_for_key() {
  raster().present();
  platform::BiosKey key = m_context.keyboard.read_key();
  if (key.ch == kEscapeChar || key.ch == kBreakChar) {
    if (key.ch == kBreakChar) m_context.console.print("Abort key\n");
    m_context.abort.request();
  }
  return key;
}

// device_dying_notice: with a drawing on the screen, the notice and the end of the drawing, so
// that the program dies in text mode.
void ScreenDevice::device_dying_notice() {
  if (!m_graphics_active || m_dying) return;
  m_dying = true;
  m_context.messages.emit_message("AARRRrrrrgg,  Dieing\n");
  device_close();
  m_dying = false;
}

// device_name: the name DEVICE$ reports.
std::string ScreenDevice::device_name() { return std::string(kDeviceName); }

// page_to_pixel: column trunc(x·sx) + 1, row y0 - trunc(y·sy), within the pixel limit.
std::optional<PixelPoint> ScreenDevice::page_to_pixel(double x, double y) const {
  double column = std::trunc(x * m_mapping.x_pixels_per_cm) + 1;
  double row = m_mapping.y_origin - std::trunc(y * m_mapping.y_pixels_per_cm);
  if (std::isnan(column) || std::isnan(row)) return std::nullopt;
  return limit_pixel(column, row);
}

// length_to_pixels: the lengths of the page images of (r, 0) and (0, r), so that a rotation
// leaves a circle round.
PixelPoint ScreenDevice::length_to_pixels(double r) const {
  const GraphicsState& g = m_context.graphics;
  Point along_x = g.transform_vector(r, 0);
  Point along_y = g.transform_vector(0, r);
  double x = std::trunc(std::hypot(along_x.x, along_x.y) * m_mapping.x_pixels_per_cm + 1);
  double y = std::trunc(std::hypot(along_y.x, along_y.y) * m_mapping.y_pixels_per_cm);
  return {limit_length(x), limit_length(y)};
}

// The core's current point, through the matrix, as a pixel.
std::optional<PixelPoint> ScreenDevice::current_pixel() const {
  const GraphicsState& g = m_context.graphics;
  Point here = g.get_current_point();
  Point page = g.transform_point(here.x, here.y);
  return page_to_pixel(page.x, page.y);
}

// device_line_to: a new line starts at the current point's pixel; the segment's pixel ends
// are kept.
void ScreenDevice::device_line_to(double x, double y) {
  platform::Raster& screen = raster();
  if (!m_context.graphics.line_in_progress()) {
    std::optional<PixelPoint> start = current_pixel();
    if (!start) return;
    screen.move_to(start->x, start->y);
  }
  std::optional<PixelPoint> end = page_to_pixel(x, y);
  if (!end) return;
  platform::RasterPoint from = screen.position();
  screen.line_to(end->x, end->y);
  m_segment_start = {from.x, from.y};
  m_segment_end = *end;
}

// An arc: the radius is the x pixel length of r; whole degrees, counter-clockwise; a span of
// a full turn or more is the whole circle.
void ScreenDevice::draw_arc(double r, double from, double to, double cx, double cy) {
  std::optional<PixelPoint> centre = page_to_pixel(cx, cy);
  if (!centre || std::isnan(r) || std::isnan(from) || std::isnan(to)) return;
  const double span = std::trunc(to) - std::trunc(from);
  int start = whole_degrees(from);
  int end = start + whole_degrees(span);
  if (std::fabs(span) >= 360.0) end = start + 360;
  raster().arc(centre->x, centre->y, start, end, length_to_pixels(r).x);
}

// device_arc: counter-clockwise from a1 to a2.
void ScreenDevice::device_arc(double r, double a1, double a2, double cx, double cy) {
  draw_arc(r, a1, a2, cx, cy);
}

// device_narc: clockwise from a1 to a2, which is the arc counter-clockwise from a2 to a1.
void ScreenDevice::device_narc(double r, double a1, double a2, double cx, double cy) {
  draw_arc(r, a2, a1, cx, cy);
}

// device_circle: the ellipse about the current point with the pixel lengths of r.
void ScreenDevice::device_circle(double r) {
  std::optional<PixelPoint> centre = current_pixel();
  if (!centre || std::isnan(r)) return;
  PixelPoint radius = length_to_pixels(r);
  raster().ellipse(centre->x, centre->y, 0, 360, radius.x, radius.y);
}

// device_fill_circle: the filled ellipse, outline included, in the fill colour.
void ScreenDevice::device_fill_circle(double r) {
  std::optional<PixelPoint> centre = current_pixel();
  if (!centre || std::isnan(r)) return;
  PixelPoint radius = length_to_pixels(r);
  platform::Raster& screen = raster();
  const int colour = screen.get_color();
  screen.set_color(m_fill_colour);
  screen.fill_ellipse(centre->x, centre->y, radius.x, radius.y);
  screen.set_color(colour);
}

// device_box: the four sides between the sorted corner pixels, an upright rectangle whatever
// the matrix.
void ScreenDevice::device_box(double x1, double y1, double x2, double y2) {
  std::optional<PixelPoint> a = page_to_pixel(x1, y1), b = page_to_pixel(x2, y2);
  if (!a || !b) return;
  const double left = std::min(a->x, b->x), right = std::max(a->x, b->x);
  const double top = std::min(a->y, b->y), bottom = std::max(a->y, b->y);
  platform::Raster& screen = raster();
  screen.line(left, top, right, top);
  screen.line(right, top, right, bottom);
  screen.line(right, bottom, left, bottom);
  screen.line(left, bottom, left, top);
}

// device_fill_box: a bar over the sorted corner pixels, without outline.
void ScreenDevice::device_fill_box(double x1, double y1, double x2, double y2) {
  std::optional<PixelPoint> a = page_to_pixel(x1, y1), b = page_to_pixel(x2, y2);
  if (!a || !b) return;
  raster().bar(std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x),
               std::max(a->y, b->y));
}

// device_curve: only called by a core told that the device draws curves, which the screen
// does not; the page points are taken back to user space and the curve flattened through the
// core all the same.
void ScreenDevice::device_curve(double x1, double y1, double x2, double y2, double x3,
                                double y3) {
  GraphicsState& g = m_context.graphics;
  Point c1, c2, end;
  if (!g.inverse_transform_point(x1, y1, c1) || !g.inverse_transform_point(x2, y2, c2) ||
      !g.inverse_transform_point(x3, y3, end))
    return;
  flatten_bezier(m_context.graphics, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

// device_arcto: likewise only for a core told that the device rounds corners; the corner is
// built from lines and a curve through the core.
void ScreenDevice::device_arcto(double x1, double y1, double x2, double y2, double r) {
  GraphicsState& g = m_context.graphics;
  Point corner, end;
  if (!g.inverse_transform_point(x1, y1, corner) || !g.inverse_transform_point(x2, y2, end))
    return;
  draw_rounded_corner(m_context.graphics, corner.x, corner.y, end.x, end.y, r);
}

// device_set_color: the pen's PC colour.
void ScreenDevice::device_set_color(std::uint32_t value) {
  platform::Raster& screen = raster();
  screen.set_color(screen_color_index(value, screen.get_max_color()));
}

// device_set_fill: a solid fill in the mapped colour.
void ScreenDevice::device_set_fill(std::uint32_t value) {
  platform::Raster& screen = raster();
  m_fill_colour = screen_color_index(value, screen.get_max_color());
  screen.set_fill_style(platform::FillStyle::Solid, m_fill_colour);
}

// device_set_line_width: thick above 0.099 cm, else normal; the style is applied again.
void ScreenDevice::device_set_line_width(double width) {
  m_thickness = width > kThickLineWidth ? platform::LineThickness::Thick
                                        : platform::LineThickness::Normal;
  apply_line_style();
}

// device_set_line_style: "" and "1" are solid, every other style dashed.
void ScreenDevice::device_set_line_style(std::string_view style) {
  m_line_style = style.empty() || style == "1" ? platform::LineStyle::Solid
                                               : platform::LineStyle::Dashed;
  apply_line_style();
}

// The line style and thickness into the raster; a failure is reported on the console.
void ScreenDevice::apply_line_style() {
  platform::Raster& screen = raster();
  screen.set_line_style(m_line_style, 0, m_thickness);
  report_graph_error();
}

// "Graph error: %s \n" with the raster's text for the failure it reports, if any.
void ScreenDevice::report_graph_error() {
  platform::GraphResult result = raster().graph_result();
  if (result == platform::GraphResult::Ok) return;
  m_context.console.printf("Graph error: %s \n",
                           std::string(platform::graph_error_message(result)).c_str());
}

// device_char: the everyday fonts (1 to 7) and the plotter font 82 are drawn in the simple
// stroke font PLSR, straight into pixels when no transform is active; every other font, and
// PLSR under a transform, goes through the glyph renderer and the core. So does a character
// PLSR has no glyph for.
void ScreenDevice::device_char(int font, int code) {
  if (!m_quick_font_known) {
    m_quick_font = m_context.fonts.font_number(kQuickFontName);
    m_quick_font_known = true;
  }
  const bool everyday = (font >= 1 && font <= kLastEverydayFont) || font == kQuickPlotterFont;
  // Without PLSR in the font table a character keeps its own font.
  if (!everyday || m_quick_font == 0) {
    m_context.myfont.draw_glyph(font, code);
    return;
  }
  // A character the stroke font lacks (ligatures, Greek capitals) is drawn from its own font
  // rather than left out.
  std::span<const std::uint8_t> quick = m_context.myfont.get_glyph(m_quick_font, code);
  if ((quick.empty() || quick[0] == 0) && font != m_quick_font) {
    m_context.myfont.draw_glyph(font, code);
    return;
  }
  if (m_context.graphics.is_identity())
    draw_quick_glyph(code);
  else
    m_context.myfont.draw_glyph(m_quick_font, code);
}

// draw_quick_glyph: glyph point (gx, gy) is pixel (px + kx·gx/1000, py - ky·gy/1000) from the
// current point's pixel (px, py), kx and ky being the text height in whole pixels across and
// up. Moves, lines, curves and closes draw; fills, strokes and widths are passed over.
void ScreenDevice::draw_quick_glyph(int code) {
  std::optional<PixelPoint> origin = current_pixel();
  if (!origin) return;
  const double height = m_context.graphics.get_text_height();
  auto pixels_per_height = [height](double pixels_per_cm) -> std::int64_t {
    const double pixels = std::floor(height * pixels_per_cm);
    if (std::isnan(pixels)) return 0;
    return static_cast<std::int64_t>(std::clamp(pixels, static_cast<double>(-kMaxGlyphPixels),
                                                static_cast<double>(kMaxGlyphPixels)));
  };
  const std::int64_t kx = pixels_per_height(m_mapping.x_pixels_per_cm);
  const std::int64_t ky = pixels_per_height(m_mapping.y_pixels_per_cm);
  const auto px = static_cast<std::int64_t>(origin->x);
  const auto py = static_cast<std::int64_t>(origin->y);
  auto to_pixel = [&](std::int64_t gx, std::int64_t gy) {
    return limit_pixel(static_cast<double>(px + kx * gx / kGlyphUnits),
                       static_cast<double>(py - ky * gy / kGlyphUnits));
  };

  std::span<const std::uint8_t> program = m_context.myfont.get_glyph(m_quick_font, code);
  platform::Raster& screen = raster();
  std::int64_t gx = 0, gy = 0;        // the last glyph point
  std::int64_t start_x = 0, start_y = 0;  // the contour start
  auto line_to = [&](std::int64_t x, std::int64_t y) {
    PixelPoint from = to_pixel(gx, gy), to = to_pixel(x, y);
    screen.line(from.x, from.y, to.x, to.y);
    gx = x;
    gy = y;
  };
  std::size_t at = 0;
  while (at < program.size()) {
    const int op = program[at++];
    const int count = glyph_op_operands(op);
    if (count < 0) {
      m_context.messages.emit_message("Error in mychar pcode %d \n", op);
      return;
    }
    std::array<std::int64_t, 6> v{};
    for (int i = 0; i < count; ++i) {
      if (at >= program.size()) return;  // the program ends inside its operands
      v[static_cast<std::size_t>(i)] = MyFont::read_glyph_coord(program, at);
    }
    switch (static_cast<GlyphOp>(op)) {
      case GlyphOp::End:
      case GlyphOp::Stop: return;
      case GlyphOp::Move:
        gx = start_x = v[0];
        gy = start_y = v[1];
        break;
      case GlyphOp::Line: line_to(gx + v[0], gy + v[1]); break;
      case GlyphOp::Curve: {
        const PixelPoint p0 = to_pixel(gx, gy);
        const std::int64_t x1 = gx + v[0], y1 = gy + v[1];
        const std::int64_t x2 = x1 + v[2], y2 = y1 + v[3];
        const std::int64_t x3 = x2 + v[4], y3 = y2 + v[5];
        const PixelPoint p1 = to_pixel(x1, y1), p2 = to_pixel(x2, y2), p3 = to_pixel(x3, y3);
        const double chord = std::fabs(p3.x - p0.x) + std::fabs(p3.y - p0.y);
        const int segments = static_cast<int>(std::clamp(
            std::ceil(chord / kGlyphCurvePixelsPerSegment), 1.0,
            static_cast<double>(kMaxGlyphCurveSegments)));
        PixelPoint last = p0;
        for (int i = 1; i <= segments; ++i) {
          const double t = static_cast<double>(i) / segments, u = 1 - t;
          const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          const PixelPoint next{std::trunc(a * p0.x + b * p1.x + c * p2.x + d * p3.x),
                                std::trunc(a * p0.y + b * p1.y + c * p2.y + d * p3.y)};
          screen.line(last.x, last.y, next.x, next.y);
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

// device_end_line: the next line starts afresh at the current point (device_line_to reads the
// core's line-in-progress flag), so there is nothing to do.
void ScreenDevice::device_end_line() {}

// Operations the screen ignores: moves (lines start at the current point), the closing of a
// sub-path (the core has drawn the line back already), paths, clipping, caps and joins, dash
// lengths, the matrix (read from the core when needed), comments, device fonts and included
// PostScript.
void ScreenDevice::device_move(double x, double y) {}
void ScreenDevice::device_close_sub_path() {}
void ScreenDevice::device_set_cap(int cap) {}
void ScreenDevice::device_set_join(int join) {}
void ScreenDevice::device_set_dash_length(double length) {}
void ScreenDevice::device_matrix_changed(const Matrix& matrix) {}
void ScreenDevice::device_path_mode(bool on) {}
void ScreenDevice::device_new_path() {}
void ScreenDevice::device_fill_path() {}
void ScreenDevice::device_stroke_path() {}
void ScreenDevice::device_clip_path() {}
void ScreenDevice::device_begin_clip() {}
void ScreenDevice::device_end_clip() {}
void ScreenDevice::device_reverse_path() {}
void ScreenDevice::device_comment(std::string_view text) {}
void ScreenDevice::device_dfont(std::string_view text) {}
void ScreenDevice::device_ps_line(std::string_view text) {}

// write_screen: the framebuffer, or a black screen when there is none yet.
platform::PngResult ScreenDevice::write_screen(const std::string& path) {
  platform::Raster& screen = raster();
  if (!screen.framebuffer().empty()) return platform::write_png(path, screen.framebuffer());
  platform::Framebuffer blank(platform::ScreenSize{screen.get_max_x() + 1, screen.get_max_y() + 1});
  return platform::write_png(path, blank);
}

// With VEL_SNAPSHOT=DIR the screen goes to DIR/NNNN.png, the first number from the last one
// on that is not taken by a file already there; a failure is reported as a message.
void ScreenDevice::write_snapshot() {
  std::optional<std::string> directory = m_context.system.getenv("VEL_SNAPSHOT");
  if (!directory || directory->empty()) return;
  std::string base = *directory;
  if (base.back() != '/') base += '/';
  std::string path;
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.png", m_next_snapshot++);
    path = base + name;
    if (!m_context.files.exists(path)) break;
  }
  platform::PngResult result = write_screen(path);
  if (result.ok) return;
  m_context.messages.emit_message("Unable to write the drawing to {%s} \n", path.c_str());
  m_context.messages.emit_message("Reason: %s\n", result.message.c_str());
}

}  // namespace kvel
