// Graph drawing: the range, the mapping of data onto the page, clipping, and the data steps:
// fills, bars, lines, error bars and markers; with the FILL and BAR lines that define them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "expr/expressions.h"
#include "graph/graph.h"
#include "graph/graph_state.h"
#include "graph/graph_texts.h"
#include "graph/smooth.h"
#include "graphics/graphics_state.h"
#include "graphics/markers.h"
#include "base/abort.h"
#include "base/messages.h"

namespace kvel::graph {
namespace {

// Turns FILL and BAR lines into records, settles the graph's range from the data's extent, and
// draws datasets through that range. The drawing steps share m_state: map_x and map_y read its
// range and page origin, and use_window swaps in a dataset's own range until restore_window puts
// the graph's back. settle_range has to run before the drawing steps, since its range feeds the
// mapping, the window tests and the clipping. Line segments go through clip_segment and are joined
// by way of m_last, while markers and error bars are also cut at the axes' box. Large files are
// streamed point by point, with regular looks at the abort key.
constexpr double kMarkerBase = 0.6;       // default marker size, in bases
constexpr double kErrorWidthDivisor = 3;  // default error bar end, in text heights
constexpr double kBarDistance = 1.4;      // default distance of the bars of a group, in widths
constexpr int kSmoothBelow = 190;         // lines of fewer points are smoothed
constexpr int kSmoothAbove = 3;           // ... and of more points
// 1 << 14 is 16384, so a dataset of fewer points is drawn without a look at the abort key from
// poll_abort.
constexpr long kAbortPoll = 1 << 14;      // points between two looks at the abort key
// Page coordinate that stands for "no last point"; it lies far off any page, so the comparison in
// segment fails and the next segment starts with a move.
constexpr double kNoLastPoint = 1e10;
constexpr double kRangeNoDataLow = 10;    // the range of a linear axis without data
constexpr double kRangeNoDataHigh = 100;
constexpr double kMadeUpLow = 0;          // the range made up when there is no spread
constexpr double kMadeUpHigh = 10;

// The parts of a word split at commas.
std::vector<std::string_view> split_commas(std::string_view word) {
  // The parts are views into word, so they are valid only as long as the text behind it.
  std::vector<std::string_view> parts;
  std::size_t p = 0;
  // The test is <= and not <, so an empty word gives one empty part and "D1," gives "D1" and an
  // empty part. Callers can rely on at least one part.
  while (p <= word.size()) {
    std::size_t comma = word.find(',', p);
    if (comma == std::string_view::npos) comma = word.size();
    parts.push_back(word.substr(p, comma - p));
    p = comma + 1;
  }
  return parts;
}

// The whole-step widening of a linear direction's data range.
void widen_to_steps(double& lo, double& hi) {
  // An upper end below the lower one means that no data widened the extent; the fixed range 10 to
  // 100 is used as it stands, without steps.
  if (hi < lo) {
    lo = kRangeNoDataLow;
    hi = kRangeNoDataHigh;
    return;
  }
  const double r = hi - lo;
  // Equal ends would make log10 below take zero. They are left equal here, and settle_range then
  // finds no spread.
  if (r == 0 || !std::isfinite(r)) return;
  // The step is a tenth of the spread rounded up to 1, 2, 5 or 10 times a power of ten. For 3.2 to
  // 47 the spread is 43.8, c is 4.38 and the step is 5, which widens the range to 0 to 50.
  const double c = r / 10;
  const double e = std::floor(std::log10(c));
  const double m = c / std::pow(10.0, e);
  const double f = m > 5 ? 10 : m > 2 ? 5 : m > 1 ? 2 : 1;
  const double s = f * std::pow(10.0, e);
  // Tells whether v is a whole number of steps; the tolerance absorbs the rounding of the
  // division, so that 0.3 / 0.1 still counts as 3.
  auto multiple = [s](double v) {
    double q = v / s;
    return std::fabs(q - std::round(q)) < 1e-9;
  };
  // An end that already lies on a step moves one further step out, so data at the ends stays off
  // the frame: 0 to 10 has step 1 and becomes -1 to 11.
  lo = multiple(lo) ? lo - s : std::floor(lo / s) * s;
  hi = multiple(hi) ? hi + s : std::floor(hi / s) * s + s;
}

// An error bar amount: none, a number, a percentage or a dataset.
struct Amount {
  enum Kind { None, Value, Percent, Dataset } kind = None;
  double value = 0;
  int dataset = 0;
};

Amount read_amount(std::string_view written) {
  Amount a;
  // Nothing written leaves the kind at None, which draws no bar on that side; a written 0 is a
  // Value and does draw one, of length zero.
  if (written.empty()) return a;
  if (written[0] == 'D') {
    a.kind = Amount::Dataset;
    a.dataset = number_after_letter(written);
    return a;
  }
  std::string text(written);
  // strtod stops at the first character that is not part of the number, so "5%" gives 5 and the
  // percent sign is looked at separately below. Text without a number gives 0.
  a.value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(a.value)) a.value = 0;
  a.kind = written.back() == '%' ? Amount::Percent : Amount::Value;
  return a;
}

}  // namespace

