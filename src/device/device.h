// The output device interface the graphics core draws through, and the screen device.
//
// The core hands every point to the device in page coordinates: centimetres from the lower left
// corner of the page, already through the current matrix. Lengths (radii, line widths, dash
// lengths) are handed on as the script gave them, in user units; a device that needs their page
// size scales them with the matrix it was last given by `device_matrix_changed` (the identity
// after `device_clear_page`) or asks the core (`GraphicsState::transform_vector`). Where an
// operation has no position of its own (the start of a line, the centre of a circle, a
// character) it works at the core's current point: `GraphicsState::get_current_point` through
// `transform_point`, read while the call is made, before the core moves on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "device/matrix.h"

namespace kvel {

// Where an included EPS picture goes: the file's own bounding box (in its units, points) and
// the page matrix that takes those units to page centimetres.
struct EpsPlacement {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Matrix to_page;
};

// The shapes a device may draw by itself. For a shape the device does not draw, the core
// sends simpler calls instead: a curve as straight line segments (`device_line_to`), a
// rounded corner as a line, a curve and a line.
enum class DeviceShape { Curve, RoundedCorner };

class Device {
 public:
  virtual ~Device() = default;

  // Whether the device draws `shape` itself; a query, not a drawing operation.
  virtual bool device_draws(DeviceShape shape) const = 0;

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

  // The current point moves to (x, y) without drawing.
  virtual void device_move(double x, double y) = 0;
  // A line from the current point to (x, y). The core's line-in-progress flag says whether
  // this segment continues a line or starts a new one at the current point.
  virtual void device_line_to(double x, double y) = 0;
  // The line of the current line has ended.
  virtual void device_end_line() = 0;
  // In path mode, the sub-path has been closed; the core has already drawn the line back to
  // its start.
  virtual void device_close_sub_path() = 0;

  // An arc of radius r about (cx, cy) from angle a1 to a2 (degrees, as the script gave them),
  // counter-clockwise.
  virtual void device_arc(double r, double a1, double a2, double cx, double cy) = 0;
  // The same arc, clockwise.
  virtual void device_narc(double r, double a1, double a2, double cx, double cy) = 0;
  // A circle of radius r about the current point, in the pen colour.
  virtual void device_circle(double r) = 0;
  // A disc of radius r about the current point, in the fill colour.
  virtual void device_fill_circle(double r) = 0;
  // The outline of the rectangle with corners (x1, y1) and (x2, y2). Under a rotation these
  // are the page images of the two user corners; a device that honours rotation finds the
  // user rectangle through the matrix.
  virtual void device_box(double x1, double y1, double x2, double y2) = 0;
  // The same rectangle filled with the fill colour, without an outline.
  virtual void device_fill_box(double x1, double y1, double x2, double y2) = 0;
  // A cubic Bezier curve from the current point with control points (x1, y1), (x2, y2) and end
  // (x3, y3). Only called when device_draws(DeviceShape::Curve).
  virtual void device_curve(double x1, double y1, double x2, double y2, double x3,
                            double y3) = 0;
  // A rounded corner of radius r from the current point through the corner (x1, y1) to the
  // end (x2, y2). Only called when device_draws(DeviceShape::RoundedCorner).
  virtual void device_arcto(double x1, double y1, double x2, double y2, double r) = 0;

  // Pen and fill colour values (kind byte on top, then R, G, B).
  virtual void device_set_color(std::uint32_t value) = 0;
  virtual void device_set_fill(std::uint32_t value) = 0;
  // Line width in cm; 0 is the thinnest line the device can draw.
  virtual void device_set_line_width(double width) = 0;
  // Up to 8 digits, each a dash or gap length in dash-length units; "" and "1" are solid.
  virtual void device_set_line_style(std::string_view style) = 0;
  // 0 butt, 1 round, 2 projecting square.
  virtual void device_set_cap(int cap) = 0;
  // 0 mitre, 1 round, 2 bevel.
  virtual void device_set_join(int join) = 0;
  // The length unit of dashed line styles, cm.
  virtual void device_set_dash_length(double length) = 0;
  // The user-to-page matrix has changed to `matrix`.
  virtual void device_matrix_changed(const Matrix& matrix) = 0;

  // Draws character `code` of font `font` at the current point.
  virtual void device_char(int font, int code) = 0;

  // Path mode switched on or off (begin path ... end path).
  virtual void device_path_mode(bool on) = 0;
  // The path so far is forgotten.
  virtual void device_new_path() = 0;
  virtual void device_fill_path() = 0;
  virtual void device_stroke_path() = 0;
  virtual void device_clip_path() = 0;
  virtual void device_begin_clip() = 0;
  virtual void device_end_clip() = 0;
  virtual void device_reverse_path() = 0;

  // A comment for devices that write a file (one per command).
  virtual void device_comment(std::string_view text) = 0;
  // Whether device_comment keeps what it is given; the per-command comment is made only for
  // a device that does.
  virtual bool device_keeps_comments() const { return false; }
  // The text of the `dfont` command.
  virtual void device_dfont(std::string_view text) = 0;
  // One line of included PostScript text.
  virtual void device_ps_line(std::string_view text) = 0;
  // Places the text of an EPS file on the page, wrapped as a document of its own; false when
  // the device cannot take PostScript (the caller then draws the picture's frame).
  virtual bool device_embed_eps(std::string_view text, const EpsPlacement& placement) {
    return false;
  }
};

// The device drawings and messages go to: the program's screen device unless another one is
// chosen (velrun's call log, a test's recording device).
class DeviceChoice {
 public:
  explicit DeviceChoice(Device& standard) : m_current(&standard) {}
  DeviceChoice(const DeviceChoice&) = delete;

  Device& current() const { return *m_current; }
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
