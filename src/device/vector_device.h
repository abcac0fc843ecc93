// The file devices: the drawing written as PostScript or EPS, PDF, SVG or PNG. One device
// class turns the graphics core's calls into filled, stroked and clipped paths with a true
// pen (colour, width, caps, joins, dashes) and hands them to the canvas of the output format
// (ps_canvas, cairo_canvas).
//
// Lines outside a path are collected while they are connected and stroked when the line
// ends, when the pen changes or something else is painted, and in pieces of the canvas's
// `LineGrain` (long for vector formats, short for PNG), so a line of a million points streams
// out with its dash pattern running on. For PNG, points within a fraction of a pixel of the
// straight piece they extend are passed over. Inside a
// path (begin path ... end path, and every glyph) the elements are kept until the path is
// filled, stroked or clipped; fills use the nonzero rule, which the glyph outlines of the
// font tool are drawn for (holes run against their outer contour).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "device/glyph_shape.h"
#include "device/page_output.h"
#include "platform/files.h"
#include "platform/stop_check.h"

namespace kvel {

// Where a file device's words go; main/ connects it.
class DeviceReports {
 public:
  virtual ~DeviceReports() = default;
  // Reports a problem through the message routine (the text ends with a newline).
  virtual void report(std::string_view text) = 0;
  // Shows a finished message line (device_message).
  virtual void show_message(std::string_view text) = 0;
};

// The output formats, chosen by the file's extension.
enum class OutputFormat { Eps, Ps, Pdf, Svg, Png };

struct OutputFormatInfo {
  std::string_view extension;  // lower case, with the dot
  OutputFormat format;
  std::string_view device_name;  // what DEVICE$ reports
};

// Every format; the PostScript ones carry "PS" in their names (EPS inclusion looks for it).
inline constexpr OutputFormatInfo kOutputFormats[] = {
    {".eps", OutputFormat::Eps, "EPS, ENCAPSULATED POSTSCRIPT"},
    {".ps", OutputFormat::Ps, "PS, POSTSCRIPT"},
    {".pdf", OutputFormat::Pdf, "PDF, CAIRO"},
    {".svg", OutputFormat::Svg, "SVG, CAIRO"},
    {".png", OutputFormat::Png, "PNG, CAIRO"},
};

// The format of file `name` by its extension (any case); none for another extension.
std::optional<OutputFormatInfo> format_for_file(std::string_view name);

// Options of the file devices.
struct OutputOptions {
  static constexpr int kDefaultDpi = 300;
  static constexpr int kMinDpi = 10;
  static constexpr int kMaxDpi = 4800;
  // PNG pictures are kept below this many pixels; a larger one is drawn at a lower resolution
  // (with a message).
  static constexpr double kMaxPngPixels = 100e6;
  int dpi = kDefaultDpi;
  // The document's title and creator, written where the format has them.
  std::string title;
  std::string creator = "KVEL V3.2d";
  // The creation time written into the file (seconds since 1970, UTC); none writes no date
  // where the format lets it go, and the current time where it does not.
  std::optional<long long> creation_time;
  // Where glyph programs come from, for the formats that write text as text; none draws
  // every glyph as a filled outline.
  GlyphPrograms* glyphs = nullptr;
};

class VectorDevice : public Device {
 public:
  // begin clip levels open at once.
  static constexpr int kMaxClipDepth = 98;

  VectorDevice(std::unique_ptr<Canvas> canvas, std::string name,
               std::unique_ptr<DeviceReports> reports, GlyphPrograms* glyphs = nullptr);
  VectorDevice(const VectorDevice&) = delete;
  VectorDevice& operator=(const VectorDevice&) = delete;
  ~VectorDevice() override;

  // Whether the page was opened, and whether the file was written completely (after
  // device_close); `failure` says why not.
  bool opened() const { return m_opened; }
  bool written() const { return m_written; }
  const std::string& failure() const { return m_failure; }
  // Asked when the drawing is finished: true when the run was stopped (the abort key), and
  // the file is then given up rather than written.
  void set_stopped_check(platform::StopCheck* stopped) { m_stopped = stopped; }
  // Whether the file was given up because the run was stopped.
  bool stopped() const { return m_was_stopped; }

  bool device_draws(DeviceShape shape) const override;
  void device_open(double width, double height) override;
  void device_close() override;
  void device_clear_page() override;
  void device_message(std::string_view text) override;
  void device_dying_notice() override;
  std::string device_name() override;

  void device_move(Point to) override;
  void device_line_to(Point from, Point to, bool continues) override;
  void device_end_line() override;
  void device_close_sub_path() override;

  void device_arc(double r, double a1, double a2, double cx, double cy) override;
  void device_narc(double r, double a1, double a2, double cx, double cy) override;
  void device_circle(Point centre, double r) override;
  void device_fill_circle(Point centre, double r) override;
  void device_box(double x1, double y1, double x2, double y2) override;
  void device_fill_box(double x1, double y1, double x2, double y2) override;
  void device_curve(Point from, Point c1, Point c2, Point end) override;