// fill_line: FILL p [COLOR c] [XMIN x] ...; the record counts even when p is faulty.
void Graph::fill_line(Words& w, std::string_view) {
  State& s = *m_state;
  Messages& messages = m_services.messages;
  // The check comes before the record is added, so a line beyond the limit leaves the table as it
  // was.
  if (static_cast<int>(s.fills.size()) >= kTableEntries) {
    messages.emit_message(texts::kTableFull, "FILL", kTableEntries);
    return;
  }
  s.fills.emplace_back();
  FillRecord& f = s.fills.back();
  // The size already includes this record, so the first fill gets grey 0.9, the second 0.8, and so
  // on until COLOR replaces it.
  f.color = grey_to_color(1 - 0.1 * static_cast<double>(s.fills.size()));
  std::string_view p = w.take();
  // A string_view need not end in a null character, so the word is copied for the message's
  // c_str().
  std::string shown(p);
  std::vector<std::string_view> parts = split_commas(p);
  // A part that does not start with D gives -1, which the <= 0 tests below refuse together with
  // bad numbers.
  auto ds = [](std::string_view part) { return part.starts_with('D') ? number_after_letter(part) : -1; };
  // Two parts select a fill between a curve and an edge or between two curves: X1,D1 is Below,
  // D1,X2 is Above and D1,D2 is Between. A single D1 is a Polygon. Each faulty form returns before
  // kind is set and before the qualifiers are read.
  if (parts.size() >= 2) {
    std::string_view left = parts[0], right = parts[1];
    if (left == "X1" && right.starts_with('D')) {
      if ((f.ds_a = ds(right)) <= 0) return messages.emit_message(texts::kFillX1, shown.c_str());
      f.kind = FillKind::Below;
    } else if (right == "X2" && left.starts_with('D')) {
      if ((f.ds_a = ds(left)) <= 0) return messages.emit_message(texts::kFillX2, shown.c_str());
      f.kind = FillKind::Above;
    } else if (left.starts_with('D') && right.starts_with('D')) {
      f.ds_a = ds(left);
      f.ds_b = ds(right);
      if (f.ds_a <= 0 || f.ds_b <= 0) return messages.emit_message(texts::kFillPair, shown.c_str());
      f.kind = FillKind::Between;
    } else {
      return messages.emit_message("%s", texts::kFillInvalid);
    }
  } else if (p.starts_with('D')) {
    if ((f.ds_a = ds(p)) <= 0) return messages.emit_message(texts::kFillOne, shown.c_str());
    f.kind = FillKind::Polygon;
  } else {
    return messages.emit_message("%s", texts::kFillInvalid);
  }
  while (w.more()) {
    // Taken before the word is, because take moves the index on and the message should point at
    // the qualifier itself.
    const int position = w.index;
    std::string_view q = w.take();
    if (q == "COLOR") f.color = color_of(w.take());
    else if (q == "XMIN") f.xmin = evaluate(w.take());
    else if (q == "XMAX") f.xmax = evaluate(w.take());
    else if (q == "YMIN") f.ymin = evaluate(w.take());
    else if (q == "YMAX") f.ymax = evaluate(w.take());
    else {
      std::string word(q);
      messages.emit_message(texts::kFillQualifier, word.c_str(), position);
    }
  }
}

// bar_line: BAR Da,Db,... with the group's qualifiers.
void Graph::bar_line(Words& w, std::string_view) {
  State& s = *m_state;
  Messages& messages = m_services.messages;
  if (static_cast<int>(s.bars.size()) >= kTableEntries) {
    messages.emit_message(texts::kTableFull, "BAR", kTableEntries);
    return;
  }
  BarGroup group;
  // The line width in force when the BAR line is read becomes the default of each bar, not the
  // width in force when the graph is drawn.
  const double width = m_services.graphics.get_line_width();
  for (int j = 0; j < kMaxBarsPerGroup; ++j) {
    group.lwidth[static_cast<std::size_t>(j)] = width;
    group.lstyle[static_cast<std::size_t>(j)].assign("1");
    group.color[static_cast<std::size_t>(j)] = grey_to_color(0);
  }
  const int list_position = w.index;
  for (std::string_view part : split_commas(w.take())) {
    // Parts without a D are passed over and take no slot, so ds stays packed from 0 to count - 1.
    if (!part.starts_with('D')) continue;
    std::string shown(part);
    int n = number_after_letter(part);
    if (n <= 0 || n > kMaxLetDataset) {
      messages.emit_message(texts::kBarDataset, shown.c_str(), list_position);
      continue;
    }
    if (group.count >= kMaxBarsPerGroup) {
      messages.emit_message(texts::kBarGroupFull, kMaxBarsPerGroup, shown.c_str());
      break;
    }
    group.ds[static_cast<std::size_t>(group.count++)] = n;
  }
  // Distinct default greys, darkest first.
  for (int j = 0; j < group.count; ++j)
    group.fill[static_cast<std::size_t>(j)] =
        grey_to_color(1 - static_cast<double>(j + 1) / (group.count + 1));
  while (w.more()) {
    const int position = w.index;
    std::string_view q = w.take();
    // Hands the comma-separated parts of the next word to set with their index: in COLOR a,b the
    // first goes to bar 0 and the second to bar 1. Bars without a part keep their defaults, and
    // parts beyond the group's capacity are dropped.
    auto each = [&](auto set) {
      int j = 0;
      for (std::string_view part : split_commas(w.take())) {
        if (j >= kMaxBarsPerGroup) break;
        set(static_cast<std::size_t>(j++), part);
      }
    };
    if (q == "DIST") {
      group.dist = evaluate(w.take());
    } else if (q == "WIDTH") {
      group.width = evaluate(w.take());
    } else if (q == "LSTYLE") {
      set_short(group.lstyle[0], w.take_text());
    } else if (q == "FROM") {
      each([&](std::size_t j, std::string_view part) {
        int n = number_after_letter(part);
        // 0 means no base dataset, and draw_bars then starts that bar at y = 0.
        group.from[j] = n > 0 && n <= kMaxDataset ? n : 0;
      });
    } else if (q == "COLOR") {
      each([&](std::size_t j, std::string_view part) { group.color[j] = color_of(part); });
    } else if (q == "FILL") {
      each([&](std::size_t j, std::string_view part) { group.fill[j] = color_of(part); });
    } else {
      std::string word(q);
      messages.emit_message(texts::kBarQualifier, word.c_str(), position);
    }
  }
  s.bars.push_back(group);
}

