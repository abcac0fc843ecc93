#include "device/vector_device.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace kvel {

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
constexpr std::string_view kBoundingBoxComment = "%%BoundingBox:";
// Glyph programs are in thousandths of the text height.
constexpr double kGlyphUnits = 1000;
// Texts whose height on the page (cm) lies outside these are drawn as outlines: the output
// fonts' glyph spaces stay within the range their numbers keep exact.
constexpr double kSmallestGlyphEm = 1e-4;
constexpr double kLargestGlyphEm = 1e4;

// The messages of the file devices.
constexpr const char* kPageAdjusted =
    "Page size {%g x %g} cm cannot be written, {%g x %g} cm used \n";
constexpr const char* kCannotWrite = "Unable to write output file, Reason: %s \n";
constexpr const char* kLineTooWide =
    "Line width %g cm is wider than the page's diagonal, %g cm used \n";
constexpr const char* kTooManyClips = "Too many nested begin clip's (more than %d) \n";
constexpr const char* kClipNotOpen = "End clip without begin clip \n";
constexpr const char* kStoppedRun = "the run was stopped";

std::string format_message(const char* format, double a, double b, double c, double d) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// The linear part of `m` scaled by `k`, placed at (x, y).
Matrix placed(const Matrix& m, double k, double x, double y) {
  Matrix t = m;
  t.m[0][0] *= k;
  t.m[0][1] *= k;
  t.m[1][0] *= k;
  t.m[1][1] *= k;
  t.m[0][2] = x;
  t.m[1][2] = y;
  return t;
}

// Normalises the sweep of an arc: counter-clockwise arcs end above their start, clockwise
// ones below; a sweep of a turn or more is one turn; equal angles draw nothing.
bool arc_angles(double a1, double a2, bool clockwise, double& from, double& to) {
  if (!std::isfinite(a1) || !std::isfinite(a2) || a1 == a2) return false;
  double sweep = clockwise ? a1 - a2 : a2 - a1;
  if (std::fabs(sweep) >= 360)
    sweep = 360;
  else if (sweep < 0)
    sweep += 360;
  from = a1 * kRadiansPerDegree;
  to = (clockwise ? a1 - sweep : a1 + sweep) * kRadiansPerDegree;
  return true;
}

}  // namespace

std::optional<OutputFormatInfo> format_for_file(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::nullopt;
  std::string extension(name.substr(dot));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const OutputFormatInfo& info : kOutputFormats)
    if (info.extension == extension) return info;
  return std::nullopt;
}

VectorDevice::VectorDevice(std::unique_ptr<Canvas> canvas, std::string name,
                           std::unique_ptr<DeviceReports> reports, GlyphPrograms* glyphs)
    : m_canvas(std::move(canvas)),
      m_name(std::move(name)),
      m_reports(std::move(reports)),
      m_glyphs(glyphs) {}

// A device given up before its close leaves nothing behind.
VectorDevice::~VectorDevice() {
  if (drawing()) m_canvas->abandon();
}

// Curves and included pictures are drawn as they are; rounded corners come from the core as lines and a curve.
bool VectorDevice::device_draws(DeviceShape shape) const {
  return shape == DeviceShape::Curve || shape == DeviceShape::Picture;
}

// device_open: the page made sane (and said so), the canvas started.
void VectorDevice::device_open(double width, double height) {
  if (drawing()) return;
  m_page = OutputPage::from(width, height);
  if (m_page.adjusted)
    m_reports->report(format_message(kPageAdjusted, width, height, m_page.width, m_page.height));
  m_opened = true;
  m_closed = false;
  m_written = false;
  m_was_stopped = false;
  m_failure.clear();
  m_painted = PageBox{};
  if (!m_canvas->begin(m_page)) {
    m_failure = m_canvas->error();
    char text[512];
    std::snprintf(text, sizeof text, kCannotWrite, m_failure.c_str());
    m_reports->report(text);
    return;
  }
  std::string notice = m_canvas->notice();
  if (!notice.empty()) m_reports->report(notice);
  m_grain = m_canvas->line_grain();
}

// device_close: the last line stroked, the file finished; a stopped run leaves no file.
void VectorDevice::device_close() {
  if (!drawing()) return;
  flush_line();
  m_closed = true;
  if (m_failure.empty() && m_stopped && m_stopped->stop_requested()) {
    m_was_stopped = true;
    m_failure = kStoppedRun;
  }
  if (!m_failure.empty()) {
    m_canvas->abandon();
    return;
  }
  m_written = m_canvas->finish(m_painted);
  if (!m_written) m_failure = m_canvas->error();
}

