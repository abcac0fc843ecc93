#include "graphics/graphics_state.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "graphics/colors.h"
#include "base/memory.h"
#include "base/messages.h"
#include "graphics/glyph_outline.h"
#include "graphics/graphics_texts.h"

namespace kvel {

namespace {

// The pi of rotations and of the angle scale() takes off: ten digits, as drawings have always
// been turned with.
constexpr double kRotationPi = 3.141592653;

static_assert(kColors[1].keyword == "BLACK" && kColors[1].value == GraphicsState::kResetColor,
              "the reset pen colour is BLACK");
static_assert(std::is_trivially_copyable_v<GraphicsState::Record>,
              "saved states are copied byte for byte into heap blocks");

// A double shown with %d in a message: truncated, and kept inside the int range.
int as_report_int(double value) {
  if (!(value == value)) return 0;  // NaN
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

// The rotation by `degrees` about page point `pivot`.
Matrix rotation_about(double degrees, Point pivot) {
  double radians = kRotationPi * degrees / 180;
  return Matrix::translation(pivot.x, pivot.y) * Matrix::rotation(radians) *
         Matrix::translation(-pivot.x, -pivot.y);
}

}  // namespace

// grey_to_color: g in all three intensity bytes, kind 1.
std::uint32_t grey_to_color(double level) {
  double scaled = level * 255.0;
  long long whole = 0;
  if (std::isfinite(scaled) && std::fabs(scaled) < 9e18) whole = static_cast<long long>(scaled);
  std::uint32_t g = static_cast<std::uint32_t>(static_cast<unsigned long long>(whole) & 0xFF);
  return (color_kind::kColor << 24) | (g << 16) | (g << 8) | g;
}

GraphicsState::GraphicsState(Memory& memory, Messages& messages, DeviceChoice& device)
    : m_memory(memory), m_messages(messages), m_device(device) {}

void GraphicsState::connect(const GraphicsPorts& ports) {
  m_fonts = &ports.fonts;
  m_text = &ports.text;
  m_glyphs = &ports.glyphs;
}

// Releases the saved states a run left on the stack.
GraphicsState::~GraphicsState() {
  for (int i = 0; i < m_depth; ++i)
    m_memory.mem_free(m_saved[static_cast<std::size_t>(i)], "gsave");
}


// device_name: asks the device.
std::string GraphicsState::device_name() { return device().device_name(); }

// G_OPEN: size, font memory released for the device, device open, reset state.
void GraphicsState::G_OPEN(double width, double height) {
  if (m_page_open) return;
  m_page_open = true;
  if (width * height == 0) {
    m_messages.emit_message(graphics_texts::kZeroPage, as_report_int(width),
                            as_report_int(height));
    width = kDefaultPageSize;
    height = kDefaultPageSize;
  }
  m_page = {width, height};
  if (m_fonts) m_fonts->release_font_memory();
  device().device_open(width, height);
  reset_graphics_state();
}

// close_page: ends the line, closes the page and lets the device finish.
void GraphicsState::close_page() {
  end_line();
  m_page_open = false;
  device().device_close();
  ++pages_closed;
}

// reset_graphics_state: the reset values; the device's clear_page resets its own pen.
void GraphicsState::reset_graphics_state() {
  m_state.matrix = Matrix::identity();
  device().device_clear_page();
  if (m_text) m_text->reset_chardefs();
  m_state.justify = kResetJustify;
  m_state.dash_length = kResetDashLength;
  m_state.line_style = {'1'};
  m_state.line_width = 0;
  m_state.color = kResetColor;
  m_state.fill = kResetColor;
  m_state.font = 1;
  m_font_line_width = kResetFontLineWidth;
  m_state.text_height = 1;
  m_identity = true;
  move_to(0, 0);
}

// reset_bounds: the empty box.
void GraphicsState::reset_bounds() { m_bounds = {kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh}; }

// extend_bounds: grows the box to take in (x, y).
void GraphicsState::extend_bounds(double x, double y) {
  if (x < m_bounds.xmin) m_bounds.xmin = x;
  if (x > m_bounds.xmax) m_bounds.xmax = x;
  if (y < m_bounds.ymin) m_bounds.ymin = y;
  if (y > m_bounds.ymax) m_bounds.ymax = y;
}

// move_to: ends a line in progress; the point becomes the current point and sub-path start.
void GraphicsState::move_to(double x, double y) {
  if (m_state.line_in_progress) end_line();
  device().device_move(transform_point(x, y));
  m_state.current = {x, y};
  m_sub_path_start = {x, y};
}

// rmove: move_to relative to the current point.
void GraphicsState::rmove(double dx, double dy) {
  move_to(m_state.current.x + dx, m_state.current.y + dy);
}

// line_to: the device draws from the current point; both ends go into the bounding box.
void GraphicsState::line_to(double x, double y) {
  device().device_line_to(transform_point(m_state.current.x, m_state.current.y),
                          transform_point(x, y), m_state.line_in_progress);
  if (!m_state.line_in_progress) {
    m_state.line_in_progress = true;
    extend_bounds(m_state.current.x, m_state.current.y);
  }
  count_path_segment();
  m_state.current = {x, y};
  extend_bounds(x, y);
}

// rline: line_to relative to the current point.
void GraphicsState::rline(double dx, double dy) {
  line_to(m_state.current.x + dx, m_state.current.y + dy);
}

// close_path: a line back to the sub-path start; in a path the device closes the sub-path,
// outside one the line ends.
void GraphicsState::close_path() {
  Point start = m_sub_path_start;
  line_to(start.x, start.y);
  m_state.current = start;
  if (m_state.path_mode) {
    device().device_close_sub_path();
  } else {
    end_line();
  }
}

// end_line: tells the device and clears the line-in-progress flag.
void GraphicsState::end_line() {
  device().device_end_line();
  m_state.line_in_progress = false;
}

// count_path_segment: one more segment of the path being built.
void GraphicsState::count_path_segment() {
  if (m_state.path_mode) ++m_state.path_segments;
}

// set_path_mode: on a change, ends the line, restarts the segment count when switching on and
// tells the device.
void GraphicsState::set_path_mode(bool on) {
  if (m_state.path_mode == on) return;
  end_line();
  if (on) m_state.path_segments = 0;
  m_state.path_mode = on;
  device().device_path_mode(on);
}

// new_path: forgets the path's segments.
void GraphicsState::new_path() {
  m_state.path_segments = 0;
  device().device_new_path();
}

// The path operations below are the device's.
void GraphicsState::fill_path() { device().device_fill_path(); }
void GraphicsState::stroke_path() { device().device_stroke_path(); }
void GraphicsState::clip_path() { device().device_clip_path(); }
void GraphicsState::begin_clip() { device().device_begin_clip(); }
void GraphicsState::end_clip() { device().device_end_clip(); }
void GraphicsState::reverse_path() { device().device_reverse_path(); }

// set_color: 0 (no kind byte) is ignored.
void GraphicsState::set_color(std::uint32_t value) {
  if (value == 0) return;
  m_state.color = value;
  device().device_set_color(value);
}

// set_fill: the fill colour value.
void GraphicsState::set_fill(std::uint32_t value) {
  m_state.fill = value;
  device().device_set_fill(value);
}

// set_line_width: negative widths are ignored.
void GraphicsState::set_line_width(double width) {
  if (width < 0) return;
  m_state.line_width = width;
  device().device_set_line_width(width);
}

// set_dash_length: 0 is ignored.
void GraphicsState::set_dash_length(double length) {
  if (length == 0) return;
  m_state.dash_length = length;
  device().device_set_dash_length(length);
}

// set_line_style: the first 8 characters (up to a zero byte).
void GraphicsState::set_line_style(std::string_view style) {
  std::size_t end = style.find('\0');
  if (end != std::string_view::npos) style = style.substr(0, end);
  if (style.size() > kLineStyleLength) style = style.substr(0, kLineStyleLength);
  m_state.line_style = {};
  std::memcpy(m_state.line_style.data(), style.data(), style.size());
  device().device_set_line_style(get_line_style());
}

// set_line_cap: 0-2; others are reported and stored all the same.
void GraphicsState::set_line_cap(int cap) {
  if (cap < 0 || cap > 2) {
    m_messages.emit_message(graphics_texts::kInvalidCap, cap);
    m_messages.emit_message("%s", graphics_texts::kCapNumbers);
  }
  m_state.line_cap = cap;
  device().device_set_cap(cap);
}

// set_line_join: 0-2; others are reported and stored all the same.
void GraphicsState::set_line_join(int join) {
  if (join < 0 || join > 2) {
    m_messages.emit_message(graphics_texts::kInvalidJoin, join);
    m_messages.emit_message("%s", graphics_texts::kJoinNumbers);
  }
  m_state.line_join = join;
  device().device_set_join(join);
}

// set_font: 0 is ignored; the font's metrics are loaded before it becomes current.
void GraphicsState::set_font(int font) {
  if (font == 0) return;
  if (m_fonts) m_fonts->ensure_font_metrics(font);
  m_state.font = font;
}

// set_text_height: 0 is reported and ignored.
void GraphicsState::set_text_height(double height) {
  if (check_text_height(height)) m_state.text_height = height;
}

// check_text_height: only 0 is refused.
bool GraphicsState::check_text_height(double height) {
  if (height != 0) return true;
  m_messages.emit_message("%s", graphics_texts::kZeroHeight);
  return false;
}

// store_matrix: the new matrix and identity flag; the device hears of a change.
void GraphicsState::store_matrix(const Matrix& matrix) {
  bool changed = !(matrix == m_state.matrix);
  m_state.matrix = matrix;
  m_identity = matrix.is_identity();
  if (changed) device().device_matrix_changed(matrix);
}

// set_matrix: the box's corners go to the page with the old matrix and come back with the new
// one. With a singular new matrix there are no user coordinates: that is reported once and
// the box is left empty.
void GraphicsState::set_matrix(const Matrix& matrix) {
  Box old = m_bounds;
  std::array<Point, 4> corners = {transform_point(old.xmin, old.ymin),
                                  transform_point(old.xmax, old.ymin),
                                  transform_point(old.xmin, old.ymax),
                                  transform_point(old.xmax, old.ymax)};
  store_matrix(matrix);
  reset_bounds();
  Point user;
  if (!solve_inverse(0, 0, user)) {
    // A flat world cannot be drawn in, whether or not anything was drawn before.
    m_messages.emit_message("%s", graphics_texts::kFlatMatrix);
    return;
  }
  if (old.empty()) return;
  for (const Point& corner : corners) {
    solve_inverse(corner.x, corner.y, user);
    extend_bounds(user.x, user.y);
  }
}

// translate: the page image of (dx, dy) becomes a page-space shift applied after the matrix.
void GraphicsState::translate(double dx, double dy) {
  Point shift = transform_vector(dx, dy);
  set_matrix(Matrix::translation(shift.x, shift.y) * m_state.matrix);
}

// rotate: turns page space about the current point's page image.
void GraphicsState::rotate(double degrees) {
  Point pivot = transform_point(m_state.current.x, m_state.current.y);
  set_matrix(rotation_about(degrees, pivot) * m_state.matrix);
}

// scale: takes the drawing's rotation off, scales about the current point along the page
// axes and turns it back, all about the current point's page image, as one matrix change.
void GraphicsState::scale(double sx, double sy) {
  Point p0 = transform_point(0, 0);
  Point p1 = transform_point(1, 0);
  double angle = std::atan2(p1.y - p0.y, p1.x - p0.x) * 180 / kRotationPi;
  Point pivot = transform_point(m_state.current.x, m_state.current.y);
  Matrix scaling = Matrix::translation(pivot.x, pivot.y) * Matrix::scaling(sx, sy) *
                   Matrix::translation(-pivot.x, -pivot.y);
  set_matrix(rotation_about(angle, pivot) * scaling * rotation_about(-angle, pivot) *
             m_state.matrix);
}

// transform_point: user to page; the identity is skipped.
Point GraphicsState::transform_point(double x, double y) const {
  if (m_identity) return {x, y};
  return m_state.matrix.apply(x, y);
}

// transform_vector: the images of (0, 0) and (dx, dy), subtracted.
Point GraphicsState::transform_vector(double dx, double dy) const {
  Point origin = transform_point(0, 0);
  Point end = transform_point(dx, dy);
  return {end.x - origin.x, end.y - origin.y};
}

// solve_inverse: the 2 x 2 system of the matrix for page point (x, y).
bool GraphicsState::solve_inverse(double x, double y, Point& user) const {
  if (m_identity) {
    user = {x, y};
    return true;
  }
  const auto& m = m_state.matrix.m;
  double determinant = m[0][1] * m[1][0] - m[0][0] * m[1][1];
  if (determinant == 0) return false;
  double px = x - m[0][2];
  double py = y - m[1][2];
  user = {(m[0][1] * py - m[1][1] * px) / determinant,
          (m[1][0] * px - m[0][0] * py) / determinant};
  return true;
}

// inverse_transform_point: page to user; a singular matrix is reported.
bool GraphicsState::inverse_transform_point(double x, double y, Point& user) {
  if (solve_inverse(x, y, user)) return true;
  m_messages.emit_message("%s", graphics_texts::kFlatMatrix);
  return false;
}

// inverse_transform_vector: the user images of (0, 0) and (dx, dy), subtracted.
bool GraphicsState::inverse_transform_vector(double dx, double dy, Point& user) {
  Point origin;
  Point end;
  if (!solve_inverse(0, 0, origin) || !solve_inverse(dx, dy, end)) {
    m_messages.emit_message("%s", graphics_texts::kFlatMatrix);
    return false;
  }
  user = {end.x - origin.x, end.y - origin.y};
  return true;
}

// gsave: a heap copy of the state record, at most kSavedStates deep.
void GraphicsState::gsave() {
  if (m_depth + 1 > kSavedStates) {
    m_messages.emit_message("%s", graphics_texts::kTooManySaves);
    return;
  }
  void* block = m_memory.mem_alloc(static_cast<std::int32_t>(sizeof(Record)));
  std::memcpy(block, &m_state, sizeof(Record));
  m_saved[static_cast<std::size_t>(m_depth++)] = block;
}

// grestore: ends the line and brings the saved state back; the matrix goes through
// set_matrix so the bounding box follows, and the device gets the restored pen. The line just
// ended stays ended: a restored "line in progress" would let the next line start from
// wherever the device's pen was left instead of from the restored current point.
void GraphicsState::grestore() {
  end_line();
  if (m_depth == 0) {
    m_messages.emit_message("%s", graphics_texts::kRestoreAtTop);
    return;
  }
  void* block = m_saved[static_cast<std::size_t>(m_depth - 1)];
  Record saved;
  std::memcpy(&saved, block, sizeof(Record));
  Matrix matrix_now = m_state.matrix;
  m_state = saved;
  m_state.matrix = matrix_now;
  m_state.line_in_progress = false;
  set_matrix(saved.matrix);
  Device& out = device();
  out.device_set_color(m_state.color);
  out.device_set_fill(m_state.fill);
  out.device_set_line_width(m_state.line_width);
  out.device_set_line_style(get_line_style());
  out.device_set_dash_length(m_state.dash_length);
  m_memory.mem_free(block, "gsave");
  m_saved[static_cast<std::size_t>(m_depth - 1)] = nullptr;
  --m_depth;
}

// draw_char: the device draws it at the current point, or the core draws the outline the
// device asks for. What the outline's lines and curves add to the bounding box is put back,
// and the character's box counts instead.
void GraphicsState::draw_char(int font, int code, double height) {
  const Box before = m_bounds;
  const Point at = m_state.current;
  const CharPlacement placement{font, code, transform_point(at.x, at.y), height, m_state.matrix};
  const CharDrawing drawing = device().device_char(placement);
  if (!drawing.drawn) {
    std::span<const std::uint8_t> program;
    if (m_glyphs) program = m_glyphs->glyph_program(drawing.outline_font, code);
    if (!program.empty()) draw_glyph_outline(*this, program, height);
    device().device_end_char();
  }
  m_bounds = before;
  if (!m_fonts) return;
  Box box = m_fonts->char_bbox(font, code);
  if (box.empty()) return;
  extend_bounds(at.x + box.xmin * height, at.y + box.ymin * height);
  extend_bounds(at.x + box.xmax * height, at.y + box.ymax * height);
}

// show_text: the typesetter sets the text at the current point.
// A height the text set for itself at its top level (`\sethei` outside a group) stays in force
// for the commands after it, as the text's font does.
void GraphicsState::show_text(std::string_view text, double width) {
  if (!m_text) return;
  const double after = m_text->draw_text(text, width, m_state.justify, m_state.text_height);
  if (after != m_state.text_height && after != 0 && std::isfinite(after))
    m_state.text_height = after;
}

// justify_box: both corners shift by the reference point's offset inside the box.
void GraphicsState::justify_box(double& x1, double& y1, double& x2, double& y2, int code) {
  double shift_x = (x2 - x1) * justify_bits::horizontal(code) / 2.0;
  double shift_y = (y2 - y1) * justify_bits::vertical(code) / 2.0;
  x1 -= shift_x;
  x2 -= shift_x;
  y1 -= shift_y;
  y2 -= shift_y;
}

// place_justified: the text's start point from its box and the justification code.
void GraphicsState::place_justified(double& x, double& y, const Box& box, int code) {
  x = x - box.xmin - justify_bits::horizontal(code) * (box.xmax - box.xmin) / 2.0;
  if (!(code & justify_bits::kKeepBaseline))
    y = y - box.ymin - justify_bits::vertical(code) * (box.ymax - box.ymin) / 2.0;
}

// pass_comment: for devices that write a file.
void GraphicsState::pass_comment(std::string_view text) { device().device_comment(text); }

// pass_device_font: the dfont command's text.
void GraphicsState::pass_device_font(std::string_view text) { device().device_dfont(text); }

}  // namespace kvel