// settle_range: the data's extent widened to whole steps, the given ends, and a made-up range
// when there is no spread; a log direction never starts at or below zero.
void Graph::settle_range() {
  State& s = *m_state;
  AxisRecord* axes = s.axes.data();
  s.x_min = s.ext_xmin;
  s.x_max = s.ext_xmax;
  s.y_min = s.ext_ymin;
  s.y_max = s.ext_ymax;
  // Whole steps suit a linear axis only; a log direction keeps the plain extent here and is
  // checked at the end.
  if (!axes[1].log) widen_to_steps(s.x_min, s.x_max);
  if (!axes[2].log) widen_to_steps(s.y_min, s.y_max);
  // Given ends come after the widening, so they are used exactly as written and are not rounded to
  // steps.
  if (axes[1].min_given) s.x_min = axes[1].min;
  if (axes[1].max_given) s.x_max = axes[1].max;
  if (axes[2].min_given) s.y_min = axes[2].min;
  if (axes[2].max_given) s.y_max = axes[2].max;
  // Copies the range into the axis records. Axes 1 and 3 follow x, 2 and 4 follow y; 3 and 4 keep
  // an end that was given for them. It has to run again after each later change of the range, or
  // the axes would disagree with the data mapping.
  auto take = [&] {
    for (int i = 1; i <= 4; ++i) {
      AxisRecord& a = axes[i];
      const bool x = i == 1 || i == 3;
      if (i <= 2 || !a.min_given) a.min = x ? s.x_min : s.y_min;
      if (i <= 2 || !a.max_given) a.max = x ? s.x_max : s.y_max;
    }
  };
  take();
  // Written as !(a < b) so that a NaN end is caught as well as equal or reversed ones. Both
  // directions are replaced even when only one has no spread, and given ends are overridden too.
  if (!(s.x_min < s.x_max) || !(s.y_min < s.y_max)) {
    m_services.messages.emit_message("%s", texts::kNoSpread);
    s.x_min = s.y_min = kMadeUpLow;
    s.x_max = s.y_max = kMadeUpHigh;
    take();
  }
  // Comes after the made-up range because that one starts at 0, which has no logarithm. log_range
  // works on the axis record, so its result is read back into the range and then passed on to the
  // opposite axis.
  if (axes[1].log && !(s.x_min > 0 && s.x_max > s.x_min)) {
    log_range(axes[1]);
    s.x_min = axes[1].min;
    s.x_max = axes[1].max;
    take();
  }
  if (axes[2].log && !(s.y_min > 0 && s.y_max > s.y_min)) {
    log_range(axes[2]);
    s.y_min = axes[2].min;
    s.y_max = axes[2].max;
    take();
  }
}

// The page position of data x and y under the current window.
double Graph::map_x(double x) const {
  const State& s = *m_state;
  return map_onto(x, s.x_min, s.x_max, s.x_origin, s.x_origin + s.x_length, s.axes[1].log);
}

// Takes the lower end of the range to y_origin and the upper end to y_origin + y_length; a result
// may be non-finite, which is why the callers test it before drawing.
double Graph::map_y(double y) const {
  const State& s = *m_state;
  return map_onto(y, s.y_min, s.y_max, s.y_origin, s.y_origin + s.y_length, s.axes[2].log);
}

// The edges count as inside. A NaN coordinate fails the comparisons and so counts as outside.
bool Graph::inside_window(double x, double y) const {
  const State& s = *m_state;
  return x >= s.x_min && x <= s.x_max && y >= s.y_min && y <= s.y_max;
}

