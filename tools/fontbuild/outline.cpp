#include "outline.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "text/vector_glyphs.h"

namespace kvel::fontbuild {

namespace {

struct IntPt {
  int x = 0;
  int y = 0;
  friend bool operator==(IntPt, IntPt) = default;
};

// The point rounded to whole units.
IntPt rounded(Pt p) {
  return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
}

Pt minus(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
double length(Pt v) { return std::hypot(v.x, v.y); }

// Distance of p from the segment a-b.
double distance_to_segment(Pt p, Pt a, Pt b) {
  Pt ab = minus(b, a);
  double len2 = ab.x * ab.x + ab.y * ab.y;
  if (len2 == 0) return length(minus(p, a));
  double t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0);
  return length(minus(p, {a.x + t * ab.x, a.y + t * ab.y}));
}

// Point of the cubic from p0 through `s` at parameter t.
Pt curve_point(Pt p0, const Segment& s, double t) {
  double u = 1 - t;
  double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
  return {b0 * p0.x + b1 * s.c1.x + b2 * s.c2.x + b3 * s.end.x,
          b0 * p0.y + b1 * s.c1.y + b2 * s.c2.y + b3 * s.end.y};
}

// A curve is drawn as a line when both control points lie within `tolerance` of its chord
// (the curve lies inside the hull of its control points, so it is that close too).
bool nearly_straight(Pt p0, const Segment& s, double tolerance) {
  return distance_to_segment(s.c1, p0, s.end) <= tolerance &&
         distance_to_segment(s.c2, p0, s.end) <= tolerance;
}

// Whether the single curve `merged` from p0 stays within `tolerance` of the pieces `parts`
// (from p0 on) that it replaces: the pieces are sampled and each sample's distance to the
// merged curve, taken at the parameter given by arc length, must stay within the tolerance.
bool curve_covers(Pt p0, const Segment& merged, const std::vector<Segment>& parts,
                  double tolerance) {
  constexpr int kSamples = 16;
  std::vector<Pt> points{p0};
  Pt from = p0;
  for (const Segment& part : parts) {
    for (int i = 1; i <= kSamples; ++i) points.push_back(curve_point(from, part, double(i) / kSamples));
    from = part.end;
  }
  std::vector<double> at(points.size(), 0);
  for (std::size_t i = 1; i < points.size(); ++i)
    at[i] = at[i - 1] + length(minus(points[i], points[i - 1]));
  if (at.back() == 0) return true;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The nearest point of the merged curve around the arc-length parameter.
    double t0 = at[i] / at.back();
    double best = 1e30;
    for (int k = -8; k <= 8; ++k) {
      double t = std::clamp(t0 + k * 0.01, 0.0, 1.0);
      best = std::min(best, length(minus(points[i], curve_point(p0, merged, t))));
    }
    if (best > tolerance) return false;
  }
  return true;
}

// The one curve that may replace the curves `parts` from p0: it leaves p0 along the first
// piece's start tangent and reaches the end along the last piece's end tangent, with the
// tangent lengths fitted to the pieces by least squares.
bool fit_curve(Pt p0, const std::vector<Segment>& parts, double tolerance, Segment& out) {
  const Segment& first = parts.front();
  const Segment& last = parts.back();
  Pt p3 = last.end;
  Pt t1 = minus(first.c1, p0);
  if (length(t1) == 0) t1 = minus(first.c2, p0);
  Pt t2 = minus(last.c2, p3);
  if (length(t2) == 0) t2 = minus(last.c1, p3);
  if (length(t1) == 0 || length(t2) == 0) return false;
  t1 = {t1.x / length(t1), t1.y / length(t1)};
  t2 = {t2.x / length(t2), t2.y / length(t2)};
  // Samples of the pieces with chord-length parameters.
  std::vector<Pt> points{p0};
  Pt from = p0;
  for (const Segment& part : parts) {
    for (int i = 1; i <= 8; ++i) points.push_back(curve_point(from, part, i / 8.0));
    from = part.end;
  }
  std::vector<double> u(points.size(), 0);
  for (std::size_t i = 1; i < points.size(); ++i) u[i] = u[i - 1] + length(minus(points[i], points[i - 1]));
  if (u.back() == 0) return false;
  for (double& v : u) v /= u.back();
  double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    double t = u[i], s = 1 - t;
    double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
    Pt a1{t1.x * b1, t1.y * b1};
    Pt a2{t2.x * b2, t2.y * b2};
    c00 += a1.x * a1.x + a1.y * a1.y;
    c01 += a1.x * a2.x + a1.y * a2.y;
    c11 += a2.x * a2.x + a2.y * a2.y;
    Pt rest = minus(points[i], {p0.x * (b0 + b1) + p3.x * (b2 + b3), p0.y * (b0 + b1) + p3.y * (b2 + b3)});
    x0 += a1.x * rest.x + a1.y * rest.y;
    x1 += a2.x * rest.x + a2.y * rest.y;
  }
  double det = c00 * c11 - c01 * c01;
  if (std::fabs(det) < 1e-12) return false;
  double alpha1 = (x0 * c11 - x1 * c01) / det;
  double alpha2 = (c00 * x1 - c01 * x0) / det;
  if (alpha1 <= 0 || alpha2 <= 0) return false;
  out.curve = true;
  out.c1 = {p0.x + t1.x * alpha1, p0.y + t1.y * alpha1};
  out.c2 = {p3.x + t2.x * alpha2, p3.y + t2.y * alpha2};
  out.end = p3;
  return curve_covers(p0, out, parts, tolerance);
}

