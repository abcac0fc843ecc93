// The output device interface the graphics core draws through.
//
// Each call carries what it draws: points in page coordinates (centimetres from the lower
// left corner of the page, already through the current matrix), lengths (radii, line widths,
// dash lengths) as the script gave them, in user units; a device that needs their page size
// scales them with the matrix it was last given by `device_matrix_changed` (the identity after
// `device_clear_page`). No device reads anything back from the core.
//
// What a device may lack has a default that draws nothing, and the core falls back to simpler
// calls where a device has no form of its own: curves and rounded corners become lines
// (`device_draws`), a character the device does not draw becomes its glyph's outline drawn
// through the line and path calls (`device_char`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "device/geometry.h"
#include "device/matrix.h"

namespace kvel {

// Where an included EPS picture goes: the file's own bounding box (in its units, points) and
// the page matrix that takes those units to page centimetres.
struct EpsPlacement {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Matrix to_page;
};

// What became of an included picture: placed, or not; a device that draws pictures says why
// it could not (`failure`), one that cannot take them leaves `failure` empty and the caller
// draws the picture's frame.
struct EpsOutcome {
  bool placed = false;
  std::string failure;
};

// The shapes a device may draw by itself. For a shape the device does not draw, the core
// sends simpler calls instead: a curve as straight line segments (`device_line_to`), a
// rounded corner as a line, a curve and a line. A device that draws included EPS pictures
// (`Picture`) gets them whole through `device_embed_eps`; one that does not but whose name
// contains "PS" gets their lines through `device_ps_line`; any other, their frame.
enum class DeviceShape { Curve, RoundedCorner, Picture };

// A character to draw: character `code` of font `font` with its origin at page point
// `origin`, `height` user units high, under `matrix` (the user-to-page matrix).
struct CharPlacement {
  int font = 0;
  int code = 0;
  Point origin;
  double height = 1;
  Matrix matrix;
};

// What the core does after `device_char`: nothing when the device drew the character, else it
// draws the outline of character `code` of `outline_font` through the line and path calls and
// ends with `device_end_char`.
struct CharDrawing {
  bool drawn = false;
  int outline_font = 0;
  static CharDrawing by_device() { return {true, 0}; }
  static CharDrawing outline(int font) { return {false, font}; }
};

class Device {
 public:
  virtual ~Device() = default;

  // Whether the device draws `shape` itself; a query, not a drawing operation.
  virtual bool device_draws(DeviceShape shape) const { return false; }

  // The page of width x height cm starts (the core keeps the page size).
  virtual void device_open(double width, double height) = 0;
  // The drawing is finished: the device shows it to the user and returns to text mode.
  virtual void device_close() = 0;
  // Clears the page. Afterwards the device's pen has the core's reset values: black pen and
  // fill, the thinnest solid line, the identity matrix.
  virtual void device_clear_page() = 0;
  // Shows one finished message line (without its newline).
  virtual void device_message(std::string_view text) = 0;
  // Before the program dies: close an open drawing so the user sees the screen again.
  virtual void device_dying_notice() = 0;
  // The device's name, as DEVICE$ reports it.
  virtual std::string device_name() = 0;

  // The current point moves to `to` without drawing.
  virtual void device_move(Point to) {}
  // A line from `from` (the core's current point) to `to`. `continues` says whether this
  // segment continues the line drawn so far or starts a new one at `from`.
  virtual void device_line_to(Point from, Point to, bool continues) = 0;
  // The line of the current line has ended.
  virtual void device_end_line() {}
  // In path mode, the sub-path has been closed; the core has already drawn the line back to
  // its start.
  virtual void device_close_sub_path() {}