  void device_set_color(std::uint32_t value) override;
  void device_set_fill(std::uint32_t value) override;
  void device_set_line_width(double width) override;
  void device_set_line_style(std::string_view style) override;
  void device_set_cap(int cap) override;
  void device_set_join(int join) override;
  void device_set_dash_length(double length) override;
  void device_matrix_changed(const Matrix& matrix) override;

  CharDrawing device_char(const CharPlacement& placement) override;
  void device_end_char() override;

  void device_path_mode(bool on) override;
  void device_new_path() override;
  void device_fill_path() override;
  void device_stroke_path() override;
  void device_clip_path() override;
  void device_begin_clip() override;
  void device_end_clip() override;
  void device_reverse_path() override;

  void device_dfont(std::string_view text) override;
  void device_ps_line(std::string_view text) override;
  EpsOutcome device_embed_eps(std::string_view text, const EpsPlacement& placement) override;

 private:
  // Strokes the connected line collected so far; with `go_on` the line continues from its
  // last point with the dash pattern running on.
  void flush_line(bool go_on = false);
  // Adds point `to` to the connected line, or holds it while the line runs straight.
  void add_line_point(Point to);
  // Puts the held run into the connected line.
  void release_held_point();
  void end_line_here();
  void start_line_piece(Point from);
  // The pen in page units from the pen settings and the matrix.
  Pen page_pen() const;
  // The factor by which the matrix scales lengths.
  double length_scale() const;
  // The path lines go into now: the path in path mode, else the connected line.
  PathBuilder& line_target();
  // Paints `path` and widens the painted box.
  void paint_fill(const PathBuilder& path, std::uint32_t value);
  void paint_stroke(const PathBuilder& path);
  void take_in(const PathBuilder& path, double margin);
  // Widens the painted box by the corners of a rectangle under `matrix`.
  void take_in_corners(const Matrix& matrix, double x1, double y1, double x2, double y2);
  // The outline of an arc, circle or box: into the path in path mode, else stroked at once.
  void outline(PathBuilder& shape);
  // An ellipse (the circle of radius r under the matrix) about page point (cx, cy).
  PathBuilder ellipse(double r, double cx, double cy) const;
  // The rectangle with these page corners, upright in user space.
  PathBuilder rectangle(double x1, double y1, double x2, double y2) const;
  void draw_arc(double r, double a1, double a2, double cx, double cy, bool clockwise);
  bool drawing() const { return m_opened && !m_closed; }
  // Shows the character through the canvas's fonts; false when it must be drawn as an
  // outline (a glyph that strokes, a frame the fonts cannot take, path mode).
  bool show_as_glyph(const CharPlacement& placement);

  struct KnownGlyph {
    std::vector<std::uint8_t> program;
    std::unique_ptr<GlyphShape> shape;
    GlyphMeaning meaning;
  };

  std::unique_ptr<Canvas> m_canvas;
  std::string m_name;
  std::unique_ptr<DeviceReports> m_reports;
  bool m_opened = false;
  bool m_closed = false;
  bool m_written = false;
  platform::StopCheck* m_stopped = nullptr;
  bool m_was_stopped = false;
  std::string m_failure;
  OutputPage m_page;
  PageBox m_painted;

  // The pen as the core last set it.
  Matrix m_matrix;
  std::uint32_t m_color = 0x01000000;
  std::uint32_t m_fill = 0x01000000;
  double m_width = 0;
  std::string m_style = "1";
  double m_dash_length = 0.04;
  int m_cap = 0;
  int m_join = 0;

  bool m_path_mode = false;
  PathBuilder m_path;
  PathBuilder m_line;
  double m_line_travel = 0;  // cm of the connected line stroked so far (for the dashes)
  double m_reported_width = 0;  // the last too wide pen reported
  LineGrain m_grain;
  // The straight run of the connected line being merged. It starts at the line's last point
  // and goes in the unit direction (ux, uy); every point held since lies within the merge
  // distance of that line, the farthest forward at `ahead`, the farthest back at `behind`
  // (when one went back behind the start), the newest at `last`.
  struct StraightRun {
    bool held = false;
    double ux = 0, uy = 0;
    Point ahead, behind, last;
    double ahead_along = 0, behind_along = 0;
  };
  StraightRun m_run;
  bool m_line_open = false;  // the last sub-path of m_line takes the next line piece
  int m_clip_depth = 0;
  std::optional<GlyphSpan> m_glyph;  // while a character's outline is being drawn
  std::optional<GlyphSpan> m_outer_glyph;  // the one it interrupted, if any
  GlyphPrograms* m_glyphs = nullptr;
  std::map<std::pair<int, int>, KnownGlyph> m_known_glyphs;  // by font and code
};

// A file device for `format` writing `path`; its canvas writes through `files`.
std::unique_ptr<VectorDevice> make_file_device(const OutputFormatInfo& format, std::string path,
                                               platform::FileSystem& files,
                                               const OutputOptions& options,
                                               std::unique_ptr<DeviceReports> reports);

}  // namespace kvel