// Whether the curve ending at `joint` and the one leaving it meet without a corner.
bool smooth_joint(const Segment& before, Pt before_start, const Segment& after, Pt joint) {
  Pt in = minus(joint, before.c2);
  if (length(in) == 0) in = minus(joint, before.c1);
  if (length(in) == 0) in = minus(joint, before_start);
  Pt out = minus(after.c1, joint);
  if (length(out) == 0) out = minus(after.c2, joint);
  if (length(out) == 0) out = minus(after.end, joint);
  double li = length(in), lo = length(out);
  if (li == 0 || lo == 0) return false;
  double cross = (in.x * out.y - in.y * out.x) / (li * lo);
  double dot = (in.x * out.x + in.y * out.y) / (li * lo);
  return dot > 0 && std::fabs(cross) < 0.03;
}

// The simplified pieces of one contour, in exact (unrounded) coordinates. No point of the
// result lies further than `tolerance` from the contour: a curve made a line and a merged
// curve are each within it of what they replace, and only lines of the source are merged.
std::vector<Segment> simplify(const Contour& contour, double tolerance, SimplifyStats& stats) {
  if (tolerance <= 0) return contour.segments;
  struct Piece {
    Segment segment;
    bool exact;  // as in the source (a line that was a curve is not)
  };
  // Flat curves become lines.
  std::vector<Piece> pieces;
  Pt from = contour.start;
  for (Segment s : contour.segments) {
    bool exact = true;
    if (s.curve && nearly_straight(from, s, tolerance)) {
      s.curve = false;
      exact = false;
      ++stats.curves_to_lines;
    }
    pieces.push_back({s, exact});
    from = s.end;
  }
  // Runs of curves that meet smoothly become one curve where one fits.
  std::vector<Piece> merged;
  from = contour.start;
  std::size_t i = 0;
  while (i < pieces.size()) {
    if (!pieces[i].segment.curve) {
      merged.push_back(pieces[i]);
      from = pieces[i].segment.end;
      ++i;
      continue;
    }
    std::vector<Segment> run{pieces[i].segment};
    Segment best = pieces[i].segment;
    std::size_t covered = 1;
    Pt run_last_start = from;
    for (std::size_t j = i + 1; j < pieces.size() && pieces[j].segment.curve; ++j) {
      if (!smooth_joint(run.back(), run_last_start, pieces[j].segment, run.back().end)) break;
      run_last_start = run.back().end;
      run.push_back(pieces[j].segment);
      Segment fitted;
      if (!fit_curve(from, run, tolerance, fitted)) break;
      best = fitted;
      covered = run.size();
    }
    stats.curves_merged += static_cast<int>(covered - 1);
    merged.push_back({best, covered == 1});
    from = best.end;
    i += covered;
  }
  // Source lines that continue each other within the tolerance become one line: every
  // corner the merged line passes by must lie within the tolerance of it.
  std::vector<Segment> result;
  std::vector<Pt> corners;  // passed by the last line of `result`
  bool last_mergeable = false;
  Pt last_start = contour.start;
  for (const Piece& p : merged) {
    const Segment& s = p.segment;
    bool mergeable = !s.curve && p.exact;
    if (mergeable && last_mergeable) {
      corners.push_back(result.back().end);
      bool close = true;
      for (Pt corner : corners) close = close && distance_to_segment(corner, last_start, s.end) <= tolerance;
      if (close) {
        result.back().end = s.end;
        ++stats.lines_merged;
        continue;
      }
      corners.clear();
    } else {
      corners.clear();
    }
    last_start = result.empty() ? contour.start : result.back().end;
    result.push_back(s);
    last_mergeable = mergeable;
  }
  return result;
}

