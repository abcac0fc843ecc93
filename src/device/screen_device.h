// The PC screen: the graphics core's page drawn into the raster layer's framebuffer and shown
// by the program's graphics presenter (a window, the terminal or nothing).
//
// The screen is a drawing area of 21 x 18 cm above a two-line status area of 21 pixel rows.
// A page of w x h cm is scaled by s = min(21/w, 18/h) into that area: sx = (max x - 2)·s/21
// pixels per cm across, sy = (max y - 22)·s/18 pixels per cm up, and page y = 0 lies on pixel
// row y0 = max y - 21. Page point (x, y) is pixel column trunc(x·sx) + 1, row
// y0 - trunc(y·sy). Colour values become the 16 PC colours by the rules of `kColorRules`.
//
// While a drawing is on the screen, messages are written into the status area (the previous
// message above the new one) and the `s` and `g` keys step through them one at a time. At the
// end of the drawing the screen shows "Press <RETURN> to continue" and waits; then it returns
// to text mode, and with VEL_SNAPSHOT=DIR the finished screen is kept as DIR/NNNN.png.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "device/device.h"
#include "platform/keyboard.h"
#include "platform/png_writer.h"
#include "platform/raster.h"

namespace kvel {

class Context;

// A pixel position of the screen as the raster takes it: whole pixels held as doubles, always
// finite, and kept within `ScreenDevice::kPixelLimit` of the origin.
struct PixelPoint {
  double x = 0;
  double y = 0;
};

// The page-to-pixel mapping of one page.
struct PageMapping {
  double scale = 1;           // s: screen centimetres per page centimetre
  double x_pixels_per_cm = 1; // sx
  double y_pixels_per_cm = 1; // sy
  double y_origin = 0;        // y0: the pixel row of page y = 0
};

// The PC colour index of colour value `value` on a screen whose largest colour index is
// `maximum_colour`. The kind byte is ignored.
int screen_color_index(std::uint32_t value, int maximum_colour);

class ScreenDevice : public Device {
 public:
  // The drawing area the page is fitted into, cm.
  static constexpr double kAreaWidth = 21.0;
  static constexpr double kAreaHeight = 18.0;
  // Pixel columns and rows the page-to-pixel mapping keeps free (the status area takes the
  // bottom rows).
  static constexpr int kMarginColumns = 2;
  static constexpr int kMarginRows = 22;
  static constexpr int kStatusRows = 21;
  // The status area: cleared from this many rows above the bottom, the two texts written with
  // their bottoms this many rows above it, from this column.
  static constexpr int kStatusClearRows = 19;
  static constexpr int kUpperStatusRise = 10;
  static constexpr int kLowerStatusRise = 2;
  static constexpr int kStatusColumn = 4;
  static constexpr std::size_t kPreviousMessageLength = 78;
  // Line widths above this (cm) are drawn thick.
  static constexpr double kThickLineWidth = 0.099;
  // The scale of a page is kept within these bounds, so that no page size, however small,
  // large or invalid, can make the mapping divide by zero or overflow.
  static constexpr double kMinimumScale = 1e-15;
  static constexpr double kMaximumScale = 1e15;
  // Pixel coordinates farther than this from the origin are brought in along the line to the
  // origin (the raster cuts everything to the screen anyway).
  static constexpr double kPixelLimit = 1e15;
  // The simple stroke font the screen draws the everyday fonts with: fonts 1 to
  // kLastEverydayFont and the plotter font of the same name.
  static constexpr std::string_view kQuickFontName = "PLSR";
  static constexpr int kLastEverydayFont = 7;
  static constexpr int kQuickPlotterFont = 82;
  // Glyph units per text height.
  static constexpr int kGlyphUnits = 1000;
  // The quick renderer's pixels per text height stay within this, whatever the height, so
  // its integer arithmetic cannot overflow.
  static constexpr std::int64_t kMaxGlyphPixels = 1000000;
  // A glyph curve is flattened into one segment per this many pixels of its chord, within
  // 1 to kMaxGlyphCurveSegments segments.
  static constexpr double kGlyphCurvePixelsPerSegment = 3.0;
  static constexpr int kMaxGlyphCurveSegments = 12;
  // The first number of a VEL_SNAPSHOT file.
  static constexpr int kFirstSnapshot = 1;

  explicit ScreenDevice(Context& context);
  ScreenDevice(const ScreenDevice&) = delete;
  ScreenDevice& operator=(const ScreenDevice&) = delete;

  bool device_draws(DeviceShape shape) const override;
  void device_open(double width, double height) override;
  void device_close() override;
  void device_clear_page() override;
  void device_message(std::string_view text) override;
  void device_dying_notice() override;
  std::string device_name() override;