// device_clear_page: the reset pen; nothing drawn yet stays in the paths.
void VectorDevice::device_clear_page() {
  flush_line();
  m_matrix = Matrix::identity();
  m_color = m_fill = 0x01000000;
  m_width = 0;
  m_style = "1";
  m_dash_length = 0.04;
  m_cap = m_join = 0;
  m_path.clear();
  m_line.clear();
  m_run.held = false;
  m_line_travel = 0;
  m_line_open = false;
}

void VectorDevice::device_message(std::string_view text) { m_reports->show_message(text); }

// device_dying_notice: the program ends; the unfinished file is removed.
void VectorDevice::device_dying_notice() {
  if (!drawing()) return;
  m_closed = true;
  m_canvas->abandon();
}

std::string VectorDevice::device_name() { return m_name; }

// --- Lines and paths

PathBuilder& VectorDevice::line_target() {
  if (!m_path_mode) return m_line;
  if (m_glyph && !m_path.in_glyph()) m_path.begin_glyph(*m_glyph);
  return m_path;
}

// device_move: a new sub-path in a path. Outside one the line so far ends; lines of one pen
// are stroked together (as sub-paths of one stroke, each starting its dashes afresh) until the
// pen changes, something else is drawn or m_grain.piece points are held, so that a million short
// lines (error bars) are not a million strokes. A line that goes on from a chunk already
// stroked is stroked at its end, because its dashes do not start afresh.
void VectorDevice::device_move(Point to) {
  if (m_path_mode) {
    line_target().move_to(to.x, to.y);
  } else {
    end_line_here();
  }
}

void VectorDevice::end_line_here() {
  release_held_point();
  if (m_line_travel != 0) flush_line();
  m_line_open = false;
}

// device_line_to: a line that starts afresh starts at `from`.
void VectorDevice::device_line_to(Point from, Point to, bool continues) {
  start_line_piece(from);
  if (m_path_mode) {
    line_target().line_to(to.x, to.y);
    return;
  }
  add_line_point(to);
  if (m_line.size() >= m_grain.piece) flush_line(true);
}

// add_line_point: with a merge distance and a solid pen, a point within that distance of the
// straight run from the line's last point is held; the run goes into the line as its farthest
// point forward, its farthest point back and its newest point, which covers every point held
// to within the distance. A point off the run ends it and starts the next. A dashed line keeps
// every point, so its dashes fall where they always did.
void VectorDevice::add_line_point(Point to) {
  if (m_grain.merge <= 0 || !dash_pattern(m_style, 1).empty()) {
    m_line.line_to(to.x, to.y);
    return;
  }
  const double ax = m_line.last_x(), ay = m_line.last_y();
  const double vx = to.x - ax, vy = to.y - ay;
  StraightRun& run = m_run;
  if (run.held) {
    if (std::fabs(vx * run.uy - vy * run.ux) <= m_grain.merge) {
      const double along = vx * run.ux + vy * run.uy;
      if (along > run.ahead_along) {
        run.ahead = to;
        run.ahead_along = along;
      } else if (along < run.behind_along) {
        run.behind = to;
        run.behind_along = along;
      }
      run.last = to;
      return;
    }
    release_held_point();
    add_line_point(to);
    return;
  }
  const double length = std::hypot(vx, vy);
  if (!(length > 0)) {
    m_line.line_to(to.x, to.y);  // a dot where the line stands still
    return;
  }
  run.held = true;
  run.ux = vx / length;
  run.uy = vy / length;
  run.ahead = run.last = to;
  run.ahead_along = length;
  run.behind_along = 0;
}

void VectorDevice::release_held_point() {
  StraightRun& run = m_run;
  if (!run.held) return;
  run.held = false;
  m_line.line_to(run.ahead.x, run.ahead.y);
  const bool went_back = run.behind_along < 0;
  if (went_back) m_line.line_to(run.behind.x, run.behind.y);
  const Point& end = went_back ? run.behind : run.ahead;
  if (run.last.x != end.x || run.last.y != end.y) m_line.line_to(run.last.x, run.last.y);
}

void VectorDevice::start_line_piece(Point from) {
  PathBuilder& target = line_target();
  if (!target.has_point() || (!m_path_mode && !m_line_open)) {
    if (!m_path_mode) release_held_point();
    target.move_to(from.x, from.y);
  }
  if (!m_path_mode) m_line_open = true;
}