// A dataset's own window replaces the graph's range while it is drawn.
void Graph::use_window(const DatasetRecord& d) {
  State& s = *m_state;
  // There is room for one saved range only, so calls cannot be nested: a second use_window before
  // restore_window would lose the graph's own range.
  m_saved_range = {s.x_min, s.x_max, s.y_min, s.y_max};
  // Each direction is replaced on its own, and only when its upper end is greater; otherwise the
  // graph's range stays in force for that direction.
  if (d.xmax_clip > d.xmin_clip) {
    s.x_min = d.xmin_clip;
    s.x_max = d.xmax_clip;
  }
  if (d.ymax_clip > d.ymin_clip) {
    s.y_min = d.ymin_clip;
    s.y_max = d.ymax_clip;
  }
}

// Must follow each use_window on every way out of a drawing step, or the next dataset would be
// mapped with this one's range.
void Graph::restore_window() {
  State& s = *m_state;
  s.x_min = m_saved_range[0];
  s.x_max = m_saved_range[1];
  s.y_min = m_saved_range[2];
  s.y_max = m_saved_range[3];
}

// clip_segment: the segment cut against the right, top, left and bottom edges of the window;
// false when nothing of it is inside.
bool Graph::clip_segment(double& x1, double& y1, double& x2, double& y2) const {
  const State& s = *m_state;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return false;
  // Shortcut for the common case; segments that cross an edge or lie outside go through the four
  // cuts.
  if (inside_window(x1, y1) && inside_window(x2, y2)) return true;
  // Each edge: which side is beyond it, and the cut of the segment with it.
  auto cut = [&](bool beyond1, bool beyond2, bool vertical, double edge) {
    if (beyond1 && beyond2) return false;
    if (!beyond1 && !beyond2) return true;
    double& px = beyond1 ? x1 : x2;
    double& py = beyond1 ? y1 : y2;
    const double ox = beyond1 ? x2 : x1, oy = beyond1 ? y2 : y1;
    if (vertical) {
      // The other coordinate is worked out first, since it still needs the uncut px; setting px to
      // the edge before this would spoil the slope.
      py = oy + (py - oy) * (edge - ox) / (px - ox);
      px = edge;
    } else {
      px = ox + (px - ox) * (edge - oy) / (py - oy);
      py = edge;
    }
    return true;
  };
  // The && chain makes each cut see the ends left by the one before. With a window of 0 to 10,
  // (8,14) to (14,8) is first cut to (10,12) at the right; both ends are then above the top and
  // the segment is dropped.
  return cut(x1 > s.x_max, x2 > s.x_max, true, s.x_max) &&
         cut(y1 > s.y_max, y2 > s.y_max, false, s.y_max) &&
         cut(x1 < s.x_min, x2 < s.x_min, true, s.x_min) &&
         cut(y1 < s.y_min, y2 < s.y_min, false, s.y_min);
}

// segment: a clipped segment joined to the last one when it starts where that one ended.
void Graph::segment(double x1, double y1, double x2, double y2) {
  if (!clip_segment(x1, y1, x2, y2)) return;
  GraphicsState& g = m_services.graphics;
  const double px1 = map_x(x1), py1 = map_y(y1), px2 = map_x(x2), py2 = map_y(y2);
  if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2))
    return;
  // The comparison is exact on purpose: consecutive points of a line are mapped from the same
  // numbers and give the same position, so the line goes on without a move. A cut or a gap gives a
  // new start.
  if (px1 != m_last.x || py1 != m_last.y) g.move_to(px1, py1);
  g.line_to(px2, py2);
  m_last = {px2, py2};
}

// Needed before a new line and after anything else that moves the current point, because segment
// would otherwise trust m_last and leave out the move.
void Graph::reset_last() { m_last = {kNoLastPoint, kNoLastPoint}; }

// Gives file streams the same abort check that poll_abort uses, so that a long read can be stopped
// as well.
StopReading Graph::stop_reading() { return &m_services.abort; }

// begin_axes_clip: what is drawn until end_axes_clip is cut at the axes' box, so that markers and
// the ends of error bars stay inside as clipped lines do.
void Graph::begin_axes_clip() {
  State& s = *m_state;
  GraphicsState& g = m_services.graphics;
  g.begin_clip();
  // In path mode the box is collected as a path instead of being drawn, and clip_path then makes
  // it the clip. The box comes from the page origin and lengths, so a dataset's own window does
  // not change it.
  g.set_path_mode(true);
  g.new_path();
  g.move_to(s.x_origin, s.y_origin);
  m_services.shapes.box(s.x_origin, s.y_origin, s.x_origin + s.x_length, s.y_origin + s.y_length);
  g.clip_path();
  g.set_path_mode(false);
}

// Has to pair with begin_axes_clip and come before the grestore that matches a gsave made earlier,
// so that the states unwind in reverse order.
void Graph::end_axes_clip() { m_services.graphics.end_clip(); }

// The callers count from 1, so the first look comes at point 16384. The modulo is tested first,
// which keeps the abort query out of nearly every step of the loop.
bool Graph::poll_abort(long count) {
  return (count % kAbortPoll) == 0 && m_services.abort.abort_requested() != 0;
}

