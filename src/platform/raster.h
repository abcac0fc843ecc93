// The raster graphics layer that stands in for the BGI library: detection and initialisation
// with result codes, graphics and text mode, the current position and colour, lines in two
// styles and two thicknesses, arcs, ellipses, filled ellipses, bars, copy and XOR writing,
// and text in the 8 x 8 bitmap font, all drawn into an indexed framebuffer.
//
// Coordinates are pixel positions as doubles, x to the right and y down from the top left;
// fractions round to the nearest pixel. Everything is clipped to the screen: any coordinate
// or radius, however large, touches only the pixels of the framebuffer and costs at most a
// pass over the screen; a NaN (and, for lines, arcs, ellipses and text, an infinity) draws
// nothing. Angles are whole degrees, counter-clockwise from three o'clock as seen on the
// screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framebuffer.h"

namespace kvel::platform {

class GraphicsPresenter;

// Result codes of the graphics operations, with BGI's numbers.
enum class GraphResult : int {
  Ok = 0,
  NoInitGraph = -1,     // drawing before the screen was initialised
  NotDetected = -2,     // no graphics screen
  FileNotFound = -3,    // a driver file is missing
  InvalidDriver = -4,   // initialisation asked for a driver that is not there
  NoLoadMem = -5,       // no memory for the screen
  NoScanMem = -6,       // no memory for a scan fill
  NoFloodMem = -7,      // no memory for a flood fill
  FontNotFound = -8,    // a text font other than the bitmap font was asked for
  NoFontMem = -9,       // no memory for a font
  InvalidMode = -10,    // an unknown mode, or a VEL_SCREEN setting that is not a size
  Error = -11,          // an invalid colour, style, thickness or fill
  IoError = -12,        // reading or writing failed
  InvalidFont = -13,    // a damaged font
  InvalidFontNum = -14, // an unknown font number
  InvalidVersion = -18, // a driver of the wrong version
};

// The text of a result code; an unknown number gets a text saying so.
std::string_view graph_error_message(GraphResult result);
std::string_view graph_error_message(int result);

// Drivers and modes. The framebuffer is the one driver, with one mode: the configured size in
// 16 colours.
inline constexpr int kDetectDriver = 0;  // `init_graph` detects the driver itself
inline constexpr int kVgaDriver = 9;
inline constexpr int kVgaHighMode = 2;

struct GraphicsDriver {
  int driver = kVgaDriver;  // negative (a result code) when nothing was detected
  int mode = kVgaHighMode;
};

enum class LineStyle : int { Solid = 0, Dotted = 1, Center = 2, Dashed = 3, UserBits = 4 };
enum class LineThickness : int { Normal = 1, Thick = 3 };
enum class FillStyle : int { Empty = 0, Solid = 1 };  // empty fills with the background, 0
enum class WriteMode : int { Copy = 0, Xor = 1 };
enum class TextDirection : int { Horizontal = 0, Vertical = 1 };  // vertical reads upwards
enum class HorizontalJustify : int { Left = 0, Center = 1, Right = 2 };
enum class VerticalJustify : int { Bottom = 0, Center = 1, Top = 2 };

inline constexpr int kDefaultFont = 0;       // the 8 x 8 bitmap font, the only one there is
inline constexpr int kMaximumCharSize = 10;  // the largest magnification of the bitmap font

// The 16-bit pixel pattern of each line style (bit 15 first; `UserBits` takes its own).
std::uint16_t line_style_pattern(LineStyle style);

struct RasterPoint {
  double x = 0, y = 0;
  bool operator==(const RasterPoint&) const = default;
};

class Raster {
 public:
  // `screen_setting` is the value of VEL_SCREEN, if set; it chooses the screen size.
  explicit Raster(std::optional<std::string_view> screen_setting = std::nullopt);
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  // --- Detection, initialisation and modes
  // The driver and mode that the screen offers.
  GraphicsDriver detect_graph() const;
  // Sets up the screen in graphics mode, cleared, with the default settings; `driver` may be
  // `kDetectDriver`. The driver path is accepted and unused: the layer needs no driver files.
  GraphResult init_graph(int driver, int mode, std::string_view driver_path = {});
  // The result of the last operation that failed since the previous call, then Ok again.
  GraphResult graph_result();
  // Back to graphics mode after `restore_crt_mode`: clears the screen, restores the defaults.
  void set_graph_mode(int mode);
  int get_graph_mode() const { return kVgaHighMode; }
  // To text mode: the screen stops being shown; the framebuffer keeps its pixels.
  void restore_crt_mode();
  // To text mode, and the screen must be initialised again before drawing.
  void close_graph();
  bool initialised() const { return m_initialised; }
  bool in_graphics_mode() const { return m_graphics_mode; }
  // Restores every setting (position, colours, styles, write mode, text) to its default.
  void graph_defaults();
  // Clears the screen to colour 0 and puts the current position at (0, 0).
  void clear_device();

  // --- The screen
  // The largest pixel coordinates: of the configured size, also before initialisation.
  int get_max_x() const { return screen_size().width - 1; }
  int get_max_y() const { return screen_size().height - 1; }
  int get_max_color() const { return kPaletteSize - 1; }
  const Framebuffer& framebuffer() const { return m_framebuffer; }
  // The colour of a pixel; 0 outside the screen.
  int get_pixel(int x, int y) const;
  void put_pixel(double x, double y, int colour);

