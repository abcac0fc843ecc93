#include "device/interactive_mode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/key_reader.h"

namespace kvel {

namespace {

// The mode's texts.
constexpr std::string_view kTextPrompt = "Click on position for TEXT";
constexpr std::string_view kLinePrompt = "Click on position for LINE";
constexpr std::string_view kBoxPrompt = "Click on position for BOX";
constexpr std::string_view kKeyHelp =
    "t=text l=line b=box o=bOxed_text c=Click u=penUp f=finer g=greater ESC=Exit";
constexpr std::string_view kEnterTextHint = "Enter the text at the bottom of the screen";
constexpr std::string_view kTextInputLabel = "Enter text? ";
constexpr std::string_view kNoEffect = "Key has no affect";
constexpr std::string_view kUnimplemented = "Unimplemented command";
constexpr std::string_view kTextTooLong = "Text too long, 80 characters at most";
constexpr std::string_view kFlatMatrix = "Image matrix FLAT, a 1D world, giving up ";

enum class KeyAction {
  BoxMode, LineMode, TextMode, BoxedTextMode, Click, PenUp, Finer, Greater,
  Up, Down, Left, Right, Leave,
};

struct KeyBinding {
  int key;  // a lower-case character or a command code of the key reader
  KeyAction action;
};

// The keys of the mode; any other key does nothing.
constexpr KeyBinding kKeyBindings[] = {
    {'b', KeyAction::BoxMode},    {'l', KeyAction::LineMode},
    {'t', KeyAction::TextMode},   {'o', KeyAction::BoxedTextMode},
    {'c', KeyAction::Click},      {'d', KeyAction::Click},
    {'u', KeyAction::PenUp},      {'f', KeyAction::Finer},
    {'g', KeyAction::Greater},    {kCmdUp, KeyAction::Up},
    {kCmdDown, KeyAction::Down},  {kCmdLeft, KeyAction::Left},
    {kCmdRight, KeyAction::Right}, {kCmdEnter, KeyAction::Leave},
    {kCmdQuit, KeyAction::Leave},
};

// Keys of the text input.
constexpr int kTab = 9;
constexpr int kFirstPlainCode = 26;  // codes below this are control keys
constexpr int kFirstCommandCode = kCmdUp;  // command codes of the key reader start here

// How far into a pixel its middle lies.
constexpr double kPixelMiddle = 0.5;

// The value of a button-press count in the event: one press or more is a press.
int pressed(int count) { return count > 0 ? 1 : 0; }

}  // namespace

InteractiveMode::InteractiveMode(PlacedDrawing& drawing, InteractiveScreen& screen,
                                 platform::Mouse& mouse, CommandKeys& keys,
                                 ScriptLineSink& script)
    : m_drawing(drawing), m_screen(screen), m_mouse(mouse), m_keys(keys), m_script(script) {}

// The start rules, then prompt, poll and place until the user leaves; the cursor goes away at
// the end.
void InteractiveMode::interactive_mode() {
  m_mode = Mode::Line;
  m_leaving = false;
  m_flat_reported = false;
  if (m_cursor.x == 0) {
    Point page = m_drawing.page_size();
    m_cursor = {page.x / 2.0, page.y / 2.0};
  }
  // A mouse whose position changes only where a button is pressed (the terminal's) leaves
  // the mode working as without a mouse, its clicks placing the cursor.
  const int buttons = m_mouse.reset();
  m_mouse_present = buttons > 0 && m_mouse.tracks_motion();
  m_clicks_only = buttons > 0 && !m_mouse_present;
  if (!m_mouse_present) m_step = kKeyboardStep;
  if (m_step == 0) m_step = kMouseStep;
  m_cursor_shown = false;
  toggle_cursor();

  while (!m_leaving) {
    show_prompt();
    m_mode_changed = false;
    int event = kNoEvent;
    while ((event = poll()) == kNoEvent) m_screen.pause(kPollMilliseconds);
    if (event == kLeave) break;
    // Only a click places something; a mode key or a pen-up at the prompt shows the prompt
    // again.
    if (m_mode_changed || event != kClick) continue;
    const Point at = snapped(m_cursor);
    if (m_mode == Mode::Text)
      place_text(at);
    else
      place_lines(at);
  }
  if (m_cursor_shown) toggle_cursor();
}

// The prompt of the mode and the key help, as the two status lines.
void InteractiveMode::show_prompt() {
  m_upper_status = std::string(m_mode == Mode::Text   ? kTextPrompt
                               : m_mode == Mode::Line ? kLinePrompt
                                                      : kBoxPrompt);
  show_status(kKeyHelp);
}

void InteractiveMode::show_status(std::string_view lower) {
  m_screen.show_status(m_upper_status, lower);
}

// A remark on the upper line, keeping `lower` under it.
void InteractiveMode::show_remark(std::string_view remark, std::string_view lower) {
  m_upper_status = std::string(remark);
  show_status(lower);
}

// One poll: the pointer's position, one waiting key, the buttons; then the cursor follows.
int InteractiveMode::poll() {
  Point position = m_cursor;
  if (m_mouse_present) user_point_of_pixel(m_mouse.position(), position);
  Point pointed = position;  // where the pointer is
  int event = kNoEvent;
  if (m_keys.key_waiting()) {
    int key = m_keys.read_command_key();
    if (key >= 'A' && key <= 'Z') key = std::tolower(key);
    for (const KeyBinding& binding : kKeyBindings) {
      if (binding.key != key) continue;
      switch (binding.action) {
        case KeyAction::BoxMode: m_mode = Mode::Box; break;
        case KeyAction::LineMode: m_mode = Mode::Line; break;
        case KeyAction::TextMode: m_mode = Mode::Text; m_boxed = false; break;
        case KeyAction::BoxedTextMode: m_mode = Mode::Text; m_boxed = true; break;
        case KeyAction::Click: event = kClick; break;
        case KeyAction::PenUp: event = kPenUp; break;
        case KeyAction::Finer: m_step = std::max(m_step / 10, kFinestStep); break;
        case KeyAction::Greater: m_step = std::min(m_step * 10, kCoarsestStep); break;
        case KeyAction::Up: position.y += m_step; break;
        case KeyAction::Down: position.y -= m_step; break;
        case KeyAction::Left: position.x -= m_step; break;
        case KeyAction::Right: position.x += m_step; break;
        case KeyAction::Leave: event = kLeave; break;
      }
      const bool mode_key = binding.action == KeyAction::BoxMode ||
                            binding.action == KeyAction::LineMode ||
                            binding.action == KeyAction::TextMode ||
                            binding.action == KeyAction::BoxedTextMode;
      if (mode_key) {
        m_mode_changed = true;
        event = kPenUp;
      }
      break;
    }
  }
  if (m_mouse_present) {
    if (const int buttons = take_buttons(); buttons != kNoEvent) {
      event = buttons;
      user_point_of_pixel(m_mouse.position(), pointed);
      position = pointed;
    }
    // The pointer follows the keys; where it moved by itself, it is already there.
    if (!(position == pointed)) {
      PixelPoint pixel;
      if (pixel_of(position, pixel))
        m_mouse.set_position(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    }
  } else {
    if (const int buttons = m_clicks_only ? take_buttons() : kNoEvent; buttons != kNoEvent) {
      event = buttons;
      user_point_of_pixel(m_mouse.position(), position);
    }
    position = snapped(position);
  }
  if (!(position == m_cursor)) move_cursor(position);
  return event;
}

// The mouse driver's event value: (right presses x 2) OR (left presses).
int InteractiveMode::take_buttons() {
  return pressed(m_mouse.take_presses(platform::MouseButton::Right)) * 2 |
         pressed(m_mouse.take_presses(platform::MouseButton::Left));
}

// The cursor moves: the pointer is where it is already; the cross is drawn anew.
void InteractiveMode::move_cursor(Point position) {
  if (m_mouse_present) {
    m_cursor = position;
    return;
  }
  const bool shown = m_cursor_shown;
  if (shown) toggle_cursor();
  m_cursor = position;
  if (shown) toggle_cursor();
}

// The pointer shown or hidden; without a mouse the cross drawn or removed.
void InteractiveMode::toggle_cursor() {
  m_cursor_shown = !m_cursor_shown;
  if (m_mouse_present) {
    if (m_cursor_shown)
      m_mouse.show_pointer();
    else
      m_mouse.hide_pointer();
    return;
  }
  draw_cross();
}

// The cross of the keyboard cursor in XOR with the maximum colour: drawn twice, it is gone.
void InteractiveMode::draw_cross() {
  PixelPoint centre;
  if (!pixel_of(m_cursor, centre)) return;
  platform::Raster& raster = m_screen.raster();
  const int colour = raster.get_color();
  const platform::WriteMode write_mode = raster.get_write_mode();
  raster.set_write_mode(platform::WriteMode::Xor);
  raster.set_color(raster.get_max_color());
  raster.line(centre.x - kCrossArm, centre.y, centre.x + kCrossArm, centre.y);
  raster.line(centre.x, centre.y - kCrossArm, centre.x, centre.y + kCrossArm);
  raster.set_write_mode(write_mode);
  raster.set_color(colour);
}

// Each coordinate to the nearest multiple of the grid step that lies on the page; with a
// step as large as the page, the point itself (kept on the page).
Point InteractiveMode::snapped(Point point) const {
  const PageRange range = page_range();
  auto snap = [this](double v, double low, double high) {
    v = std::clamp(v, low, high);
    if (m_step >= high - low) return v;  // a grid as coarse as the page has no point on it to go to
    double s = std::floor(v / m_step + 0.5) * m_step;
    if (s < low) s += m_step;
    if (s > high) s -= m_step;
    if (s < low || s > high) s = v;
    return s == 0 ? 0.0 : s;  // no "-0" in the script
  };
  return {snap(point.x, range.low.x, range.high.x), snap(point.y, range.low.y, range.high.y)};
}

// The page's corners in user coordinates: the range the cursor keeps to.
InteractiveMode::PageRange InteractiveMode::page_range() const {
  const Point page = m_drawing.page_size();
  PageRange range{{-kUnbounded, -kUnbounded}, {kUnbounded, kUnbounded}};
  bool first = true;
  for (Point corner : {Point{0, 0}, Point{page.x, 0},
                              Point{0, page.y}, Point{page.x, page.y}}) {
    Point user;
    if (!m_drawing.page_to_user(corner, user)) return {{-kUnbounded, -kUnbounded}, {kUnbounded, kUnbounded}};
    if (first) {
      range = {user, user};
      first = false;
    }
    range.low = {std::min(range.low.x, user.x), std::min(range.low.y, user.y)};
    range.high = {std::max(range.high.x, user.x), std::max(range.high.y, user.y)};
  }
  return range;
}

// A coordinate as the script gets it: rounded to the grid step, with no more decimals than
// the step has (so that sums of steps carry no rounding noise such as 1.77636e-15).
std::string InteractiveMode::number(double v) const {
  int decimals = 0;
  for (double step = m_step; step < 0.999999 && decimals < kMaxDecimals; step *= 10) ++decimals;
  const double rounded = std::round(v / m_step) * m_step;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
  std::string out = text;
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

bool InteractiveMode::pixel_of(Point point, PixelPoint& pixel) {
  const Point page = m_drawing.user_to_page(point);
  std::optional<PixelPoint> found = m_screen.page_to_pixel(page.x, page.y);
  if (!found) return false;
  pixel = *found;
  return true;
}

// The page point in the middle of the pixel, so that it maps back to the same pixel (column
// trunc(x·sx) + 1, row y0 - trunc(y·sy)), then through the inverse of the matrix.
bool InteractiveMode::user_point_of_pixel(platform::MousePosition pixel, Point& user) {
  const PageMapping mapping = m_screen.mapping();
  const Point page{(pixel.x - kPixelMiddle) / mapping.x_pixels_per_cm,
                          (mapping.y_origin - pixel.y + kPixelMiddle) / mapping.y_pixels_per_cm};
  if (m_drawing.page_to_user(page, user)) return true;
  if (!m_flat_reported) {
    m_flat_reported = true;
    show_remark(kFlatMatrix, kKeyHelp);
  }
  return false;
}

// TEXT: the text is read, its lines appended, and it is drawn at the point; LINE comes next.
// A cancelled text keeps the TEXT mode.
void InteractiveMode::place_text(Point at) {
  m_upper_status = std::string(kEnterTextHint);
  std::string text;
  if (!read_text(text)) return;
  append("amove %s %s ", number(at.x).c_str(), number(at.y).c_str());
  if (m_boxed) append("begin box add .2");
  // A text ending in "&" would join the next line of the script to it.
  append("text %s%s", text.c_str(), text.back() == '&' ? " " : "");
  if (m_boxed) append("end box");
  const bool shown = m_cursor_shown;
  if (shown) toggle_cursor();
  m_drawing.move_to(at.x, at.y);
  m_drawing.show_text(text, m_boxed, kBoxedTextMargin);
  if (shown) toggle_cursor();
  m_mode = Mode::Line;
}

// LINE and BOX: a rubber band from the start follows the cursor; a click fixes it. Lines go
// on from the end of the last one until pen-up, a mode key or leaving; a box ends at once.
void InteractiveMode::place_lines(Point start) {
  const Mode kind = m_mode;
  append("amove %s %s", number(start.x).c_str(), number(start.y).c_str());
  m_drawing.move_to(start.x, start.y);
  for (;;) {
    Point end = start;
    draw_rubber_band(start, end);
    m_mode_changed = false;
    int event = kNoEvent;
    for (;;) {
      event = poll();
      if (!(m_cursor == end)) {
        draw_rubber_band(start, end);
        end = m_cursor;
        draw_rubber_band(start, end);
      }
      if (event != kNoEvent || m_mode_changed) break;
      m_screen.pause(kPollMilliseconds);
    }
    draw_rubber_band(start, end);
    if (event == kLeave) m_leaving = true;
    if (event != kClick || m_mode_changed) return;
    end = snapped(m_cursor);
    const bool shown = m_cursor_shown;
    if (shown) toggle_cursor();
    if (kind == Mode::Line) {
      m_drawing.line_to(end.x, end.y);
      append("rline %s %s", number(end.x - start.x).c_str(), number(end.y - start.y).c_str());
    } else {
      m_drawing.box(start.x, start.y, end.x, end.y);
      append("box %s %s ", number(end.x - start.x).c_str(), number(end.y - start.y).c_str());
    }
    if (shown) toggle_cursor();
    if (kind == Mode::Box) return;
    start = end;
  }
}

// The band in XOR with the maximum colour: a line, or the outline of a box.
void InteractiveMode::draw_rubber_band(Point from, Point to) {
  PixelPoint a, b;
  if (!pixel_of(from, a) || !pixel_of(to, b)) return;
  platform::Raster& raster = m_screen.raster();
  const int colour = raster.get_color();
  const platform::WriteMode write_mode = raster.get_write_mode();
  raster.set_write_mode(platform::WriteMode::Xor);
  raster.set_color(raster.get_max_color());
  if (m_mode == Mode::Box) {
    // The corners are left out of the upright sides, so that each pixel is drawn once.
    raster.line(a.x, a.y, b.x, a.y);
    if (b.y != a.y) raster.line(a.x, b.y, b.x, b.y);
    if (std::fabs(b.y - a.y) > 1) {
      const double step = b.y > a.y ? 1 : -1;
      raster.line(a.x, a.y + step, a.x, b.y - step);
      if (a.x != b.x) raster.line(b.x, a.y + step, b.x, b.y - step);
    }
  } else {
    raster.line(a.x, a.y, b.x, b.y);
  }
  raster.set_write_mode(write_mode);
  raster.set_color(colour);
}

// The text input on the lower status line: RETURN ends it, ESC or Ctrl-C cancel it,
// Backspace takes back a character; control keys and commands are refused with a remark.
// An empty text is a cancel too, as there is nothing to place.
bool InteractiveMode::read_text(std::string& text) {
  text.clear();
  show_text_input(text);
  for (;;) {
    const int key = m_keys.read_command_key();
    if (key == kCmdEnter) return !text.empty();
    if (key == kCmdQuit || key == kCmdExit) return false;
    if (key == kCmdBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (key < kFirstPlainCode && key != kTab) {
      m_upper_status = std::string(kNoEffect);
    } else if (key >= kFirstCommandCode) {
      m_upper_status = std::string(kUnimplemented);
    } else if (text.size() >= kTextLimit) {
      m_upper_status = std::string(kTextTooLong);
    } else {
      text += static_cast<char>(key);
    }
    show_text_input(text);
  }
}

// "Enter text? " and as much of the end of the text as the screen's width shows.
void InteractiveMode::show_text_input(std::string_view text) {
  platform::Raster& raster = m_screen.raster();
  const int room = raster.get_max_x() - DrawingSession::kStatusColumn;
  std::string line(kTextInputLabel);
  std::string_view shown = text;
  while (!shown.empty() && raster.text_width(line + std::string(shown)) > room)
    shown.remove_prefix(1);
  line += shown;
  show_status(line);
  m_screen.pause(0);
}

void InteractiveMode::append(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  m_script.append_script_line(line);
}

}  // namespace kvel