// The points a line or fill draws: the smoothed curve when the dataset asks for it.
const CurvePoints* Graph::smoothed(DatasetRecord& d, CurvePoints& curve) {
  // Smoothing applies to 4 to 189 points, as both limits are themselves excluded. A null result
  // tells the caller to draw the stored points instead.
  if (!d.smooth || d.np <= kSmoothAbove || d.np >= kSmoothBelow) return nullptr;
  // Comes after the count check and before the smoothing, which is given no missing flags. It is
  // handed the dataset itself and not a copy.
  drop_missing(d);
  if (!smooth_points(m_services.messages, d.xv.data(), d.yv.data(), d.np, d.smooth_mode, curve))
    return nullptr;
  // The result points at the caller's own curve, so it is valid as long as that object is.
  return &curve;
}

// draw_fills: each fill's outline, clipped to its box.
void Graph::draw_fills() {
  State& s = *m_state;
  GraphicsState& g = m_services.graphics;
  for (FillRecord& f : s.fills) {
    // Ends the loop and not just this fill: records after an invalid one are not drawn.
    if (f.kind == FillKind::Invalid) break;
    s.drawn = true;
    // The fill's limits are narrowed to the graph's range in the record itself; the narrowed ymin
    // and ymax later serve as the base line of Below and Above fills.
    f.xmin = std::max(f.xmin, s.x_min);
    f.ymin = std::max(f.ymin, s.y_min);
    f.xmax = std::min(f.xmax, s.x_max);
    f.ymax = std::min(f.ymax, s.y_max);
    g.begin_clip();
    g.set_path_mode(true);
    g.new_path();
    const double bx1 = map_x(f.xmin), by1 = map_y(f.ymin), bx2 = map_x(f.xmax), by2 = map_y(f.ymax);
    g.move_to(bx1, by1);
    m_services.shapes.box(bx1, by1, bx2, by2);
    g.clip_path();
    DatasetRecord* a = dataset(f.ds_a);
    if (!a || a->np == 0) {
      m_services.messages.emit_message("%s", a ? texts::kFillNoData : texts::kFillNoDatasetAtAll);
      // Path mode and the clip were begun above, so each early way out has to undo both or they
      // would affect later drawing.
      g.set_path_mode(false);
      g.end_clip();
      break;
    }
    // The points of a dataset that are not missing, smoothed when it asks for it.
    auto points = [&](DatasetRecord& d, std::vector<Point>& out) {
      CurvePoints curve;
      if (const CurvePoints* c = smoothed(d, curve)) {
        for (int i = 0; i < c->count; ++i)
          out.push_back({c->x[static_cast<std::size_t>(i)], c->y[static_cast<std::size_t>(i)]});
        return;
      }
      for (int i = 0; i < d.np; ++i)
        if (!d.miss[static_cast<std::size_t>(i)])
          out.push_back({d.xv[static_cast<std::size_t>(i)], d.yv[static_cast<std::size_t>(i)]});
    };
    std::vector<Point> p, q;
    std::vector<std::array<double, 4>> segments;
    // The outline is collected as data segments in drawing order, each starting where the one
    // before it ended as far as possible; the loop at the end turns them into a path.
    auto add = [&](Point u, Point v) { segments.push_back({u.x, u.y, v.x, v.y}); };
    if (f.kind == FillKind::Polygon) {
      for (int i = 0; i + 1 < a->np; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!a->miss[k] && !a->miss[k + 1])
          add({a->xv[k], a->yv[k]}, {a->xv[k + 1], a->yv[k + 1]});
      }
      const auto last = static_cast<std::size_t>(a->np - 1);
      add({a->xv[last], a->yv[last]}, {a->xv[0], a->yv[0]});
    } else {
      points(*a, p);
      if (p.empty()) {
        g.set_path_mode(false);
        g.end_clip();
        continue;
      }
      for (std::size_t i = 0; i + 1 < p.size(); ++i) add(p[i], p[i + 1]);
      if (f.kind == FillKind::Between) {
        DatasetRecord* b = dataset(f.ds_b);
        // The outline runs forward along the first curve, across to the end of the second, back
        // along that one and across to the start. Walking both curves forward would make the
        // outline cross itself.
        if (b) points(*b, q);
        // Without points for the second curve, the first point of the first one stands in, so that
        // q.back() and q.front() exist and the outline closes on its own curve.
        if (q.empty()) q.push_back(p.front());
        add(p.back(), q.back());
        for (std::size_t i = q.size() - 1; i > 0; --i) add(q[i], q[i - 1]);
        add(q.front(), p.front());
      } else {
        // For a Below fill of (1,4), (3,6) with ymin 0 the outline is (1,0) to (1,4), to (3,6), to
        // (3,0) and back to (1,0). The first side goes in at the front to keep this order.
        const double B = f.kind == FillKind::Below ? f.ymin : f.ymax;
        segments.insert(segments.begin(), {p.front().x, B, p.front().x, p.front().y});
        add(p.back(), {p.back().x, B});
        add({p.back().x, B}, {p.front().x, B});
      }
    }
    g.set_fill(f.color);
    g.new_path();
    double ex = 0, ey = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const auto& sg = segments[i];
      const double x1 = map_x(sg[0]), y1 = map_y(sg[1]), x2 = map_x(sg[2]), y2 = map_y(sg[3]);
      if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        continue;
      // A segment that starts away from the last end closes the piece so far and opens a new one,
      // so missing or unmappable points split the outline into separate closed pieces.
      if (i == 0) {
        g.move_to(x1, y1);
      } else if (x1 != ex || y1 != ey) {
        g.close_path();
        g.move_to(x1, y1);
      }
      g.line_to(x2, y2);
      ex = x2;
      ey = y2;
    }
    g.close_path();
    g.fill_path();
    g.set_path_mode(false);
    g.end_clip();
  }
}

