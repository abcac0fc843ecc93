#include "device/device.h"

#include "main/context.h"

namespace kvel {

// device_draws: the screen draws neither curves nor rounded corners itself; the core breaks
// them into lines.
bool ScreenDevice::device_draws(DeviceShape shape) const { return false; }

// device_open: nothing yet (graphics mode comes with the screen device's drawing).
void ScreenDevice::device_open(double width, double height) {}

// device_close: nothing yet.
void ScreenDevice::device_close() {}

// device_clear_page: nothing yet.
void ScreenDevice::device_clear_page() {}

// device_message: in text mode the line goes to the console.
void ScreenDevice::device_message(std::string_view text) {
  std::string line(text);
  line += '\n';
  m_context.console.print(line);
}

// device_name: the name DEVICE$ reports.
std::string ScreenDevice::device_name() { return "INTERACTIVE, PC"; }

// The drawing operations below have no effect yet.
void ScreenDevice::device_move(double x, double y) {}
void ScreenDevice::device_line_to(double x, double y) {}
void ScreenDevice::device_end_line() {}
void ScreenDevice::device_close_sub_path() {}
void ScreenDevice::device_arc(double r, double a1, double a2, double cx, double cy) {}
void ScreenDevice::device_narc(double r, double a1, double a2, double cx, double cy) {}
void ScreenDevice::device_circle(double r) {}
void ScreenDevice::device_fill_circle(double r) {}
void ScreenDevice::device_box(double x1, double y1, double x2, double y2) {}
void ScreenDevice::device_fill_box(double x1, double y1, double x2, double y2) {}
void ScreenDevice::device_curve(double x1, double y1, double x2, double y2, double x3,
                                double y3) {}
void ScreenDevice::device_arcto(double x1, double y1, double x2, double y2, double r) {}
void ScreenDevice::device_set_color(std::uint32_t value) {}
void ScreenDevice::device_set_fill(std::uint32_t value) {}
void ScreenDevice::device_set_line_width(double width) {}
void ScreenDevice::device_set_line_style(std::string_view style) {}
void ScreenDevice::device_char(int font, int code) {}

// Operations the screen ignores: paths, clipping, caps and joins, dash lengths, the matrix,
// comments, device fonts and included PostScript.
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

}  // namespace kvel
