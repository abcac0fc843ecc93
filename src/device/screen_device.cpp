#include "device/screen_device.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kvel {

namespace {

constexpr std::string_view kDeviceName = "INTERACTIVE, PC";
constexpr std::string_view kDyingNotice = "AARRRrrrrgg,  Dieing\n";

// What the screen reports on the console (printf formats, checked against their arguments
// where they are used).
namespace texts {
constexpr const char* kNoGraphicsHardware = "No graphics hardware detected !!!!! \n";
constexpr const char* kCannotLoadBgi = "Could not lad BGI graphics\n";
constexpr const char* kInitGraphError = "Init graph error %s\n";
constexpr const char* kInitGraphAbort = "Init graph error\n";
constexpr const char* kGraphError = "Graph error: %s \n";
}  // namespace texts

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

ScreenDevice::ScreenDevice(const ScreenDeviceServices& services, ScreenRaster& screen,
                           DrawingSession& session, GlyphPrograms& glyphs)
    : m_services(services),
      m_screen(screen),
      m_session(session),
      m_glyphs(glyphs),
      m_quick_glyphs(services.messages) {}

// device_open: the first time, detection and initialisation (a failure ends the program);
// later, graphics mode again. Then the page-to-pixel mapping of the w x h page.
void ScreenDevice::device_open(double width, double height) {
  platform::Raster& screen = raster();
  screen.graph_result();  // forget failures of earlier drawings
  if (!m_initialised) {
    platform::GraphicsDriver driver = screen.detect_graph();
    if (driver.driver < 0) {
      m_services.console.print(texts::kNoGraphicsHardware);
      m_services.abort.fatal_abort(texts::kCannotLoadBgi);
    }
    screen.init_graph(driver.driver, driver.mode, m_services.paths.bgi_path());
    m_graphics_mode = driver.mode;
  } else {
    screen.set_graph_mode(m_graphics_mode);
  }
  m_graphics_active = true;
  platform::GraphResult result = screen.graph_result();
  if (static_cast<int>(result) < 0) {
    m_services.console.printf(texts::kInitGraphError,
                              std::string(platform::graph_error_message(result)).c_str());
    m_graphics_active = false;
    m_services.abort.fatal_abort(texts::kInitGraphAbort);
  }
  m_initialised = true;

  m_mapping = PageMapping::for_page(width, height, screen.get_max_x(), screen.get_max_y());
  m_page_width = width;
  m_page_height = height;
}

// device_close: the end of the drawing in the session, then text mode and the kept picture.
void ScreenDevice::device_close() {
  device_end_line();
  if (!m_graphics_active) return;
  // A program that is dying does not wait for a key: the terminal may have gone.
  if (m_dying)
    m_session.end_drawing_at_once();
  else
    m_session.end_drawing(true);
  m_graphics_active = false;
  raster().restore_crt_mode();
  m_session.keep_snapshot();
}

// device_clear_page: graphics mode again (a black screen), the page as a white rectangle, and
// a black pen with a black solid fill, thin solid lines.
void ScreenDevice::device_clear_page() {
  platform::Raster& screen = raster();
  m_matrix = Matrix::identity();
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
  PixelPoint corner = m_mapping.page_corner(m_page_width, m_page_height);
  if (!std::isnan(corner.x) && !std::isnan(corner.y))
    screen.bar(0, corner.y, corner.x, m_mapping.y_origin + 1);
  screen.set_fill_style(platform::FillStyle::Solid, m_fill_colour);
  screen.set_color(0);
}

// device_message: on the console in text mode; while a drawing is on the screen, the
// session's status area and pacing.
void ScreenDevice::device_message(std::string_view text) {
  if (!m_graphics_active) {
    std::string line(text);
    line += '\n';
    m_services.console.print(line);
    return;
  }
  m_session.show_message(text);
}

// device_dying_notice: with a drawing on the screen, the notice and the end of the drawing, so
// that the program dies in text mode.
void ScreenDevice::device_dying_notice() {
  if (!m_graphics_active || m_dying) return;
  m_dying = true;
  m_services.messages.emit_message("%s", kDyingNotice.data());
  device_close();
  m_dying = false;
}

// device_name: the name DEVICE$ reports.
std::string ScreenDevice::device_name() { return std::string(kDeviceName); }

// length_to_pixels: the lengths of the page images of (r, 0) and (0, r), so that a rotation
// leaves a circle round.
PixelPoint ScreenDevice::length_to_pixels(double r) const {
  Point along_x = page_vector(r, 0);
  Point along_y = page_vector(0, r);
  return m_mapping.lengths_to_pixels(std::hypot(along_x.x, along_x.y),
                                     std::hypot(along_y.x, along_y.y));
}

// page_vector: the images of (0, 0) and (x, y) under the matrix, subtracted; the identity
// is skipped.
Point ScreenDevice::page_vector(double x, double y) const {
  if (m_matrix.is_identity()) return {x, y};
  Point origin = m_matrix.apply(0, 0);
  Point end = m_matrix.apply(x, y);
  return {end.x - origin.x, end.y - origin.y};
}

// device_line_to: a new line starts at the pixel of `from`; the segment's pixel ends are
// kept.
void ScreenDevice::device_line_to(Point from, Point to, bool continues) {
  platform::Raster& screen = raster();
  if (!continues) {
    std::optional<PixelPoint> start = page_to_pixel(from.x, from.y);
    if (!start) return;
    screen.move_to(start->x, start->y);
  }
  std::optional<PixelPoint> end = page_to_pixel(to.x, to.y);
  if (!end) return;
  platform::RasterPoint pen = screen.position();
  screen.line_to(end->x, end->y);
  m_segment_start = {pen.x, pen.y};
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

// device_circle: the ellipse about the centre with the pixel lengths of r.
void ScreenDevice::device_circle(Point at, double r) {
  std::optional<PixelPoint> centre = page_to_pixel(at.x, at.y);
  if (!centre || std::isnan(r)) return;
  PixelPoint radius = length_to_pixels(r);
  raster().ellipse(centre->x, centre->y, 0, 360, radius.x, radius.y);
}

// device_fill_circle: the filled ellipse, outline included, in the fill colour.
void ScreenDevice::device_fill_circle(Point at, double r) {
  std::optional<PixelPoint> centre = page_to_pixel(at.x, at.y);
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

// device_matrix_changed: kept for the pixel lengths of radii.
void ScreenDevice::device_matrix_changed(const Matrix& matrix) { m_matrix = matrix; }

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

// texts::kGraphError with the raster's text for the failure it reports, if any.
void ScreenDevice::report_graph_error() {
  platform::GraphResult result = raster().graph_result();
  if (result == platform::GraphResult::Ok) return;
  m_services.console.printf(texts::kGraphError,
                            std::string(platform::graph_error_message(result)).c_str());
}

// device_char: the everyday fonts (1 to 7) and the plotter font 82 are drawn in the simple
// stroke font PLSR, straight into pixels when no transform is active; every other font, and
// PLSR under a transform, is left to the core, which draws the glyph's outline. So is a
// character PLSR has no glyph for.
CharDrawing ScreenDevice::device_char(const CharPlacement& placement) {
  const int font = placement.font;
  const int code = placement.code;
  if (!m_quick_font_known) {
    m_quick_font = m_glyphs.font_number(kQuickFontName);
    m_quick_font_known = true;
  }
  const bool everyday = (font >= 1 && font <= kLastEverydayFont) || font == kQuickPlotterFont;
  // Without PLSR in the font table a character keeps its own font.
  if (!everyday || m_quick_font == 0) return CharDrawing::outline(font);
  // A character the stroke font lacks (ligatures, Greek capitals) is drawn from its own font
  // rather than left out.
  std::span<const std::uint8_t> quick = m_glyphs.glyph_program(m_quick_font, code);
  if ((quick.empty() || quick[0] == 0) && font != m_quick_font) return CharDrawing::outline(font);
  if (!placement.matrix.is_identity()) return CharDrawing::outline(m_quick_font);
  draw_quick_glyph(code, placement.origin, placement.height);
  return CharDrawing::by_device();
}

// draw_quick_glyph: from the origin's pixel, the text height in whole pixels across and up.
void ScreenDevice::draw_quick_glyph(int code, Point at, double height) {
  std::optional<PixelPoint> origin = page_to_pixel(at.x, at.y);
  if (!origin) return;
  QuickGlyphPlacement placement{
      *origin, QuickGlyphRenderer::pixels_per_height(height, m_mapping.x_pixels_per_cm),
      QuickGlyphRenderer::pixels_per_height(height, m_mapping.y_pixels_per_cm)};
  std::span<const std::uint8_t> program = m_glyphs.glyph_program(m_quick_font, code);
  m_quick_glyphs.draw(raster(), program, placement);
}

// Operations the screen leaves to the Device defaults, which draw nothing: moves (lines start
// at the point they are given), the end of a line, the closing of a sub-path (the core has
// drawn the line back already), paths, clipping, caps and joins, dash lengths, comments,
// device fonts and included PostScript.

}  // namespace kvel
