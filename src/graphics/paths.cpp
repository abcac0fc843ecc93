#include "graphics/paths.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "base/messages.h"
#include "graphics/graphics_texts.h"

namespace kvel {

namespace {

// The pi of polar coordinates.
constexpr double kPolarPi = 3.141592653589793;
// Degrees to radians in the tangent-distance formula of rounded corners.
constexpr double kCornerRadiansPerDegree = 0.017453292516666667;
// A corner whose two segments are this close to one line (sine of the angle between them) has
// no tangent points: 0 degrees would divide by zero, 180 degrees leave nothing to round.
constexpr double kCollinearSine = 1e-9;
// Control points of a rounded corner lie this fraction of the chord from the tangent points.
constexpr double kCornerControlDivisor = 2.5;

// Flattening of Bezier curves: segment counts by the distance |dx| + |dy| of start and end.
constexpr double kFlatCurveDistance = 0.1;  // below: one line
constexpr double kShortCurveDistance = 0.5;
constexpr double kMediumCurveDistance = 1.0;
constexpr int kShortCurveSegments = 3;
constexpr int kMediumCurveSegments = 7;
constexpr int kLongCurveSegments = 12;

// The points of one `curve` command with their tangent offsets; index 0 is the current point.
struct CurvePoints {
  std::array<double, kCurvePointSlots> x{};
  std::array<double, kCurvePointSlots> y{};
  std::array<double, kCurvePointSlots> tx{};
  std::array<double, kCurvePointSlots> ty{};
  int count = 0;  // offsets read: points 1..count
};

// The length and angle of (dx, dy) as xy_to_polar gives them, without the message; false for
// the zero vector.
bool polar_quietly(double dx, double dy, double& length, double& angle) {
  if (dx == 0 && dy == 0) return false;
  length = std::sqrt(std::pow(dx, 2.0) + std::pow(dy, 2.0));
  if (dx == 0) {
    angle = dy > 0 ? 90 : -90;
  } else {
    angle = std::atan2(dy, dx) * 180.0f / kPolarPi;
  }
  return true;
}

// The parts of a rounded corner from p0 through the corner (x1, y1) to (x2, y2): a line to
// the tangent point t1, a curve with controls c1, c2 to the tangent point t2, a line to the
// end.
struct CornerShape {
  Point t1, c1, c2, t2;
};

// The corner's parts, or nothing when it is a plain line (collinear segments or a segment of
// zero length, which `report` tells the user about).
std::optional<CornerShape> corner_shape(GraphicsState* report, Point p0, double x1, double y1,
                                        double x2, double y2, double r) {
  double r1 = 0, a1 = 0, r2 = 0, a2 = 0;
  bool first = report ? xy_to_polar(*report, x1 - p0.x, y1 - p0.y, r1, a1)
                      : polar_quietly(x1 - p0.x, y1 - p0.y, r1, a1);
  bool second = report ? xy_to_polar(*report, x2 - x1, y2 - y1, r2, a2)
                       : polar_quietly(x2 - x1, y2 - y1, r2, a2);
  double t = 180 - a2 + a1;  // the angle between the segments, degrees
  if (!first || !second || std::fabs(std::sin(t * kPolarPi / 180)) < kCollinearSine)
    return std::nullopt;
  double h = t / 2;
  double sign = ((h > 90 && h < 180) || (h > -90 && h < 0)) ? -1 : 1;
  double d = sign * r / std::tan(kCornerRadiansPerDegree * t / 2.0);

  Point back = polar_to_xy(-d, a1);
  Point on = polar_to_xy(d, a2);
  CornerShape shape;
  shape.t1 = {x1 + back.x, y1 + back.y};
  shape.t2 = {x1 + on.x, y1 + on.y};
  const Point& t1 = shape.t1;
  const Point& t2 = shape.t2;
  double chord = std::sqrt((t2.x - t1.x) * (t2.x - t1.x) + (t2.y - t1.y) * (t2.y - t1.y));
  Point to_c1 = polar_to_xy(chord / kCornerControlDivisor + r1 - d, a1);
  Point to_c2 = polar_to_xy(-r2 - chord / kCornerControlDivisor + d, a2);
  shape.c1 = {p0.x + to_c1.x, p0.y + to_c1.y};
  shape.c2 = {x2 + to_c2.x, y2 + to_c2.y};
  return shape;
}

// Calls `visit` with each point of the flattened curve from p0: the end alone when it is
// within kFlatCurveDistance of the start, else the polynomial form of the curve sampled at
// n + 1 evenly spaced parameters, the first being the start point itself.
template <typename Visit>
void for_each_curve_point(Point p0, double x1, double y1, double x2, double y2, double x3,
                          double y3, Visit&& visit) {
  double distance = std::fabs(x3 - p0.x) + std::fabs(y3 - p0.y);
  if (distance < kFlatCurveDistance) {
    visit(x3, y3);
    return;
  }
  int n = kLongCurveSegments;
  if (distance < kMediumCurveDistance) n = kMediumCurveSegments;
  if (distance < kShortCurveDistance) n = kShortCurveSegments;
  double cx = 3 * (x1 - p0.x);
  double bx = 3 * (x2 - x1) - cx;
  double ax = x3 - p0.x - cx - bx;
  double cy = 3 * (y1 - p0.y);
  double by = 3 * (y2 - y1) - cy;
  double ay = y3 - p0.y - cy - by;
  for (int i = 0; i <= n; ++i) {
    double t = static_cast<double>(i) / n;
    visit(((ax * t + bx) * t + cx) * t + p0.x, ((ay * t + by) * t + cy) * t + p0.y);
  }
}

// Grows the bounding box by the points the flattened curve passes through, so that a device
// drawing curves itself leaves the same box as one drawing them as lines.
void extend_bounds_by_curve(GraphicsState& g, Point p0, double x1, double y1, double x2,
                            double y2, double x3, double y3) {
  for_each_curve_point(p0, x1, y1, x2, y2, x3, y3,
                       [&g](double x, double y) { g.extend_bounds(x, y); });
}

}  // namespace

// xy_to_polar: squares through pow, the angle from atan2 except straight up and down.
bool xy_to_polar(GraphicsState& g, double dx, double dy, double& length, double& angle) {
  if (polar_quietly(dx, dy, length, angle)) return true;
  g.messages().emit_message("%s", graphics_texts::kZeroVector);
  return false;
}

// polar_to_xy: length times cosine and sine of the angle.
Point polar_to_xy(double length, double angle) {
  double radians = angle * kPolarPi / 180;
  return {length * std::cos(radians), length * std::sin(radians)};
}

// arc: handed to the device at the centre's page image; the line goes on.
void arc(GraphicsState& g, double r, double a1, double a2, double cx, double cy) {
  Point centre = g.transform_point(cx, cy);
  g.device().device_arc(r, a1, a2, centre.x, centre.y);
  g.set_line_in_progress();
}

// narc: as arc, clockwise.
void narc(GraphicsState& g, double r, double a1, double a2, double cx, double cy) {
  Point centre = g.transform_point(cx, cy);
  g.device().device_narc(r, a1, a2, centre.x, centre.y);
  g.set_line_in_progress();
}

// arcto: the device's own corner when it draws one, else the corner built from lines and a
// curve.
void arcto(GraphicsState& g, double x1, double y1, double x2, double y2, double r) {
  if (!g.device().device_draws(DeviceShape::RoundedCorner)) {
    draw_rounded_corner(g, x1, y1, x2, y2, r);
    return;
  }
  Point start = g.get_current_point();
  Point corner = g.transform_point(x1, y1);
  Point end = g.transform_point(x2, y2);
  g.device().device_arcto(g.transform_point(start.x, start.y), corner, end, r);
  if (!g.line_in_progress()) {
    g.set_line_in_progress();
    g.extend_bounds(start.x, start.y);
  }
  if (std::optional<CornerShape> shape = corner_shape(nullptr, start, x1, y1, x2, y2, r)) {
    g.extend_bounds(shape->t1.x, shape->t1.y);
    extend_bounds_by_curve(g, shape->t1, shape->c1.x, shape->c1.y, shape->c2.x, shape->c2.y,
                           shape->t2.x, shape->t2.y);
  }
  g.count_path_segment();
  g.set_current_point(x2, y2);
  g.extend_bounds(x2, y2);
}

// draw_rounded_corner: with P0 the current point, P1 the corner and P2 the end, a line to the
// tangent point T1 on P0-P1, a curve to the tangent point T2 on P1-P2 and a line to P2.
void draw_rounded_corner(GraphicsState& g, double x1, double y1, double x2, double y2,
                         double r) {
  std::optional<CornerShape> shape =
      corner_shape(&g, g.get_current_point(), x1, y1, x2, y2, r);
  if (!shape) {
    g.line_to(x2, y2);
    return;
  }
  g.line_to(shape->t1.x, shape->t1.y);
  bezier(g, shape->c1.x, shape->c1.y, shape->c2.x, shape->c2.y, shape->t2.x,
         shape->t2.y);
  g.line_to(x2, y2);
}

// circle: the device draws it about the current point; the square around it is recorded.
void circle(GraphicsState& g, double r) {
  Point c = g.get_current_point();
  g.device().device_circle(g.transform_point(c.x, c.y), r);
  g.extend_bounds(c.x - r, c.y - r);
  g.extend_bounds(c.x + r, c.y + r);
}

// fill_circle: as circle, filled.
void fill_circle(GraphicsState& g, double r) {
  Point c = g.get_current_point();
  g.device().device_fill_circle(g.transform_point(c.x, c.y), r);
  g.extend_bounds(c.x - r, c.y - r);
  g.extend_bounds(c.x + r, c.y + r);
}

namespace {

enum class BoxPaint { Outline, Fill };

// A box with these corners: the device draws the corners' page images, the box counts in the
// bounding box (so a box block or a name around it frames it), and the current point goes
// back to where it was, ending a line in progress.
void draw_box(GraphicsState& g, double x1, double y1, double x2, double y2, BoxPaint paint) {
  Point here = g.get_current_point();
  Point a = g.transform_point(x1, y1);
  Point b = g.transform_point(x2, y2);
  if (paint == BoxPaint::Fill)
    g.device().device_fill_box(a.x, a.y, b.x, b.y);
  else
    g.device().device_box(a.x, a.y, b.x, b.y);
  g.extend_bounds(x1, y1);
  g.extend_bounds(x2, y2);
  g.move_to(here.x, here.y);
}

}  // namespace

// box: the outline of the box with these corners.
void box(GraphicsState& g, double x1, double y1, double x2, double y2) {
  draw_box(g, x1, y1, x2, y2, BoxPaint::Outline);
}

// fill_box: the box with these corners, filled.
void fill_box(GraphicsState& g, double x1, double y1, double x2, double y2) {
  draw_box(g, x1, y1, x2, y2, BoxPaint::Fill);
}

// bezier: the device's curve, or the curve in straight segments; start and end are recorded.
void bezier(GraphicsState& g, double x1, double y1, double x2, double y2, double x3,
            double y3) {
  Point start = g.get_current_point();
  bool continuing = g.line_in_progress();
  if (g.device().device_draws(DeviceShape::Curve)) {
    Point c1 = g.transform_point(x1, y1);
    Point c2 = g.transform_point(x2, y2);
    Point end = g.transform_point(x3, y3);
    g.device().device_curve(g.transform_point(start.x, start.y), c1, c2, end);
    g.count_path_segment();
    extend_bounds_by_curve(g, start, x1, y1, x2, y2, x3, y3);
  } else {
    flatten_bezier(g, x1, y1, x2, y2, x3, y3);
  }
  if (!continuing) {
    g.set_line_in_progress();
    g.extend_bounds(start.x, start.y);
  }
  g.set_current_point(x3, y3);
  g.extend_bounds(x3, y3);
}

// flatten_bezier: a line to each point of the flattened curve.
void flatten_bezier(GraphicsState& g, double x1, double y1, double x2, double y2, double x3,
                    double y3) {
  for_each_curve_point(g.get_current_point(), x1, y1, x2, y2, x3, y3,
                       [&g](double x, double y) { g.line_to(x, y); });
}

// draw_curve: reads the offsets into points, moves them so that point 1 is the current point,
// and joins points 1 .. n-1 with Bezier segments whose tangents come from the neighbours.
void draw_curve(GraphicsState& g, std::span<const std::uint32_t> code, int& position,
                const NumberReader& read_number) {
  CurvePoints p;
  Point here = g.get_current_point();
  p.x[0] = here.x;
  p.y[0] = here.y;
  int size = static_cast<int>(code.size());
  while (position >= 0 && position < size &&
         code[static_cast<std::size_t>(position)] == kCurvePointWord) {
    if (p.count >= kMaxCurveOffsets) {
      g.messages().emit_message("%s", graphics_texts::kCurveTooLong);
      break;
    }
    ++position;
    double dx = read_number(code, position);
    double dy = read_number(code, position);
    ++p.count;
    auto i = static_cast<std::size_t>(p.count);
    p.x[i] = p.x[i - 1] + dx;
    p.y[i] = p.y[i - 1] + dy;
  }
  if (position >= 0 && position < size && code[static_cast<std::size_t>(position)] == kCurveEndWord)
    ++position;

  int n = p.count;
  if (n < 1) return;
  double shift_x = p.x[1] - p.x[0];
  double shift_y = p.y[1] - p.y[0];
  for (int i = 0; i <= n; ++i) {
    p.x[static_cast<std::size_t>(i)] -= shift_x;
    p.y[static_cast<std::size_t>(i)] -= shift_y;
  }
  for (int i = 1; i <= n - 1; ++i) {
    auto k = static_cast<std::size_t>(i);
    p.tx[k] = 0.25 * (p.x[k + 1] - p.x[k - 1]);
    p.ty[k] = 0.25 * (p.y[k + 1] - p.y[k - 1]);
  }
  for (int i = 1; i <= n - 2; ++i) {
    auto k = static_cast<std::size_t>(i);
    bezier(g, p.x[k] + p.tx[k], p.y[k] + p.ty[k], p.x[k + 1] - p.tx[k + 1],
           p.y[k + 1] - p.ty[k + 1], p.x[k + 1], p.y[k + 1]);
  }
}

}  // namespace kvel
