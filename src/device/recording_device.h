// A device that draws nothing and writes down every call instead, one text line per call, for
// tests and traces. A line is the operation's name without the `device_` prefix, then each
// argument after a blank: coordinates and lengths with %g (values closer to 0 than 1e-9 are
// written as 0, so rounding noise of rotations does not show), colour values as unsigned
// decimals, texts in double quotes with backslash escapes for `"`, `\` and control characters
// (a newline is `\n`). A character is `char FONT CODE HEIGHT X Y`: its height in user units
// and its origin on the page. Examples: `open 10 10`, `line_to 5 4`, `set_color 16711680`,
// `char 1 65 0.4 2 3`, `message "0: text"`, `close`.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/device.h"

namespace kvel {

// Hears what a recording device records, as it is recorded (velrun --calls prints it).
class RecordingObserver {
 public:
  virtual ~RecordingObserver() = default;
  // Each line as it is recorded.
  virtual void recorded(std::string_view line) = 0;
  // Each message text, plain, before it is recorded as a `message` line.
  virtual void message(std::string_view text) {}
};

class RecordingDevice : public Device {
 public:
  // The recorded lines, oldest first.
  const std::vector<std::string>& lines() const { return m_lines; }
  // The recorded lines, each ended by a newline.
  std::string text() const;
  // Forgets what was recorded so far.
  void clear() { m_lines.clear(); }

  // Which shapes the device claims to draw itself (see DeviceShape): curves are recorded as
  // `curve`, rounded corners arrive as the core's lines and curve.
  bool draws_curves = true;
  bool draws_rounded_corners = false;
  // Whether the device takes characters as `char` lines (the default) or leaves their
  // outlines to the core, recorded as the outline's calls followed by `end_char`.
  bool draws_characters = true;
  // What device_name reports.
  std::string name = "RECORDING";
  // Hands every line and message to `observer` from now on (none: nobody hears them).
  void observe(RecordingObserver* observer) { m_observer = observer; }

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
  void device_arcto(Point from, Point corner, Point end, double r) override;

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

  void device_comment(std::string_view text) override;
  bool device_keeps_comments() const override { return true; }
  void device_dfont(std::string_view text) override;
  void device_ps_line(std::string_view text) override;

 private:
  // One line under construction: the name, then arguments appended one by one.
  class Line {
   public:
    explicit Line(std::string_view name) : m_text(name) {}
    Line& number(double value);
    Line& integer(long long value);
    Line& quoted(std::string_view text);
    std::string take() { return std::move(m_text); }

   private:
    std::string m_text;
  };

  void record(Line line) {
    m_lines.push_back(line.take());
    if (m_observer) m_observer->recorded(m_lines.back());
  }

  std::vector<std::string> m_lines;
  RecordingObserver* m_observer = nullptr;
};

}  // namespace kvel