void VectorDevice::device_end_line() {
  if (!m_path_mode) end_line_here();
}

void VectorDevice::device_close_sub_path() {
  if (m_path_mode) line_target().close();
}

void VectorDevice::device_curve(Point from, Point c1, Point c2, Point end) {
  start_line_piece(from);
  if (!m_path_mode) release_held_point();
  line_target().curve_to(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
  if (!m_path_mode && m_line.size() >= m_grain.piece) flush_line(true);
}

// length_scale: the square root of the matrix's area factor.
double VectorDevice::length_scale() const {
  const auto& m = m_matrix.m;
  double scale = std::sqrt(std::fabs(m[0][0] * m[1][1] - m[0][1] * m[1][0]));
  return std::isfinite(scale) ? scale : 1.0;
}

// page_pen: widths and dashes through the matrix; width 0 is the thinnest line.
Pen VectorDevice::page_pen() const {
  Pen pen;
  const double scale = length_scale();
  const double width = m_width * scale;
  pen.width = std::isfinite(width) && width > 0 ? std::min(width, PathBuilder::kCoordinateLimit)
                                                 : Pen::kThinnestWidth;
  pen.cap = m_cap >= 0 && m_cap <= 2 ? m_cap : 0;
  pen.join = m_join >= 0 && m_join <= 2 ? m_join : 0;
  double unit = m_dash_length * scale;
  if (!std::isfinite(unit) || unit <= 0) unit = 0.04 * scale;
  pen.dashes = dash_pattern(m_style, unit);
  if (!pen.dashes.empty()) {
    double period = 0;
    for (double d : pen.dashes) period += d;
    if (pen.dashes.size() % 2 == 1) period *= 2;
    pen.dash_offset = std::fmod(m_line_travel, period);
  }
  return pen;
}

void VectorDevice::take_in(const PathBuilder& path, double margin) {
  for (const PathElement& e : path.elements()) {
    switch (e.op) {
      case PathOp::Move:
      case PathOp::Line: m_painted.add(e.v[0], e.v[1], margin); break;
      case PathOp::Curve:
        for (int i = 0; i < 6; i += 2) m_painted.add(e.v[i], e.v[i + 1], margin);
        break;
      case PathOp::Close: break;
    }
  }
}

// take_in_corners: the page images of the rectangle's corners.
void VectorDevice::take_in_corners(const Matrix& matrix, double x1, double y1, double x2,
                                   double y2) {
  const auto& m = matrix.m;
  for (double x : {x1, x2})
    for (double y : {y1, y2}) {
      double px = m[0][0] * x + m[0][1] * y + m[0][2], py = m[1][0] * x + m[1][1] * y + m[1][2];
      if (std::isfinite(px) && std::isfinite(py)) m_painted.add(px, py, 0);
    }
}

void VectorDevice::paint_fill(const PathBuilder& path, std::uint32_t value) {
  if (!drawing() || path.empty()) return;
  Paint paint = paint_of(value);
  if (!paint.visible) return;
  if (paint.hatch) {
    // The hatching covers the path's box as far as it lies on the page.
    PageBox box;
    for (const PathElement& e : path.elements())
      for (int i = 0; i < (e.op == PathOp::Curve ? 6 : e.op == PathOp::Close ? 0 : 2); i += 2)
        box.add(std::clamp(e.v[i], 0.0, m_page.width), std::clamp(e.v[i + 1], 0.0, m_page.height), 0);
    if (!box.empty()) m_canvas->fill_hatched(path, FillRule::NonZero, *paint.hatch, box);
  } else {
    m_canvas->fill(path, FillRule::NonZero, paint.rgb);
  }
  take_in(path, 0);
}

// paint_stroke: a pen wider than the page's diagonal covers the page as the diagonal does;
// the rasterisers lose wider ones (cairo's coordinates run out), so it is cut to it and said
// once per width.
void VectorDevice::paint_stroke(const PathBuilder& path) {
  if (!drawing() || path.empty()) return;
  Paint paint = paint_of(m_color);
  if (!paint.visible) return;
  Pen pen = page_pen();
  const double diagonal = std::hypot(m_page.width, m_page.height);
  if (pen.width > diagonal) {
    if (pen.width != m_reported_width) {
      char text[160];
      std::snprintf(text, sizeof text, kLineTooWide, pen.width, diagonal);
      m_reports->report(text);
      m_reported_width = pen.width;
    }
    pen.width = diagonal;
  }
  m_canvas->stroke(path, pen, paint.rgb);
  // Mitre joins reach out farther than the half width; the whole width covers the usual ones.
  take_in(path, pen.width);
}

// flush_line: the connected line in one stroke; its length moves the dash pattern on.
void VectorDevice::flush_line(bool go_on) {
  release_held_point();
  if (m_line.empty()) return;
  bool drew = false;
  for (const PathElement& e : m_line.elements())
    if (e.op != PathOp::Move) drew = true;
  if (drew) paint_stroke(m_line);
  if (!go_on) {
    m_line.clear();
    m_line_travel = 0;
    m_line_open = false;
    return;
  }
  // The line that goes on is the last sub-path; an earlier one ended with its own dashes.
  double x = m_line.last_x(), y = m_line.last_y();
  double px = 0, py = 0;
  bool first = true;
  for (const PathElement& e : m_line.elements()) {
    double ex = e.op == PathOp::Curve ? e.v[4] : e.v[0];
    double ey = e.op == PathOp::Curve ? e.v[5] : e.v[1];
    if (e.op == PathOp::Move) {
      if (!first) m_line_travel = 0;
      first = false;
    } else if (e.op != PathOp::Close) {
      m_line_travel += std::hypot(ex - px, ey - py);
    }
    px = ex;
    py = ey;
  }
  m_line.clear();
  m_line.move_to(x, y);
  m_line_open = true;
}

void VectorDevice::outline(PathBuilder& shape) {
  if (m_path_mode) {
    for (const PathElement& e : shape.elements()) {
      PathBuilder& target = line_target();
      switch (e.op) {
        case PathOp::Move: target.move_to(e.v[0], e.v[1]); break;
        case PathOp::Line: target.line_to(e.v[0], e.v[1]); break;
        case PathOp::Curve: target.curve_to(e.v[0], e.v[1], e.v[2], e.v[3], e.v[4], e.v[5]); break;
        case PathOp::Close: target.close(); break;
      }
    }
    return;
  }
  flush_line();
  paint_stroke(shape);
}

PathBuilder VectorDevice::ellipse(double r, double cx, double cy) const {
  PathBuilder shape;
  if (!std::isfinite(r) || r == 0) return shape;
  append_arc(shape, placed(m_matrix, std::fabs(r), cx, cy), 0, 2 * 3.14159265358979323846, true);
  shape.close();
  return shape;
}

// rectangle: the user corners found through the matrix, so a rotated box stays a rotated
// rectangle; with a singular matrix the page corners themselves.
PathBuilder VectorDevice::rectangle(double x1, double y1, double x2, double y2) const {
  PathBuilder shape;
  const auto& m = m_matrix.m;
  const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  auto to_user = [&](double x, double y) -> Point {
    double px = x - m[0][2], py = y - m[1][2];
    return {(m[1][1] * px - m[0][1] * py) / det, (m[0][0] * py - m[1][0] * px) / det};
  };
  auto to_page = [&](double x, double y) -> Point {
    return {m[0][0] * x + m[0][1] * y + m[0][2], m[1][0] * x + m[1][1] * y + m[1][2]};
  };
  if (det == 0 || !std::isfinite(det)) {
    shape.move_to(x1, y1);
    shape.line_to(x2, y1);
    shape.line_to(x2, y2);
    shape.line_to(x1, y2);
  } else {
    Point a = to_user(x1, y1), b = to_user(x2, y2);
    Point corners[4] = {to_page(a.x, a.y), to_page(b.x, a.y), to_page(b.x, b.y),
                         to_page(a.x, b.y)};
    shape.move_to(corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i) shape.line_to(corners[i].x, corners[i].y);
  }
  shape.close();
  return shape;
}

void VectorDevice::draw_arc(double r, double a1, double a2, double cx, double cy,
                            bool clockwise) {
  double from = 0, to = 0;
  if (!std::isfinite(r) || r == 0 || !arc_angles(a1, a2, clockwise, from, to)) return;
  const Matrix map = placed(m_matrix, std::fabs(r), cx, cy);
  if (m_path_mode) {
    PathBuilder& target = line_target();
    append_arc(target, map, from, to, !target.has_point());
    return;
  }
  PathBuilder shape;
  append_arc(shape, map, from, to, true);
  outline(shape);
}

void VectorDevice::device_arc(double r, double a1, double a2, double cx, double cy) {
  draw_arc(r, a1, a2, cx, cy, false);
}

void VectorDevice::device_narc(double r, double a1, double a2, double cx, double cy) {
  draw_arc(r, a1, a2, cx, cy, true);
}

void VectorDevice::device_circle(Point c, double r) {
  PathBuilder shape = ellipse(r, c.x, c.y);
  outline(shape);
}

// device_fill_circle: painted at once, also inside a path (the path is not touched).
void VectorDevice::device_fill_circle(Point c, double r) {
  flush_line();
  paint_fill(ellipse(r, c.x, c.y), m_fill);
}

void VectorDevice::device_box(double x1, double y1, double x2, double y2) {
  PathBuilder shape = rectangle(x1, y1, x2, y2);
  outline(shape);
}

void VectorDevice::device_fill_box(double x1, double y1, double x2, double y2) {
  flush_line();
  paint_fill(rectangle(x1, y1, x2, y2), m_fill);
}

// --- Pen

void VectorDevice::device_set_color(std::uint32_t value) {
  if (value != m_color) flush_line();
  m_color = value;
}

void VectorDevice::device_set_fill(std::uint32_t value) { m_fill = value; }

void VectorDevice::device_set_line_width(double width) {
  if (width != m_width) flush_line();
  m_width = width;
}

void VectorDevice::device_set_line_style(std::string_view style) {
  if (style != m_style) flush_line();
  m_style = std::string(style);
}

void VectorDevice::device_set_cap(int cap) {
  if (cap != m_cap) flush_line();
  m_cap = cap;
}

void VectorDevice::device_set_join(int join) {
  if (join != m_join) flush_line();
  m_join = join;
}

void VectorDevice::device_set_dash_length(double length) {
  if (length != m_dash_length) flush_line();
  m_dash_length = length;
}

void VectorDevice::device_matrix_changed(const Matrix& matrix) {
  flush_line();
  m_matrix = matrix;
}

// device_char: the core draws the glyph's outline; what it adds to the path is marked as
// this character's, in a frame of the text height under the matrix at the origin, until
// device_end_char.
CharDrawing VectorDevice::device_char(const CharPlacement& placement) {
  flush_line();
  if (show_as_glyph(placement)) return CharDrawing::by_device();
  const Point origin = placement.origin;
  const double k = placement.height / kGlyphUnits;
  const auto& m = placement.matrix.m;
  GlyphSpan span;
  span.font = placement.font;
  span.code = placement.code;
  span.origin_x = origin.x;
  span.origin_y = origin.y;
  span.frame = {m[0][0] * k, m[1][0] * k, m[0][1] * k, m[1][1] * k};
  bool usable = std::isfinite(origin.x) && std::isfinite(origin.y);
  for (double v : span.frame) usable = usable && std::isfinite(v);
  m_outer_glyph = m_glyph;
  if (usable) m_glyph = span;
  return CharDrawing::outline(placement.font);
}

// show_as_glyph: a glyph that only fills, outside path mode, whose em on the page is of a size
// the output's fonts take, goes to the canvas; its program is read into an outline once per
// file. Another glyph is left to the core, its characters given to the canvas as text alone.
bool VectorDevice::show_as_glyph(const CharPlacement& placement) {
  if (!m_glyphs || m_path_mode || !drawing() || !m_canvas->shows_glyphs()) return false;
  const auto& m = placement.matrix.m;
  const double k = placement.height / kGlyphUnits;
  const std::array<double, 4> frame = {m[0][0] * k, m[1][0] * k, m[0][1] * k, m[1][1] * k};
  const double det = frame[0] * frame[3] - frame[1] * frame[2];
  const double em = std::sqrt(std::fabs(det)) * kGlyphUnits;
  if (!std::isfinite(det) || !(em >= kSmallestGlyphEm && em <= kLargestGlyphEm)) return false;
  const Point origin = placement.origin;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) ||
      std::fabs(origin.x) > PathBuilder::kCoordinateLimit ||
      std::fabs(origin.y) > PathBuilder::kCoordinateLimit)
    return false;
  auto key = std::make_pair(placement.font, placement.code);
  const std::span<const std::uint8_t> program = m_glyphs->glyph_program(placement.font, placement.code);
  auto known = m_known_glyphs.find(key);
  // A font whose files changed (PLOTTER) since its glyph went to the canvas: the outline.
  if (known != m_known_glyphs.end() &&
      !std::equal(program.begin(), program.end(), known->second.program.begin(), known->second.program.end()))
    return false;
  if (known == m_known_glyphs.end()) {
    KnownGlyph glyph;
    glyph.program.assign(program.begin(), program.end());
    glyph.shape = std::make_unique<GlyphShape>(glyph_shape(program));
    glyph.meaning = m_glyphs->glyph_meaning(placement.font, placement.code);
    known = m_known_glyphs.emplace(key, std::move(glyph)).first;
  }
  const GlyphShape& shape = *known->second.shape;
  const Paint paint = paint_of(m_color);
  GlyphUse use;
  use.font = placement.font;
  use.code = placement.code;
  use.origin_x = origin.x;
  use.origin_y = origin.y;
  use.frame = frame;
  use.shape = &shape;
  use.meaning = &known->second.meaning;
  if (!shape.fills_only) {
    if (paint.visible && !use.meaning->text.empty()) m_canvas->show_characters(use);
    return false;
  }
  if (!paint.visible || shape.path.empty()) return true;
  m_canvas->show_glyph(use, paint.rgb);
  Matrix to_page = Matrix::identity();
  to_page.m[0][0] = frame[0];
  to_page.m[1][0] = frame[1];
  to_page.m[0][1] = frame[2];
  to_page.m[1][1] = frame[3];
  to_page.m[0][2] = origin.x;
  to_page.m[1][2] = origin.y;
  take_in_corners(to_page, shape.box.xmin, shape.box.ymin, shape.box.xmax, shape.box.ymax);
  return true;
}