// draw_bars: every group's bars side by side around each x of its first dataset.
void Graph::draw_bars() {
  State& s = *m_state;
  GraphicsState& g = m_services.graphics;
  Messages& messages = m_services.messages;
  for (BarGroup& group : s.bars) {
    s.drawn = true;
    DatasetRecord* first = group.count > 0 ? dataset(group.ds[0]) : nullptr;
    if (group.count > 0 && (group.ds[0] == 0 || !first)) {
      messages.emit_message("%s", texts::kBarZero);
      // Returns before gsave and use_window, so there is nothing to undo; the groups that follow
      // are not drawn.
      return;
    }
    if (!first || first->np == 0) {
      messages.emit_message(texts::kBarData, group.count > 0 ? group.ds[0] : 0, group.count);
      return;
    }
    // Smallest positive step between neighbouring x values; equal or descending neighbours are
    // ignored.
    double f = 1e30;
    for (int i = 0; i + 1 < first->np; ++i) {
      double d = first->xv[static_cast<std::size_t>(i + 1)] - first->xv[static_cast<std::size_t>(i)];
      if (d > 0) f = std::min(f, d);
    }
    // With two bars and points 1 apart the width is 0.25 and the distance 0.35, so the group spans
    // 0.6. By these defaults a group takes less than 0.7 of the smallest gap and does not touch
    // its neighbour.
    if (group.width == 0) group.width = f / (2 * group.count);
    if (group.dist == 0) group.dist = group.width * kBarDistance;
    g.gsave();
    use_window(*first);
    for (int j = 0; j < group.count; ++j) {
      const auto J = static_cast<std::size_t>(j);
      // A negative width means that none was given, and a colour of 0 below means the same for
      // colours.
      if (group.lwidth[J] >= 0) g.set_line_width(group.lwidth[J]);
      if (!group.lstyle[J].empty()) g.set_line_style(group.lstyle[J].view());
      g.set_color(group.color[J] != 0 ? group.color[J] : grey_to_color(0));
      g.set_fill(group.fill[J]);
      const double u = group.width + group.dist * (group.count - 1);
      DatasetRecord* d = dataset(group.ds[J]);
      DatasetRecord* from = group.from[J] ? dataset(group.from[J]) : nullptr;
      if (d && d->np == 0) {
        messages.emit_message(texts::kBarNoY, group.ds[J]);
        // Leaves only the loop over the bars, so that restore_window and grestore below still run.
        break;
      }
      if (!d || (group.from[J] && !from)) {
        messages.emit_message("%s", texts::kBarNoDatasets);
        break;
      }
      // Bars are paired by point index, not by x. The x comes from the bar's own dataset; the
      // first dataset sets the number of points, the spacing and the window.
      for (int k = 0; k < first->np && k < d->np; ++k) {
        const auto K = static_cast<std::size_t>(k);
        if (d->miss[K]) continue;
        // Starts at the left end of the group, half its span before x. With the widths 0.25 and
        // 0.35 above, bar 0 runs from x - 0.3 to x - 0.05 and bar 1 from x + 0.05 to x + 0.3.
        double x1 = d->xv[K] - u / 2 + group.dist * j, x2 = x1 + group.width;
        double y1 = from && k < from->np ? from->yv[K] : 0, y2 = d->yv[K];
        x1 = std::clamp(x1, s.x_min, s.x_max);
        x2 = std::clamp(x2, s.x_min, s.x_max);
        // Clamping also lifts a base of 0 to y_min, which gives the bar a start that can be mapped
        // on a log axis with a positive lower end.
        y1 = std::clamp(y1, s.y_min, s.y_max);
        y2 = std::clamp(y2, s.y_min, s.y_max);
        const double px1 = map_x(x1), py1 = map_y(y1), px2 = map_x(x2), py2 = map_y(y2);
        if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2))
          continue;
        m_services.shapes.fill_box(px1, py1, px2, py2);
        m_services.shapes.box(px1, py1, px2, py2);
      }
    }
    restore_window();
    g.grestore();
  }
}

