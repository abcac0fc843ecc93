// The graphics state of a running script: the page, the current point, the transform from user
// to page coordinates, the pen and the text settings, the stack of saved states and the
// bounding box of what has been drawn. Every drawing goes through here and on to the device
// (`*ctx.device`) in page coordinates. The shapes built on the line model (arcs, circles,
// boxes, curves, rounded corners) are in graphics/paths.h.
//
// Units: centimetres on the page, origin at the lower left, y upwards; angles in degrees,
// counter-clockwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/device.h"
#include "device/glyph_program.h"
#include "device/matrix.h"
#include "graphics/graphics_ports.h"

namespace kvel {

class Memory;
class Messages;
class Device;

struct PageSize {
  double width = 0;
  double height = 0;
};

// Justification codes: bits 4-7 the horizontal position of the reference point (0 left,
// 1 centre, 2 right), bits 0-3 the vertical one (0 bottom, 1 centre, 2 top); bit 8 keeps the
// text baseline at the current point.
namespace justify_bits {
constexpr int horizontal(int code) { return (code >> 4) & 0xF; }
constexpr int vertical(int code) { return code & 0xF; }
constexpr int kKeepBaseline = 0x100;
}  // namespace justify_bits

// The colour value of grey level `level` (0 black ... 1 white): g = level x 255 truncated to
// its low 8 bits, in all three intensities, kind 1.
std::uint32_t grey_to_color(double level);

// The core's connections upward, made once by main/.
struct GraphicsPorts {
  FontPort& fonts;
  TextPort& text;
  GlyphPrograms& glyphs;
};

class GraphicsState {
 public:
  static constexpr int kSavedStates = 98;     // gsave levels
  static constexpr int kLineStyleLength = 8;  // digits of a line style
  static constexpr double kDefaultPageSize = 10;  // cm, when SIZE gives a zero side
  static constexpr double kResetDashLength = 0.04;
  static constexpr double kResetFontLineWidth = -1.0;
  static constexpr int kResetJustify = 0x100;  // LEFT
  static constexpr std::uint32_t kResetColor = 0x01000000;  // BLACK
  static constexpr double kEmptyLow = 1e30;    // xmin, ymin of the empty bounding box
  static constexpr double kEmptyHigh = -1e30;  // xmax, ymax

  // The part of the state that gsave copies and grestore brings back.
  struct Record {
    Matrix matrix;
    int font = 1;
    double text_height = 1;  // cm
    std::uint32_t color = kResetColor;
    std::uint32_t fill = kResetColor;
    double line_width = 0;  // cm; 0 = the thinnest line the device can draw
    double dash_length = kResetDashLength;
    Point current;  // user coordinates
    int line_cap = 0;
    int line_join = 0;
    int justify = kResetJustify;
    bool line_in_progress = false;
    bool path_mode = false;
    int path_segments = 0;
    std::array<char, kLineStyleLength + 1> line_style{'1'};  // zero-terminated
  };

  GraphicsState(Memory& memory, Messages& messages, DeviceChoice& device);
  GraphicsState(const GraphicsState&) = delete;
  GraphicsState& operator=(const GraphicsState&) = delete;
  ~GraphicsState();

  // --- Page ---
  // Opens the page of width x height cm (10 x 10 when a side is 0); ignored while open.
  void G_OPEN(double width, double height);
  // Ends the drawing: the current line ends, the page closes and the device shows the drawing.
  void close_page();
  // The reset values of every setting, the page cleared and the current point at (0, 0).
  void reset_graphics_state();
  PageSize get_page_size() const { return m_page; }
  bool page_open() const { return m_page_open; }
  // The name of the device drawn on.
  std::string device_name();
  // The device drawn on: the one the context draws on (the screen unless a test replaced it).
  Device& device() { return m_device.current(); }
  // Where the path helpers (graphics/paths) report.
  Messages& messages() { return m_messages; }

  // --- Bounding box, in current user coordinates ---
  Box get_bounds() const { return m_bounds; }
  void reset_bounds();
  // Puts back a box read with get_bounds (the typesetter measures inside a drawing).
  void set_bounds(const Box& bounds) { m_bounds = bounds; }
  void extend_bounds(double x, double y);

  // --- Current point and lines, user coordinates ---
  void move_to(double x, double y);
  void rmove(double dx, double dy);
  void line_to(double x, double y);
  void rline(double dx, double dy);
  // Draws back to the start of the sub-path.
  void close_path();
  // Ends the line in progress.
  void end_line();
  Point get_current_point() const { return m_state.current; }
  Point get_sub_path_start() const { return m_sub_path_start; }
  bool line_in_progress() const { return m_state.line_in_progress; }

  // For the shapes of graphics/paths.h: a shape that continues a line (arcs, curves, corners)
  // marks the line as in progress and may leave the current point at its end.
  void set_line_in_progress() { m_state.line_in_progress = true; }
  void set_current_point(double x, double y) { m_state.current = {x, y}; }
  // Counts one more drawn segment while in path mode.
  void count_path_segment();

  // --- Paths ---
  void set_path_mode(bool on);
  bool get_path_mode() const { return m_state.path_mode; }
  int get_path_segment_count() const { return m_state.path_segments; }
  void new_path();
  void fill_path();
  void stroke_path();
  void clip_path();
  void begin_clip();
  void end_clip();
  void reverse_path();