  // --- Current position and lines (lines use the line style and the write mode)
  void move_to(double x, double y);
  void move_rel(double dx, double dy);
  // The current position as an integer pixel, clamped to the int range (a NaN gives 0).
  int get_x() const;
  int get_y() const;
  RasterPoint position() const { return m_position; }
  // A line from the current position to (x, y), which becomes the current position.
  void line_to(double x, double y);
  void line_rel(double dx, double dy);
  // A line between two points; the current position stays.
  void line(double x1, double y1, double x2, double y2);

  // --- Curves and areas (outlines use the colour and the thickness, always solid and
  // copied; areas use the fill style and colour)
  // The circular arc around (x, y) from `start` to `end` degrees, counter-clockwise; an end
  // 360 or more degrees past the start draws the whole circle.
  void arc(double x, double y, int start, int end, double radius);
  // The elliptical arc with the same angle rules; angles are the ellipse's parameter angles.
  void ellipse(double x, double y, int start, int end, double x_radius, double y_radius);
  // A filled ellipse, outlined in the current colour.
  void fill_ellipse(double x, double y, double x_radius, double y_radius);
  // A filled rectangle without outline; the corners may come in any order.
  void bar(double left, double top, double right, double bottom);

  // --- Settings
  void set_color(int colour);
  int get_color() const { return m_colour; }
  void set_fill_style(FillStyle style, int colour);
  FillStyle get_fill_style() const { return m_fill_style; }
  int get_fill_color() const { return m_fill_colour; }
  // `pattern` is used by `LineStyle::UserBits` only.
  void set_line_style(LineStyle style, std::uint16_t pattern, LineThickness thickness);
  LineStyle get_line_style() const { return m_line_style; }
  LineThickness get_line_thickness() const { return m_thickness; }
  void set_write_mode(WriteMode mode);
  WriteMode get_write_mode() const { return m_write_mode; }

  // --- Text (always in the current colour, copied)
  // Only `kDefaultFont` exists: another font reports FontNotFound and the bitmap font stays.
  // The size magnifies the 8 x 8 cell, 1 to `kMaximumCharSize`.
  void set_text_style(int font, TextDirection direction, int char_size);
  void set_text_justify(HorizontalJustify horizontal, VerticalJustify vertical);
  TextDirection get_text_direction() const { return m_text_direction; }
  int get_char_size() const { return m_char_size; }
  HorizontalJustify get_horizontal_justify() const { return m_horizontal_justify; }
  VerticalJustify get_vertical_justify() const { return m_vertical_justify; }
  // Writes `text` with its box justified about (x, y): left puts the box's first column at x,
  // right its last, centre its middle; top puts its first row at y, bottom its last.
  void out_text_xy(double x, double y, std::string_view text);
  // Writes at the current position; horizontal left-justified text moves it past the text.
  void out_text(std::string_view text);
  int text_width(std::string_view text) const;
  int text_height() const;

  // --- Showing
  // The texts of the status area, for presenters too coarse to show the pixel font.
  void set_status_lines(std::string_view upper, std::string_view lower);
  // Where the screen is shown; none keeps it off screen. The presenter outlives the raster's
  // use of it.
  void set_presenter(GraphicsPresenter* presenter);
  // Shows the latest pixels now.
  void present();

 private:
  // The framebuffer's size once there is one, else the configured (or default) size.
  ScreenSize screen_size() const {
    if (!m_framebuffer.empty()) return {m_framebuffer.width(), m_framebuffer.height()};
    return m_screen_size.value_or(ScreenSize{});
  }
  bool ready();
  void fail(GraphResult result) { m_result = result; }
  void after_drawing();
  void draw_line(double x1, double y1, double x2, double y2);
  void draw_thin_line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  void trace_ellipse(double x, double y, double x_radius, double y_radius, int start, int end,
                     bool whole);
  void plot_outline_point(std::int64_t x, std::int64_t y);
  void fill_span(std::int64_t y, double left, double right, std::uint8_t colour);
  void draw_glyph(std::uint8_t code, std::int64_t left, std::int64_t top);

  std::optional<ScreenSize> m_screen_size;
  Framebuffer m_framebuffer;
  GraphicsPresenter* m_presenter = nullptr;
  bool m_initialised = false;
  bool m_graphics_mode = false;
  GraphResult m_result = GraphResult::Ok;

  RasterPoint m_position;
  int m_colour = kPaletteSize - 1;
  FillStyle m_fill_style = FillStyle::Solid;
  int m_fill_colour = kPaletteSize - 1;
  LineStyle m_line_style = LineStyle::Solid;
  std::uint16_t m_line_pattern = 0xFFFF;
  LineThickness m_thickness = LineThickness::Normal;
  WriteMode m_write_mode = WriteMode::Copy;
  TextDirection m_text_direction = TextDirection::Horizontal;
  int m_char_size = 1;
  HorizontalJustify m_horizontal_justify = HorizontalJustify::Left;
  VerticalJustify m_vertical_justify = VerticalJustify::Top;
};

}  // namespace kvel::platform
