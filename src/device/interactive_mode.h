// The interactive drawing mode: while a finished drawing waits for RETURN, the user places
// text, boxed text, chains of lines and boxes on it with the mouse or the cursor keys. Each
// thing placed is drawn at once and the commands that draw it are appended to the script, so
// that the next run draws the same picture.
//
// The mode polls every 10 ms: the pointer's position (with a mouse), one waiting key, the
// button presses. Without a mouse a cross drawn in XOR marks the cursor and the arrow keys
// move it on a grid (1 cm at first; `f` finer, `g` greater); a mouse that only reports
// presses (a terminal's) leaves it so, its presses moving the cursor. A rubber band, drawn in
// XOR, follows the cursor from the last point placed.
//
// It knows nothing of the rest of the program: it draws through `PlacedDrawing` (the graphics
// core, so the current point and the bounding box follow), reads keys through `CommandKeys`
// (the editor's key reader), writes script lines through `ScriptLineSink` (the script buffer)
// and uses the screen through `InteractiveScreen`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/drawing_session.h"
#include "device/geometry.h"
#include "device/page_mapping.h"
#include "platform/graphics_presenter.h"
#include "platform/raster.h"

namespace kvel {

// What the mode draws with: the graphics core's operations in user coordinates.
class PlacedDrawing {
 public:
  virtual ~PlacedDrawing() = default;
  virtual void move_to(double x, double y) = 0;
  virtual void line_to(double x, double y) = 0;
  // The outline of the rectangle with these corners.
  virtual void box(double x1, double y1, double x2, double y2) = 0;
  // The text at the current point; `boxed` puts it in a box with a margin of `margin` cm, as
  // a "begin box add" block does.
  virtual void show_text(std::string_view text, bool boxed, double margin) = 0;
  // Page point `page` in user coordinates; false (after the core's message) when the matrix
  // in force cannot be inverted.
  virtual bool page_to_user(Point page, Point& user) = 0;
  // User point `user` on the page.
  virtual Point user_to_page(Point user) = 0;
  // The page's width and height, cm.
  virtual Point page_size() = 0;
};

// The keys of the editor's key reader: characters and its command codes.
class CommandKeys {
 public:
  virtual ~CommandKeys() = default;
  // True when a key is waiting; never blocks.
  virtual bool key_waiting() = 0;
  // Waits for a key and returns its character or command code.
  virtual int read_command_key() = 0;
};

// Where the commands for what was placed go: the end of the script.
class ScriptLineSink {
 public:
  virtual ~ScriptLineSink() = default;
  virtual void append_script_line(std::string_view line) = 0;
};

// The screen the drawing is on.
class InteractiveScreen {
 public:
  virtual ~InteractiveScreen() = default;
  virtual platform::Raster& raster() = 0;
  // The page-to-pixel mapping of the drawing, and page point (x, y) as a pixel through it.
  virtual PageMapping mapping() = 0;
  virtual std::optional<PixelPoint> page_to_pixel(double x, double y) = 0;
  // Writes the two lines of the status area.
  virtual void show_status(std::string_view upper, std::string_view lower) = 0;
  // Shows the latest pixels and waits up to `milliseconds` for the user.
  virtual void pause(int milliseconds) = 0;
};

class InteractiveMode {
 public:
  enum class Mode { Text = 1, Line = 2, Box = 3 };

  // The events of one poll: the button-press value of the mouse driver, (right presses x 2)
  // OR (left presses).
  static constexpr int kNoEvent = 0;
  static constexpr int kClick = 1;
  static constexpr int kPenUp = 2;
  static constexpr int kLeave = 3;

  static constexpr int kPollMilliseconds = 10;
  // The grid step without a mouse, and with one, cm.
  static constexpr double kKeyboardStep = 1.0;
  static constexpr double kMouseStep = 0.1;
  // The grid step stays within these, so `f` and `g` can neither reach 0 nor overflow.
  static constexpr double kFinestStep = 1e-6;
  static constexpr double kCoarsestStep = 1e6;
  static constexpr double kUnbounded = 1e30;  // no page range (a matrix without inverse)
  static constexpr int kMaxDecimals = 9;
  // Half the size of the keyboard cursor's cross, pixels.
  static constexpr int kCrossArm = 10;
  // The margin of boxed text, cm ("begin box add .2").
  static constexpr double kBoxedTextMargin = 0.2;
  // The longest text the text input takes.
  static constexpr std::size_t kTextLimit = 80;

  InteractiveMode(PlacedDrawing& drawing, InteractiveScreen& screen, platform::Mouse& mouse,
                  CommandKeys& keys, ScriptLineSink& script);
  InteractiveMode(const InteractiveMode&) = delete;
  InteractiveMode& operator=(const InteractiveMode&) = delete;

  // Runs the mode on the drawing shown until RETURN, ESC or both mouse buttons.
  void interactive_mode();

  // The state kept from one drawing to the next.
  Mode mode() const { return m_mode; }
  bool boxed() const { return m_boxed; }
  Point cursor() const { return m_cursor; }
  double grid_step() const { return m_step; }
  bool mouse_present() const { return m_mouse_present; }

 private:
  // One poll of the pointer and the keyboard; the event it found.
  int poll();
  // The presses of the buttons since the last poll, as the event they make.
  int take_buttons();
  // The cursor moves to user point `position`.
  void move_cursor(Point position);
  // Shows or removes the cursor (the pointer, or the XOR cross).
  void toggle_cursor();
  void draw_cross();
  Point snapped(Point point) const;
  struct PageRange {
    Point low, high;
  };
  PageRange page_range() const;
  std::string number(double v) const;
  // The pixel of user point `point`; false when it has none.
  bool pixel_of(Point point, PixelPoint& pixel);
  // The pointer's pixel in user coordinates; false when the matrix cannot be inverted (said
  // once on the status line).
  bool user_point_of_pixel(platform::MousePosition pixel, Point& user);
  // Writes `lower` under the upper status line.
  void show_status(std::string_view lower);
  void show_remark(std::string_view remark, std::string_view lower);

  void place_text(Point at);
  void place_lines(Point start);
  // Draws (or, drawn again, removes) the rubber band from `from` to `to` in XOR.
  void draw_rubber_band(Point from, Point to);
  // Reads the text to place; false when it was cancelled.
  bool read_text(std::string& text);
  void show_text_input(std::string_view text);
  void show_prompt();
  void append(const char* format, ...) __attribute__((format(printf, 2, 3)));

  PlacedDrawing& m_drawing;
  InteractiveScreen& m_screen;
  platform::Mouse& m_mouse;
  CommandKeys& m_keys;
  ScriptLineSink& m_script;

  Mode m_mode = Mode::Line;
  bool m_boxed = false;
  Point m_cursor;  // 0, 0: not placed yet
  double m_step = 0;
  bool m_mouse_present = false;
  bool m_clicks_only = false;  // a mouse that reports presses only, without a pointer
  bool m_cursor_shown = false;
  bool m_mode_changed = false;  // a mode key came since the mode last looked
  bool m_leaving = false;
  bool m_flat_reported = false;  // the mode said once that the matrix cannot be inverted
  std::string m_upper_status;  // the upper status line while the mode runs
};

}  // namespace kvel