// draw_lines: each dataset with LINE or a line style, stored, smoothed or streamed.
void Graph::draw_lines() {
  State& s = *m_state;
  GraphicsState& g = m_services.graphics;
  g.gsave();
  // Style and width are kept so that each dataset starts from them again and does not inherit the
  // previous one's.
  const std::string style(g.get_line_style());
  const double width = g.get_line_width();
  bool stopped = false;
  for (int n = 1; n <= s.max_dataset && !stopped; ++n) {
    DatasetRecord* d = dataset(n);
    if (!d || !(d->line || !d->lstyle.empty()) || (d->np == 0 && d->bigfile.empty())) continue;
    reset_last();
    g.set_line_style(style);
    g.set_line_width(width);
    if (!d->lstyle.empty()) g.set_line_style(d->lstyle.view());
    if (d->color != 0) g.set_color(d->color);
    if (d->lwidth >= 0) g.set_line_width(d->lwidth);
    use_window(*d);
    s.drawn = true;
    CurvePoints curve;
    // The sources are tried in order: the smoothed curve, then the file, then the stored points.
    if (const CurvePoints* c = smoothed(*d, curve)) {
      for (int i = 0; i + 1 < c->count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        segment(c->x[k], c->y[k], c->x[k + 1], c->y[k + 1]);
      }
    } else if (!d->bigfile.empty()) {
      BigfileStream stream(m_services.files, m_services.messages, stop_reading());
      if (stream.open(d->bigfile)) {
        double px = 0, py = 0, x = 0, y = 0;
        bool have = false, missing = false;
        for (long count = 1; stream.next(x, y, missing); ++count) {
          if (poll_abort(count)) {
            stopped = true;
            break;
          }
          if (missing) {
            // A missing point breaks the line unless nomiss is set; then the last good point is
            // kept and the line runs across the gap.
            if (!d->nomiss) have = false;
            continue;
          }
          if (have) segment(px, py, x, y);
          px = x;
          py = y;
          have = true;
        }
      }
    } else {
      for (int i = 0; i + 1 < d->np; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!d->miss[k] && !d->miss[k + 1]) segment(d->xv[k], d->yv[k], d->xv[k + 1], d->yv[k + 1]);
        if (poll_abort(i + 1)) {
          // Ends this dataset and, through the loop condition, those after it, while
          // restore_window and grestore are still reached.
          stopped = true;
          break;
        }
      }
    }
    restore_window();
  }
  g.grestore();
}

// draw_error_bars: the vertical bars of every dataset with ERR, ERRUP or ERRDOWN; then the
// horizontal ones unless a missing amount dataset ended them.
void Graph::draw_error_bars() {
  State& s = *m_state;
  // Cleared here and read by draw_herror_bars, so this step has to run first on each drawing.
  m_error_bars_stopped = false;
  for (int n = 1; n <= s.max_dataset; ++n) {
    DatasetRecord* d = dataset(n);
    if (!d || (d->errup.empty() && d->errdown.empty())) continue;
    if (!error_bars(*d, false)) {
      m_error_bars_stopped = true;
      return;
    }
  }
}

void Graph::draw_herror_bars() {
  State& s = *m_state;
  if (m_error_bars_stopped) return;
  for (int n = 1; n <= s.max_dataset; ++n) {
    DatasetRecord* d = dataset(n);
    if (!d || (d->herrleft.empty() && d->herrright.empty()) || !d->bigfile.empty()) continue;
    if (!error_bars(*d, true)) return;
  }
}