  void device_move(double x, double y) override;
  void device_line_to(double x, double y) override;
  void device_end_line() override;
  void device_close_sub_path() override;

  void device_arc(double r, double a1, double a2, double cx, double cy) override;
  void device_narc(double r, double a1, double a2, double cx, double cy) override;
  void device_circle(double r) override;
  void device_fill_circle(double r) override;
  void device_box(double x1, double y1, double x2, double y2) override;
  void device_fill_box(double x1, double y1, double x2, double y2) override;
  void device_curve(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void device_arcto(double x1, double y1, double x2, double y2, double r) override;

  void device_set_color(std::uint32_t value) override;
  void device_set_fill(std::uint32_t value) override;
  void device_set_line_width(double width) override;
  void device_set_line_style(std::string_view style) override;
  void device_set_cap(int cap) override;
  void device_set_join(int join) override;
  void device_set_dash_length(double length) override;
  void device_matrix_changed(const Matrix& matrix) override;

  void device_char(int font, int code) override;

  void device_path_mode(bool on) override;
  void device_new_path() override;
  void device_fill_path() override;
  void device_stroke_path() override;
  void device_clip_path() override;
  void device_begin_clip() override;
  void device_end_clip() override;
  void device_reverse_path() override;

  void device_comment(std::string_view text) override;
  void device_dfont(std::string_view text) override;
  void device_ps_line(std::string_view text) override;

  // --- For the interactive drawing mode, velrun and tests
  bool graphics_active() const { return m_graphics_active; }
  // The raster the screen is drawn in, made on first use with the VEL_SCREEN size.
  platform::Raster& raster();
  const PageMapping& mapping() const { return m_mapping; }
  // Page point (x, y) as a pixel; nothing for a NaN.
  std::optional<PixelPoint> page_to_pixel(double x, double y) const;
  // The pixel lengths of a user length r along the page's x and y: each the length of the
  // page image of r along that user axis, in pixels, x plus one (as the column offset).
  PixelPoint length_to_pixels(double r) const;
  // The pixel ends of the last line segment drawn.
  PixelPoint last_segment_start() const { return m_segment_start; }
  PixelPoint last_segment_end() const { return m_segment_end; }
  bool step_mode() const { return m_step; }
  const std::string& previous_message() const { return m_previous_message; }
  // Writes the screen as a PNG file: the framebuffer as it is, or a black screen of the
  // configured size when nothing has been drawn yet.
  platform::PngResult write_screen(const std::string& path);

  // Writes `previous` and `text` into the status area, without pacing.
  void show_status(std::string_view previous, std::string_view text);

  // When set, each message shown in the status area is also handed here (velrun prints it).
  std::function<void(std::string_view)> on_status_message;
  // When set, the end of a drawing runs this (the interactive drawing mode, which returns on
  // RETURN or ESC) in place of the plain wait for those keys.
  std::function<void()> end_of_drawing;

 private:
  // The end of a drawing: waits for RETURN or ESC.
  void wait_for_return_or_escape();
  // The pacing of messages by the `s` and `g` keys.
  void pace_messages();
  // Waits for a key; ESC or Ctrl-C there stops the run as the abort poll would.
  platform::BiosKey wait_for_key();
  // Keeps the finished screen as the next DIR/NNNN.png when VEL_SNAPSHOT names a directory.
  void write_snapshot();
  // Prints "Graph error: %s \n" when the raster reports an error.
  void report_graph_error();
  void apply_line_style();
  // The current point's pixel; nothing for a NaN.
  std::optional<PixelPoint> current_pixel() const;
  // Draws character `code` of the quick font straight into pixels at the current point (the
  // matrix is the identity): outlines only, lines as they come.
  void draw_quick_glyph(int code);
  // An arc counter-clockwise from `from` to `to` degrees about page point (cx, cy).
  void draw_arc(double r, double from, double to, double cx, double cy);

  Context& m_context;
  std::optional<platform::Raster> m_raster;
  bool m_initialised = false;
  int m_graphics_mode = platform::kVgaHighMode;
  bool m_graphics_active = false;
  bool m_dying = false;
  PageMapping m_mapping;
  double m_page_width = 0;
  double m_page_height = 0;
  platform::LineStyle m_line_style = platform::LineStyle::Solid;
  platform::LineThickness m_thickness = platform::LineThickness::Normal;
  int m_fill_colour = 0;
  std::string m_previous_message;
  bool m_step = false;
  PixelPoint m_segment_start;
  PixelPoint m_segment_end;
  int m_next_snapshot = kFirstSnapshot;
  bool m_quick_font_known = false;
  int m_quick_font = 0;  // the number of kQuickFontName, 0 when the font table has none
};

}  // namespace kvel