void VectorDevice::device_end_char() {
  m_path.end_glyph();
  m_glyph = m_outer_glyph;
  m_outer_glyph.reset();
}

// --- Path operations

void VectorDevice::device_path_mode(bool on) {
  flush_line();
  m_path_mode = on;
  m_path.clear();
}

void VectorDevice::device_new_path() { m_path.clear(); }

void VectorDevice::device_fill_path() {
  m_path.end_glyph();
  paint_fill(m_path, m_fill);
}

void VectorDevice::device_stroke_path() {
  m_path.end_glyph();
  paint_stroke(m_path);
}

void VectorDevice::device_clip_path() {
  m_path.end_glyph();
  if (drawing() && !m_path.empty()) m_canvas->clip(m_path, FillRule::NonZero);
}

void VectorDevice::device_begin_clip() {
  flush_line();
  if (m_clip_depth >= kMaxClipDepth) {
    char text[96];
    std::snprintf(text, sizeof text, kTooManyClips, kMaxClipDepth);
    m_reports->report(text);
    return;
  }
  ++m_clip_depth;
  if (drawing()) m_canvas->save_clip();
}

void VectorDevice::device_end_clip() {
  flush_line();
  if (m_clip_depth == 0) {
    m_reports->report(kClipNotOpen);
    return;
  }
  --m_clip_depth;
  if (drawing()) m_canvas->restore_clip();
}