  // --- Pen and text settings ---
  void set_color(std::uint32_t value);
  std::uint32_t get_color() const { return m_state.color; }
  void set_fill(std::uint32_t value);
  std::uint32_t get_fill() const { return m_state.fill; }
  void set_line_width(double width);
  double get_line_width() const { return m_state.line_width; }
  void set_dash_length(double length);
  double get_dash_length() const { return m_state.dash_length; }
  void set_line_style(std::string_view style);
  std::string_view get_line_style() const { return m_state.line_style.data(); }
  void set_line_cap(int cap);
  int get_line_cap() const { return m_state.line_cap; }
  void set_line_join(int join);
  int get_line_join() const { return m_state.line_join; }
  void set_font(int font);
  int get_font() const { return m_state.font; }
  // The text height of `set hei`; 0 is reported and ignored.
  void set_text_height(double height);
  double get_text_height() const { return m_state.text_height; }
  // Whether `height` can size a text: a zero height is reported (as set_text_height reports
  // it) and is not.
  bool check_text_height(double height);
  void set_justify(int code) { m_state.justify = code; }
  int get_justify() const { return m_state.justify; }
  // The line width the glyph renderer strokes characters with; negative = the pen's own.
  void set_font_line_width(double width) { m_font_line_width = width; }
  double get_font_line_width() const { return m_font_line_width; }

  // --- Transforms ---
  // Shifts the user origin by (dx, dy) user units.
  void translate(double dx, double dy);
  // Turns the drawing by `degrees` about the current point.
  void rotate(double degrees);
  // Scales by sx, sy about the current point along the drawing's unrotated axes.
  void scale(double sx, double sy);
  // Replaces the matrix; the bounding box is re-expressed in the new user coordinates.
  void set_matrix(const Matrix& matrix);
  const Matrix& get_matrix() const { return m_state.matrix; }
  bool is_identity() const { return m_identity; }
  // User point (x, y) in page coordinates.
  Point transform_point(double x, double y) const;
  // User offset (dx, dy) in page coordinates.
  Point transform_vector(double dx, double dy) const;
  // Page point (x, y) in user coordinates; with a singular matrix "Image matrix FLAT, ..." is
  // reported, `user` is left as it is and the result is false.
  bool inverse_transform_point(double x, double y, Point& user);
  bool inverse_transform_vector(double dx, double dy, Point& user);

  // --- Saved states ---
  void gsave();
  void grestore();
  int gsave_depth() const { return m_depth; }

  // --- Characters and text ---
  // Draws character `code` of font `font` at the current point, `height` user units high:
  // the device draws it, or the core draws its glyph's outline from the connected glyph
  // programs. The bounding box takes in the character's box, whatever is drawn.
  void draw_char(int font, int code, double height);
  // The font table, the typesetter and the glyph programs; until connected, fonts have no
  // metrics or boxes, texts are not set and characters have no outlines.
  void connect(const GraphicsPorts& ports);
  // Typesets `text` at the current point in a box `width` wide (0: no width) with the
  // current justification and text height.
  void show_text(std::string_view text, double width = 0);

  // --- Justification ---
  // Shifts the box (x1, y1)-(x2, y2) so that its reference point for `code` lies where (x1, y1)
  // was: both x left by (x2 - x1)·h/2, both y down by (y2 - y1)·v/2.
  static void justify_box(double& x1, double& y1, double& x2, double& y2, int code);
  // The start point (x, y) of a text whose box, measured from its origin, is `box`, so that
  // the box's reference point for `code` lies on (x, y); bit 8 leaves y alone.
  static void place_justified(double& x, double& y, const Box& box, int code);

  // --- Pass-through to the device ---
  void pass_comment(std::string_view text);
  // Whether the current device keeps comments; asked once for each device chosen.
  bool device_keeps_comments() {
    Device& current = device();
    if (&current != m_comment_device) {
      m_comment_device = &current;
      m_device_keeps_comments = current.device_keeps_comments();
    }
    return m_device_keeps_comments;
  }
  void pass_device_font(std::string_view text);

  int pages_closed = 0;  // close_page calls since the program started

 private:
  // The matrix without the bounding-box bookkeeping, telling the device when it changes.
  void store_matrix(const Matrix& matrix);
  // Solves the matrix for page point (x, y); false when it is singular (no message).
  bool solve_inverse(double x, double y, Point& user) const;

  Memory& m_memory;
  Messages& m_messages;
  DeviceChoice& m_device;
  FontPort* m_fonts = nullptr;
  TextPort* m_text = nullptr;
  GlyphPrograms* m_glyphs = nullptr;
  const Device* m_comment_device = nullptr;  // the device device_keeps_comments last asked
  bool m_device_keeps_comments = false;
  Record m_state;
  PageSize m_page;
  bool m_page_open = false;
  Box m_bounds{kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh};
  Point m_sub_path_start;
  bool m_identity = true;
  double m_font_line_width = kResetFontLineWidth;
  std::array<void*, kSavedStates> m_saved{};  // heap copies of Record, 0..m_depth-1
  int m_depth = 0;
};

}  // namespace kvel