  // An arc of radius r about (cx, cy) from angle a1 to a2 (degrees, as the script gave them),
  // counter-clockwise.
  virtual void device_arc(double r, double a1, double a2, double cx, double cy) = 0;
  // The same arc, clockwise.
  virtual void device_narc(double r, double a1, double a2, double cx, double cy) = 0;
  // A circle of radius r about `centre`, in the pen colour.
  virtual void device_circle(Point centre, double r) = 0;
  // A disc of radius r about `centre`, in the fill colour.
  virtual void device_fill_circle(Point centre, double r) = 0;
  // The outline of the rectangle with corners (x1, y1) and (x2, y2). Under a rotation these
  // are the page images of the two user corners; a device that honours rotation finds the
  // user rectangle through the matrix.
  virtual void device_box(double x1, double y1, double x2, double y2) = 0;
  // The same rectangle filled with the fill colour, without an outline.
  virtual void device_fill_box(double x1, double y1, double x2, double y2) = 0;
  // A cubic Bezier curve from `from` (the core's current point) with control points c1 and c2
  // to `end`. Only called when device_draws(DeviceShape::Curve).
  virtual void device_curve(Point from, Point c1, Point c2, Point end) {}
  // A rounded corner of radius r from `from` (the core's current point) through `corner` to
  // `end`. Only called when device_draws(DeviceShape::RoundedCorner).
  virtual void device_arcto(Point from, Point corner, Point end, double r) {}

  // Pen and fill colour values (kind byte on top, then R, G, B).
  virtual void device_set_color(std::uint32_t value) = 0;
  virtual void device_set_fill(std::uint32_t value) = 0;
  // Line width in cm; 0 is the thinnest line the device can draw.
  virtual void device_set_line_width(double width) = 0;
  // Up to 8 digits, each a dash or gap length in dash-length units; "" and "1" are solid.
  virtual void device_set_line_style(std::string_view style) = 0;
  // 0 butt, 1 round, 2 projecting square.
  virtual void device_set_cap(int cap) {}
  // 0 mitre, 1 round, 2 bevel.
  virtual void device_set_join(int join) {}
  // The length unit of dashed line styles, cm.
  virtual void device_set_dash_length(double length) {}
  // The user-to-page matrix has changed to `matrix`.
  virtual void device_matrix_changed(const Matrix& matrix) {}

  // Draws a character, or leaves its outline to the core (see CharDrawing); by default the
  // core draws the character's own outline.
  virtual CharDrawing device_char(const CharPlacement& placement) {
    return CharDrawing::outline(placement.font);
  }
  // The outline the core drew for the last device_char is complete.
  virtual void device_end_char() {}

  // Path mode switched on or off (begin path ... end path).
  virtual void device_path_mode(bool on) {}
  // The path so far is forgotten.
  virtual void device_new_path() {}
  virtual void device_fill_path() {}
  virtual void device_stroke_path() {}
  virtual void device_clip_path() {}
  virtual void device_begin_clip() {}
  virtual void device_end_clip() {}
  virtual void device_reverse_path() {}

  // A comment for devices that write a file (one per command).
  virtual void device_comment(std::string_view text) {}
  // Whether device_comment keeps what it is given; the per-command comment is made only for
  // a device that does.
  virtual bool device_keeps_comments() const { return false; }
  // The text of the `dfont` command.
  virtual void device_dfont(std::string_view text) {}
  // One line of included PostScript text.
  virtual void device_ps_line(std::string_view text) {}
  // Places the PostScript text of an EPS file on the page, wrapped as a document of its own,
  // clipped to its bounding box. Only called when device_draws(DeviceShape::Picture).
  virtual EpsOutcome device_embed_eps(std::string_view text, const EpsPlacement& placement) {
    return {};
  }
};

// The device drawings and messages go to: the program's screen device unless another one is
// chosen (velrun's call log, a test's recording device).
class DeviceChoice : public MessageOutput {
 public:
  explicit DeviceChoice(Device& standard) : m_current(&standard) {}
  DeviceChoice(const DeviceChoice&) = delete;

  Device& current() const { return *m_current; }
  // Message lines go to the current device.
  void show_message_line(const std::string& line) override { m_current->device_message(line); }
  Device* operator->() const { return m_current; }
  void use(Device& device) { m_current = &device; }
  // `choice = &device` chooses `device`.
  DeviceChoice& operator=(Device* device) {
    use(*device);
    return *this;
  }

 private:
  Device* m_current;
};

}  // namespace kvel