void VectorDevice::device_reverse_path() { m_path.reverse(); }

// --- Pass-through

// device_dfont: noted in the file where the format has comments; the file devices draw every
// font from its outlines.
void VectorDevice::device_dfont(std::string_view text) {
  if (drawing()) m_canvas->comment(std::string("dfont ") + std::string(text));
}

// device_ps_line: verbatim; a bounding box line of the included picture widens the painted
// box by its corners through the matrix.
void VectorDevice::device_ps_line(std::string_view text) {
  if (!drawing()) return;
  flush_line();
  m_canvas->postscript_line(text, m_matrix);
  if (!text.starts_with(kBoundingBoxComment)) return;
  std::string numbers(text.substr(kBoundingBoxComment.size()));
  for (char& c : numbers)
    if (c == ':' || c == '\t') c = ' ';
  std::istringstream in(numbers);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!(in >> x1 >> y1 >> x2 >> y2)) return;
  take_in_corners(m_matrix, x1, y1, x2, y2);
}

// device_embed_eps: the canvas places the file; its corners go into the painted box.
EpsOutcome VectorDevice::device_embed_eps(std::string_view text, const EpsPlacement& placement) {
  if (!drawing()) return {};
  flush_line();
  EpsOutcome outcome = m_canvas->embed_eps(text, placement);
  if (outcome.placed)
    take_in_corners(placement.to_page, placement.x1, placement.y1, placement.x2, placement.y2);
  return outcome;
}

}  // namespace kvel
