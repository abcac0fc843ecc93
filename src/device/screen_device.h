// The PC screen as an output device: the graphics core's page drawn into the screen's raster
// through the page mapping (device/page_mapping.h). Colour values become the 16 PC colours by
// the rules of `kColorRules`. The everyday fonts are drawn by the quick stroke-glyph renderer
// (device/quick_glyphs.h) when no transform is active.
//
// What is not output goes to the drawing session (device/drawing_session.h): messages while
// a drawing is on the screen, and the end of the drawing. The quick glyphs' programs come
// from `GlyphPrograms`, which main/ connects.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/abort.h"
#include "base/console.h"
#include "base/install_paths.h"
#include "base/messages.h"
#include "device/device.h"
#include "device/drawing_session.h"
#include "device/glyph_program.h"
#include "device/page_mapping.h"
#include "device/page_output.h"
#include "device/quick_glyphs.h"
#include "device/screen_raster.h"
#include "platform/raster.h"

namespace kvel {

// The PC colour index of colour value `value` on a screen whose largest colour index is
// `maximum_colour`. The kind byte is ignored.
int screen_color_index(std::uint32_t value, int maximum_colour);

// What the screen device reports through and opens the screen with.
struct ScreenDeviceServices {
  Console& console;
  AbortControl& abort;
  const InstallPaths& paths;
  Messages& messages;
};

class ScreenDevice : public Device {
 public:
  // Line widths above this (cm) are drawn thick.
  static constexpr double kThickLineWidth = 0.099;
  // The simple stroke font the screen draws the everyday fonts with: fonts 1 to
  // kLastEverydayFont and the plotter font of the same name.
  static constexpr std::string_view kQuickFontName = "PLSR";
  static constexpr int kLastEverydayFont = 7;
  static constexpr int kQuickPlotterFont = 82;

  ScreenDevice(const ScreenDeviceServices& services, ScreenRaster& screen,
               DrawingSession& session, GlyphPrograms& glyphs);
  ScreenDevice(const ScreenDevice&) = delete;
  ScreenDevice& operator=(const ScreenDevice&) = delete;

  void device_open(double width, double height) override;
  void device_close() override;
  void device_clear_page() override;
  void device_message(std::string_view text) override;
  void device_dying_notice() override;
  std::string device_name() override;

  void device_line_to(Point from, Point to, bool continues) override;

  void device_arc(double r, double a1, double a2, double cx, double cy) override;
  void device_narc(double r, double a1, double a2, double cx, double cy) override;
  void device_circle(Point centre, double r) override;
  void device_fill_circle(Point centre, double r) override;
  void device_box(double x1, double y1, double x2, double y2) override;
  void device_fill_box(double x1, double y1, double x2, double y2) override;

  void device_set_color(std::uint32_t value) override;
  void device_set_fill(std::uint32_t value) override;
  void device_set_line_width(double width) override;
  void device_set_line_style(std::string_view style) override;
  void device_matrix_changed(const Matrix& matrix) override;

  CharDrawing device_char(const CharPlacement& placement) override;

  // --- For the interactive drawing mode, velrun and tests
  bool graphics_active() const { return m_graphics_active; }
  // The raster the screen is drawn in.
  platform::Raster& raster() { return m_screen.raster(); }
  const PageMapping& mapping() const { return m_mapping; }
  // Page point (x, y) as a pixel; nothing for a NaN.
  std::optional<PixelPoint> page_to_pixel(double x, double y) const {
    return m_mapping.page_to_pixel(x, y);
  }
  // The pixel lengths of a user length r along the page's x and y: each the length of the
  // page image of r along that user axis, in pixels, x plus one (as the column offset).
  PixelPoint length_to_pixels(double r) const;
  // The user offset (x, y) through the matrix: page centimetres.
  Point page_vector(double x, double y) const;
  // The pixel ends of the last line segment drawn.
  PixelPoint last_segment_start() const { return m_segment_start; }
  PixelPoint last_segment_end() const { return m_segment_end; }

 private:
  // Prints "Graph error: %s \n" when the raster reports an error.
  void report_graph_error();
  void apply_line_style();
  // Draws character `code` of the quick font straight into pixels at page point `origin`,
  // `height` user units high (the matrix is the identity).
  void draw_quick_glyph(int code, Point origin, double height);
  // An arc counter-clockwise from `from` to `to` degrees about page point (cx, cy).
  void draw_arc(double r, double from, double to, double cx, double cy);

  ScreenDeviceServices m_services;
  ScreenRaster& m_screen;
  DrawingSession& m_session;
  GlyphPrograms& m_glyphs;
  QuickGlyphRenderer m_quick_glyphs;
  bool m_initialised = false;
  int m_graphics_mode = platform::kVgaHighMode;
  bool m_graphics_active = false;
  bool m_dying = false;
  PageMapping m_mapping;
  Matrix m_matrix;  // the user-to-page matrix, as the core last gave it
  double m_page_width = 0;
  double m_page_height = 0;
  platform::LineStyle m_line_style = platform::LineStyle::Solid;
  platform::LineThickness m_thickness = platform::LineThickness::Normal;
  int m_fill_colour = 0;
  PixelPoint m_segment_start;
  PixelPoint m_segment_end;
  bool m_quick_font_known = false;
  int m_quick_font = 0;  // the number of kQuickFontName, 0 when the font table has none
};

}  // namespace kvel