// Appends op `op` to `out`.
void put_op(std::vector<std::uint8_t>& out, GlyphOp op) { out.push_back(static_cast<std::uint8_t>(op)); }

// Appends operand `value`.
void put_coord(std::vector<std::uint8_t>& out, int value) {
  std::array<std::uint8_t, 3> bytes{};
  int n = encode_glyph_coord(value, bytes);
  out.insert(out.end(), bytes.begin(), bytes.begin() + n);
}

}  // namespace

// encode_shape: op 1 per contour, ops 2 and 3 relative, op 4 closing; the paint ops and op 0.
std::vector<std::uint8_t> encode_shape(const Shape& shape, double tolerance, SimplifyStats& stats) {
  std::vector<std::uint8_t> out;
  bool any = false;
  for (const Contour& contour : shape.contours) {
    std::vector<Segment> pieces = simplify(contour, tolerance, stats);
    IntPt start = rounded(contour.start);
    // Rounded pieces, without those that have become a point.
    struct Piece {
      bool curve;
      IntPt c1, c2, end;
    };
    std::vector<Piece> kept;
    IntPt at = start;
    for (const Segment& s : pieces) {
      Piece p{s.curve, rounded(s.c1), rounded(s.c2), rounded(s.end)};
      if (p.end == at && (!p.curve || (p.c1 == at && p.c2 == at))) {
        ++stats.segments_dropped;
        continue;
      }
      if (p.curve && p.c1 == at && p.c2 == p.end) p.curve = false;  // a straight curve
      kept.push_back(p);
      at = p.end;
    }
    // Op 4 draws the closing line itself.
    if (contour.closed && !kept.empty() && !kept.back().curve && kept.back().end == start) kept.pop_back();
    if (kept.empty() && contour.closed) continue;
    any = true;
    put_op(out, GlyphOp::Move);
    put_coord(out, start.x);
    put_coord(out, start.y);
    at = start;
    for (const Piece& p : kept) {
      if (p.curve) {
        put_op(out, GlyphOp::Curve);
        put_coord(out, p.c1.x - at.x);
        put_coord(out, p.c1.y - at.y);
        put_coord(out, p.c2.x - p.c1.x);
        put_coord(out, p.c2.y - p.c1.y);
        put_coord(out, p.end.x - p.c2.x);
        put_coord(out, p.end.y - p.c2.y);
      } else {
        put_op(out, GlyphOp::Line);
        put_coord(out, p.end.x - at.x);
        put_coord(out, p.end.y - at.y);
      }
      at = p.end;
    }
    if (contour.closed) put_op(out, GlyphOp::Close);
  }
  if (!any) return {};
  switch (shape.paint) {
    case Paint::Fill: put_op(out, GlyphOp::Fill); break;
    case Paint::Stroke: put_op(out, GlyphOp::Stroke); break;
    case Paint::WhiteFillStroke:
      put_op(out, GlyphOp::WhiteFill);
      put_op(out, GlyphOp::Stroke);
      break;
  }
  put_op(out, GlyphOp::End);
  return out;
}

// shape_bounds: over starts, control points and ends.
bool shape_bounds(const Shape& shape, double& x1, double& y1, double& x2, double& y2) {
  bool any = false;
  auto take = [&](Pt p) {
    if (!any) {
      x1 = x2 = p.x;
      y1 = y2 = p.y;
      any = true;
    }
    x1 = std::min(x1, p.x);
    y1 = std::min(y1, p.y);
    x2 = std::max(x2, p.x);
    y2 = std::max(y2, p.y);
  };
  for (const Contour& c : shape.contours) {
    take(c.start);
    for (const Segment& s : c.segments) {
      if (s.curve) {
        take(s.c1);
        take(s.c2);
      }
      take(s.end);
    }
  }
  return any;
}

}  // namespace kvel::fontbuild