// error_bars: one dataset's bars in one direction; false when an amount dataset is missing.
bool Graph::error_bars(DatasetRecord& d, bool horizontal) {
  State& s = *m_state;
  GraphicsState& g = m_services.graphics;
  Messages& messages = m_services.messages;
  BigfileStream stream(m_services.files, messages, stop_reading());
  const bool streamed = !horizontal && !d.bigfile.empty();
  // A file that cannot be opened skips this dataset only; false is kept for missing amounts, which
  // end the whole step.
  if (streamed && !stream.open(d.bigfile)) return true;
  s.drawn = true;
  // A reference, so the default width is written back into the dataset.
  double& width = horizontal ? d.herrwidth : d.errwidth;
  if (width == 0) width = s.text_height / kErrorWidthDivisor;
  const Amount first = read_amount(horizontal ? d.herrleft.view() : d.errup.view());
  const Amount second = read_amount(horizontal ? d.herrright.view() : d.errdown.view());
  g.gsave();
  if (d.color != 0) g.set_color(d.color);
  if (d.lwidth >= 0) g.set_line_width(d.lwidth);
  // Both amount datasets are checked before the clip and the window are begun. A failure then has
  // only gsave to undo, and the amount lambda below can use the pointer without testing it.
  for (const Amount* a : {&first, &second}) {
    if (a->kind != Amount::Dataset) continue;
    const DatasetRecord* m = dataset(a->dataset);
    if (!m || m->np == 0) {
      messages.emit_message(m ? texts::kErrNoDataset : texts::kErrNoDatasetAtAll, a->dataset);
      g.grestore();
      return false;
    }
  }
  begin_axes_clip();
  use_window(d);
  // The amount of point k with its own value v; false when it is missing.
  auto amount = [&](const Amount& a, int k, double v, double& out) {
    switch (a.kind) {
      case Amount::None: return false;
      case Amount::Value: out = a.value; return true;
      // The absolute value keeps the bar's direction for negative data: 10% of -50 is 5, not -5.
      case Amount::Percent: out = std::fabs(v) * a.value / 100; return true;
      case Amount::Dataset: {
        const DatasetRecord* m = dataset(a.dataset);
        // An amount dataset shorter than the data leaves the remaining points without a bar on
        // that side.
        if (k >= m->np || m->miss[static_cast<std::size_t>(k)]) return false;
        out = m->yv[static_cast<std::size_t>(k)];
        return true;
      }
    }
    return false;
  };
  // The bar from the point to its end, cut at the window like a line; the cross line only
  // when the end itself lies inside.
  auto bar = [&](double x, double y, double ex, double ey) {
    // Asked before clipping, because clip_segment moves ex and ey onto the edge, where a cut end
    // would count as inside and get a cross line.
    const bool end_inside = inside_window(ex, ey);
    if (!clip_segment(x, y, ex, ey)) return;
    const double px = map_x(x), py = map_y(y), qx = map_x(ex), qy = map_y(ey);
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(qx) || !std::isfinite(qy))
      return;
    g.move_to(px, py);
    g.line_to(qx, qy);
    if (!end_inside) return;
    if (horizontal) {
      g.move_to(qx, qy - width / 2);
      g.line_to(qx, qy + width / 2);
    } else {
      g.move_to(qx - width / 2, qy);
      g.line_to(qx + width / 2, qy);
    }
  };
  auto point = [&](int k, double x, double y) {
    // A point outside the window gets no bars, even when a bar's other end would reach into it.
    if (!inside_window(x, y)) return;
    const double v = horizontal ? x : y;
    double up = 0, down = 0;
    if (amount(first, k, v, up)) horizontal ? bar(x, y, x - up, y) : bar(x, y, x, y + up);
    if (amount(second, k, v, down)) horizontal ? bar(x, y, x + down, y) : bar(x, y, x, y - down);
  };
  if (streamed) {
    double x = 0, y = 0;
    bool missing = false;
    // k goes up for missing points too, so it stays in step with the rows of an amount dataset.
    for (int k = 0; stream.next(x, y, missing); ++k) {
      if (poll_abort(k + 1)) break;
      if (!missing) point(k, x, y);
    }
  } else {
    for (int k = 0; k < d.np; ++k)
      if (!d.miss[static_cast<std::size_t>(k)])
        point(k, d.xv[static_cast<std::size_t>(k)], d.yv[static_cast<std::size_t>(k)]);
  }
  restore_window();
  end_axes_clip();
  g.grestore();
  return true;
}

// draw_markers: the marker of every point inside the window, scaled by MDATA, cut at the axes.
void Graph::draw_markers() {
  State& s = *m_state;
  GraphicsState& g = m_services.graphics;
  g.gsave();
  bool clipped = false;
  bool stopped = false;
  for (int n = 1; n <= s.max_dataset && !stopped; ++n) {
    DatasetRecord* d = dataset(n);
    if (!d || d->marker == 0) continue;
    // Begun at the first dataset with a marker and ended once after the loop, so one clip serves
    // them all and a graph without markers sets none.
    if (!clipped) begin_axes_clip();
    clipped = true;
    reset_last();
    if (d->color != 0) g.set_color(d->color);
    if (d->lwidth >= 0) g.set_line_width(d->lwidth);
    use_window(*d);
    s.drawn = true;
    // A size of 0 means none was given and falls back to 0.6 times the graph's base size; MSCALE
    // then multiplies either one.
    double size = d->msize != 0 ? d->msize : kMarkerBase * s.base;
    if (d->mscale != 0) size *= d->mscale;
    const DatasetRecord* values = d->mdata ? dataset(d->mdata) : nullptr;
    auto mark = [&](double x, double y, double value) {
      if (!inside_window(x, y)) return;
      const double px = map_x(x), py = map_y(y);
      if (!std::isfinite(px) || !std::isfinite(py)) return;
      g.move_to(px, py);
      m_services.markers.draw_marker_value(d->marker, size, value);
    };
    if (d->np == 0 && !d->bigfile.empty()) {
      BigfileStream stream(m_services.files, m_services.messages, stop_reading());
      if (stream.open(d->bigfile)) {
        double x = 0, y = 0;
        bool missing = false;
        for (long count = 1; stream.next(x, y, missing); ++count) {
          if (poll_abort(count)) {
            stopped = true;
            break;
          }
          if (!missing) mark(x, y, 1);
        }
      }
    } else {
      for (int k = 0; k < d->np; ++k) {
        const auto K = static_cast<std::size_t>(k);
        if (d->miss[K]) continue;
        double value = 1;
        // The scaling value is looked up by point index; where MDATA has no row or a missing one,
        // the marker keeps the neutral value 1.
        if (values && k < values->np && !values->miss[K]) value = values->yv[K];
        mark(d->xv[K], d->yv[K], value);
      }
    }
    restore_window();
  }
  // Tested because the clip may not have been begun; an end without a begin would be unbalanced.
  if (clipped) end_axes_clip();
  g.grestore();
}

}  // namespace kvel::graph
