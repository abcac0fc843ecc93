#include "device/page_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>


namespace kvel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kQuarterTurn = kPi / 2;
// The kind byte (the top byte) of a colour value: a colour, or CLEAR.
constexpr std::uint32_t kColorKind = 0x01;
constexpr std::uint32_t kClearKind = 0xFF;
constexpr std::uint32_t kPatternKind = 0x02;

// Arcs are cut into this many pieces at most (a few turns' worth); a larger sweep is a
// full circle drawn once.
constexpr int kMaxArcPieces = 16;

Point apply(const Matrix& m, double x, double y) {
  return {m.m[0][0] * x + m.m[0][1] * y + m.m[0][2], m.m[1][0] * x + m.m[1][1] * y + m.m[1][2]};
}

}  // namespace

// from: 0, negative, NaN and infinite sides are replaced, enormous ones cut down, tiny ones
// widened.
OutputPage OutputPage::from(double width, double height) {
  OutputPage page;
  auto sane = [&page](double side) {
    if (!std::isfinite(side) || side <= 0) {
      page.adjusted = true;
      return kDefaultSide;
    }
    if (side > kLargestSide) {
      page.adjusted = true;
      return kLargestSide;
    }
    if (side < kSmallestSide) {
      page.adjusted = true;
      return kSmallestSide;
    }
    return side;
  };
  page.width = sane(width);
  page.height = sane(height);
  return page;
}

// paint_of: by the kind byte.
Paint paint_of(std::uint32_t value) {
  const std::uint32_t kind = value >> 24;
  if (kind == kClearKind) return {false, {}, std::nullopt};
  if (kind == kColorKind || kind == 0)
    return {true,
            {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0},
            std::nullopt};
  return {true, {kPatternGrey, kPatternGrey, kPatternGrey}, hatch_of(value)};
}

std::optional<Hatch> hatch_of(std::uint32_t value) {
  if ((value >> 24) != kPatternKind) return std::nullopt;
  Hatch hatch;
  const std::uint32_t width = (value >> 16) & 0xFF;
  if (width > 0) hatch.width = width * Hatch::kUnit;
  hatch.falling = ((value >> 8) & 0xFF) * Hatch::kUnit;
  hatch.rising = (value & 0xFF) * Hatch::kUnit;
  if (hatch.falling == 0 && hatch.rising == 0) return std::nullopt;
  return hatch;
}

// hatch_lines: rising lines y = x + c and falling lines y = -x + c, c on multiples of the
// spacing times the square root of 2 (lines `spacing` apart), from the left side of the box
// to its right.
std::vector<std::array<double, 4>> hatch_lines(const Hatch& hatch, double x1, double y1,
                                               double x2, double y2) {
  std::vector<std::array<double, 4>> lines;
  if (!(x2 > x1) || !(y2 > y1)) return lines;
  const double slack = hatch.width;
  x1 -= slack, y1 -= slack, x2 += slack, y2 += slack;
  const double reach = (x2 - x1) + (y2 - y1);
  const int directions = (hatch.rising > 0) + (hatch.falling > 0);
  for (const auto& [spacing, sign] : {std::pair{hatch.rising, 1.0}, std::pair{hatch.falling, -1.0}}) {
    if (!(spacing > 0)) continue;
    double step = spacing * std::sqrt(2.0);
    const double most = static_cast<double>(kMaxHatchLines / static_cast<std::size_t>(directions));
    if (reach / step > most) step = reach / most;
    // c = y - sign * x over the box's corners.
    const double c_low = sign > 0 ? y1 - x2 : y1 + x1;
    const double c_high = sign > 0 ? y2 - x1 : y2 + x2;
    std::size_t made = 0;
    for (double k = std::ceil(c_low / step); k * step <= c_high && made < most; k += 1, ++made) {
      const double c = k * step;
      lines.push_back({x1, sign * x1 + c, x2, sign * x2 + c});
    }
  }
  return lines;
}

void Canvas::fill_hatched(const PathBuilder& path, FillRule rule, const Hatch& hatch,
                          const PageBox& box) {
  save_clip();
  clip(path, rule);
  fill(path, rule, Rgb{1, 1, 1});
  PathBuilder lines;
  for (const auto& line : hatch_lines(hatch, box.xmin, box.ymin, box.xmax, box.ymax)) {
    lines.move_to(line[0], line[1]);
    lines.line_to(line[2], line[3]);
  }
  Pen pen;
  pen.width = hatch.width;
  if (!lines.empty()) stroke(lines, pen, Rgb{0, 0, 0});
  restore_clip();
}

// dash_pattern: digits times the unit.
std::vector<double> dash_pattern(std::string_view style, double unit) {
  std::vector<double> lengths;
  if (style.empty() || style == "1" || !std::isfinite(unit) || unit <= 0) return lengths;
  double total = 0;
  for (char c : style) {
    if (c < '0' || c > '9') continue;
    lengths.push_back((c - '0') * unit);
    total += lengths.back();
  }
  if (!(total > 0) || !std::isfinite(total)) lengths.clear();
  return lengths;
}

