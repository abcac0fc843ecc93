#include "device/recording_device.h"
#include "platform/c_numbers.h"

#include <cmath>
#include <cstdio>

namespace kvel {

// Line::number: a blank and the value with %g; near-zero values become 0.
RecordingDevice::Line& RecordingDevice::Line::number(double value) {
  // Rounding leftovers such as 6e-17 from a cosine of 90 degrees would otherwise make equal
  // drawings give different lines. A NaN fails the comparison and is passed on as it is.
  if (std::fabs(value) < 1e-9) value = 0;  // also turns -0 into 0
  m_text += ' ';
  m_text += platform::format_c_number(value);
  return *this;
}

// Line::integer: a blank and the value in decimal.
RecordingDevice::Line& RecordingDevice::Line::integer(long long value) {
  m_text += ' ';
  m_text += std::to_string(value);
  return *this;
}

// Line::quoted: a blank and the text in double quotes, escaped so that it stays on one line.
RecordingDevice::Line& RecordingDevice::Line::quoted(std::string_view text) {
  m_text += " \"";
  for (char c : text) {
    // Where char is signed, bytes from 128 up are negative and would count as below 32. The
    // unsigned copy keeps them out of the control range, so UTF-8 text passes unchanged.
    unsigned char byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so that a backslash followed by n in the text stays distinct
    // from a real newline.
    if (c == '"' || c == '\\') {
      m_text += '\\';
      m_text += c;
    } else if (c == '\n') {
      m_text += "\\n";
    } else if (c == '\t') {
      m_text += "\\t";
    } else if (byte < 32 || byte == 127) {
      // The escape takes four characters and a terminating zero, as in \x01, which fits the
      // buffer.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
      m_text += buffer;
    } else {
      m_text += c;
    }
  }
  m_text += '"';
  return *this;
}

// text: all lines, each with its newline.
std::string RecordingDevice::text() const {
  std::string all;
  for (const std::string& line : m_lines) {
    all += line;
    all += '\n';
  }
  return all;
}

// device_draws: what the two settings say; not recorded, it is a query.
bool RecordingDevice::device_draws(DeviceShape shape) const {
  switch (shape) {
    case DeviceShape::Curve: return draws_curves;
    case DeviceShape::RoundedCorner: return draws_rounded_corners;
    case DeviceShape::Picture: return false;
  }
  return false;
}

// Every operation below records one line: its name and its arguments.
void RecordingDevice::device_open(double width, double height) {
  record(Line("open").number(width).number(height));
}
void RecordingDevice::device_close() { record(Line("close")); }
void RecordingDevice::device_clear_page() { record(Line("clear_page")); }
void RecordingDevice::device_message(std::string_view text) {
  if (m_observer) m_observer->message(text);
  record(Line("message").quoted(text));
}
void RecordingDevice::device_dying_notice() { record(Line("dying_notice")); }
std::string RecordingDevice::device_name() {
  record(Line("name"));
  return name;
}

void RecordingDevice::device_move(Point to) { record(Line("move").number(to.x).number(to.y)); }
// The start of a line is the end of the call before it (a move or a line), so only the end is
// written.
void RecordingDevice::device_line_to(Point from, Point to, bool continues) {
  record(Line("line_to").number(to.x).number(to.y));
}
void RecordingDevice::device_end_line() { record(Line("end_line")); }
void RecordingDevice::device_close_sub_path() { record(Line("close_sub_path")); }

void RecordingDevice::device_arc(double r, double a1, double a2, double cx, double cy) {
  record(Line("arc").number(r).number(a1).number(a2).number(cx).number(cy));
}
void RecordingDevice::device_narc(double r, double a1, double a2, double cx, double cy) {
  record(Line("narc").number(r).number(a1).number(a2).number(cx).number(cy));
}
// Circles are drawn about the current point, which the calls before them set.
void RecordingDevice::device_circle(Point centre, double r) { record(Line("circle").number(r)); }
void RecordingDevice::device_fill_circle(Point centre, double r) {
  record(Line("fill_circle").number(r));
}
void RecordingDevice::device_box(double x1, double y1, double x2, double y2) {
  record(Line("box").number(x1).number(y1).number(x2).number(y2));
}
void RecordingDevice::device_fill_box(double x1, double y1, double x2, double y2) {
  record(Line("fill_box").number(x1).number(y1).number(x2).number(y2));
}
void RecordingDevice::device_curve(Point from, Point c1, Point c2, Point end) {
  record(Line("curve").number(c1.x).number(c1.y).number(c2.x).number(c2.y).number(end.x).number(
      end.y));
}
void RecordingDevice::device_arcto(Point from, Point corner, Point end, double r) {
  record(Line("arcto").number(corner.x).number(corner.y).number(end.x).number(end.y).number(r));
}

void RecordingDevice::device_set_color(std::uint32_t value) {
  // Colours go through integer because %g keeps only six significant digits: 16777215 would come
  // out as 1.67772e+07. The wider signed type holds every 32-bit value without turning it
  // negative.
  record(Line("set_color").integer(value));
}
void RecordingDevice::device_set_fill(std::uint32_t value) {
  record(Line("set_fill").integer(value));
}
void RecordingDevice::device_set_line_width(double width) {
  record(Line("set_line_width").number(width));
}
void RecordingDevice::device_set_line_style(std::string_view style) {
  // The quotes make an empty style visible as a pair of quotes instead of a missing argument.
  record(Line("set_line_style").quoted(style));
}
void RecordingDevice::device_set_cap(int cap) { record(Line("set_cap").integer(cap)); }
void RecordingDevice::device_set_join(int join) { record(Line("set_join").integer(join)); }
void RecordingDevice::device_set_dash_length(double length) {
  record(Line("set_dash_length").number(length));
}
void RecordingDevice::device_matrix_changed(const Matrix& matrix) {
  Line line("matrix_changed");
  // The two rows are written one after the other, each ending in its shift, so the identity gives
  // 1 0 0 0 1 0. This differs from the column order of a PostScript matrix.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) line.number(matrix.m[r][c]);
  record(std::move(line));
}

// A character is recorded; unless the device is told to leave outlines to the core, nothing
// more is drawn of it.
CharDrawing RecordingDevice::device_char(const CharPlacement& placement) {
  record(Line("char")
             .integer(placement.font)
             .integer(placement.code)
             .number(placement.height)
             .number(placement.origin.x)
             .number(placement.origin.y));
  return draws_characters ? CharDrawing::by_device() : CharDrawing::outline(placement.font);
}
void RecordingDevice::device_end_char() { record(Line("end_char")); }

void RecordingDevice::device_path_mode(bool on) {
  // The flag is written as 1 or 0, so switching path mode on and off gives two different lines.
  record(Line("path_mode").integer(on ? 1 : 0));
}
void RecordingDevice::device_new_path() { record(Line("new_path")); }
void RecordingDevice::device_fill_path() { record(Line("fill_path")); }
void RecordingDevice::device_stroke_path() { record(Line("stroke_path")); }
void RecordingDevice::device_clip_path() { record(Line("clip_path")); }
void RecordingDevice::device_begin_clip() { record(Line("begin_clip")); }
void RecordingDevice::device_end_clip() { record(Line("end_clip")); }
void RecordingDevice::device_reverse_path() { record(Line("reverse_path")); }

void RecordingDevice::device_comment(std::string_view text) {
  record(Line("comment").quoted(text));
}
void RecordingDevice::device_dfont(std::string_view text) { record(Line("dfont").quoted(text)); }
void RecordingDevice::device_ps_line(std::string_view text) {
  // Quoting escapes line ends, so PostScript text that carries its own newline still takes one
  // line here, and a piece without one can be told apart.
  record(Line("ps_line").quoted(text));
}

}  // namespace kvel