double PathBuilder::limit(double v) {
  return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

void PathBuilder::move_to(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  x = limit(x);
  y = limit(y);
  // Two moves in a row: the second replaces the first, unless the first belongs to another
  // glyph run than the second.
  const std::size_t last = m_elements.size() - 1;
  const bool replaceable =
      !m_elements.empty() && m_elements.back().op == PathOp::Move &&
      (m_in_glyph ? last >= m_glyphs.back().first
                  : (m_glyphs.empty() || m_glyphs.back().end <= last));
  if (replaceable) {
    m_elements.back().v[0] = x;
    m_elements.back().v[1] = y;
  } else {
    m_elements.push_back({PathOp::Move, {x, y}});
  }
  m_has_point = true;
  m_last_x = m_start_x = x;
  m_last_y = m_start_y = y;
}

void PathBuilder::line_to(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!m_has_point) {
    move_to(x, y);
    return;
  }
  x = limit(x);
  y = limit(y);
  m_elements.push_back({PathOp::Line, {x, y}});
  m_last_x = x;
  m_last_y = y;
}

void PathBuilder::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  for (double v : {x1, y1, x2, y2, x3, y3})
    if (!std::isfinite(v)) return;
  if (!m_has_point) move_to(x1, y1);
  m_elements.push_back(
      {PathOp::Curve, {limit(x1), limit(y1), limit(x2), limit(y2), limit(x3), limit(y3)}});
  m_last_x = limit(x3);
  m_last_y = limit(y3);
}

// close: back to the sub-path's start, which is the current point afterwards.
void PathBuilder::close() {
  if (!m_has_point || m_elements.empty() || m_elements.back().op == PathOp::Close) return;
  m_elements.push_back({PathOp::Close, {}});
  m_last_x = m_start_x;
  m_last_y = m_start_y;
}

void PathBuilder::clear() {
  m_elements.clear();
  m_glyphs.clear();
  m_in_glyph = false;
  m_has_point = false;
}

void PathBuilder::begin_glyph(const GlyphSpan& span) {
  end_glyph();
  m_glyphs.push_back(span);
  m_glyphs.back().first = m_glyphs.back().end = m_elements.size();
  m_in_glyph = true;
}

void PathBuilder::end_glyph() {
  if (!m_in_glyph) return;
  m_glyphs.back().end = m_elements.size();
  if (m_glyphs.back().end == m_glyphs.back().first) m_glyphs.pop_back();
  m_in_glyph = false;
}

// reverse: each sub-path is walked back from its last point; a closed one stays closed.
// The glyph marks are dropped: the reversed elements no longer follow a glyph program.
void PathBuilder::reverse() {
  std::vector<PathElement> out;
  out.reserve(m_elements.size());
  std::size_t i = 0;
  while (i < m_elements.size()) {
    std::size_t start = i;  // a Move
    std::size_t end = i + 1;
    while (end < m_elements.size() && m_elements[end].op != PathOp::Move) ++end;
    bool closed = m_elements[end - 1].op == PathOp::Close;
    std::size_t last = closed ? end - 1 : end;  // one past the last drawing element
    // The points in order: the move's, then each element's end.
    auto end_point = [&](std::size_t k) -> std::pair<double, double> {
      const PathElement& e = m_elements[k];
      if (e.op == PathOp::Curve) return {e.v[4], e.v[5]};
      return {e.v[0], e.v[1]};
    };
    auto [lx, ly] = end_point(last - 1);
    out.push_back({PathOp::Move, {lx, ly}});
    for (std::size_t k = last - 1; k > start; --k) {
      const PathElement& e = m_elements[k];
      auto [px, py] = end_point(k - 1);
      if (e.op == PathOp::Curve)
        out.push_back({PathOp::Curve, {e.v[2], e.v[3], e.v[0], e.v[1], px, py}});
      else
        out.push_back({PathOp::Line, {px, py}});
    }
    if (closed) out.push_back({PathOp::Close, {}});
    i = end;
  }
  m_elements = std::move(out);
  m_glyphs.clear();
  m_in_glyph = false;
}

// iso_date: the civil calendar from the day number (Howard Hinnant's days-to-civil).
std::string iso_date(long long seconds) {
  constexpr long long kDay = 86400;
  constexpr long long kEarliest = -62167219200LL;  // 0000-01-01
  constexpr long long kLatest = 253402300799LL;    // 9999-12-31 23:59:59
  seconds = std::clamp(seconds, kEarliest, kLatest);
  long long days = seconds / kDay, rest = seconds % kDay;
  if (rest < 0) rest += kDay, --days;
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", year, month, day,
                rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

void PageBox::add(double x, double y, double margin) {
  xmin = std::min(xmin, x - margin);
  xmax = std::max(xmax, x + margin);
  ymin = std::min(ymin, y - margin);
  ymax = std::max(ymax, y + margin);
}

// append_arc: pieces of equal sweep, each the standard cubic with handles 4/3·tan(θ/4).
void append_arc(PathBuilder& path, const Matrix& map, double a1, double a2, bool start_new) {
  if (!std::isfinite(a1) || !std::isfinite(a2)) return;
  double sweep = a2 - a1;
  if (std::fabs(sweep) > kMaxArcPieces * kQuarterTurn) sweep = std::copysign(2 * kPi, sweep);
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / kQuarterTurn - 1e-9)));
  const double step = sweep / pieces;
  const double handle = 4.0 / 3.0 * std::tan(step / 4);
  Point first = apply(map, std::cos(a1), std::sin(a1));
  if (start_new || !path.has_point())
    path.move_to(first.x, first.y);
  else
    path.line_to(first.x, first.y);
  double a = a1;
  for (int i = 0; i < pieces; ++i) {
    const double b = a + step;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    Point c1 = apply(map, ca - handle * sa, sa + handle * ca);
    Point c2 = apply(map, cb + handle * sb, sb - handle * cb);
    Point end = apply(map, cb, sb);
    path.curve_to(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    a = b;
  }
}

}  // namespace kvel
