// Axes: the axis lines of a graph block, and the drawing of one axis with its line, ticks,
// labels and title.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expr/expressions.h"
#include "graph/axis_labels.h"
#include "graph/graph.h"
#include "graph/graph_state.h"
#include "graph/graph_texts.h"
#include "graphics/graphics_state.h"
#include "base/messages.h"

namespace kvel::graph {
namespace {

// The parts of an axis that the passes over an axis line set.
enum class Pass { Axis, Labels, Side, Ticks, Subticks };

// What a qualifier does.
enum class Act { Number, Integer, Set, Clear, Text, Color, Font, Pass, Grid, Min, Max };

// One row of the qualifier table: within a pass, a word leads to an action and the field it
// writes. The action decides which member pointer is used: Number takes `number`, Integer and Font
// take `integer`, Set and Clear take `flag`, and so on. axis_pass follows that pointer without a
// null test, so a row must fill the one its action needs. Rows are initialised by position, hence
// the runs of nullptr.
struct AxisQualifier {
  Pass pass;
  std::string_view word;
  Act act;
  double AxisRecord::*number = nullptr;
  int AxisRecord::*integer = nullptr;
  bool AxisRecord::*flag = nullptr;
  // A second flag changed along with the first: TICKS OFF turns the subticks off too, while
  // SUBTICKS OFF leaves the ticks alone.
  bool AxisRecord::*flag2 = nullptr;
  ShortText AxisRecord::*text = nullptr;
  std::uint32_t AxisRecord::*color = nullptr;
  // A second colour given the same value, so TICKS COLOR also colours the subticks until a
  // SUBTICKS COLOR replaces it.
  std::uint32_t AxisRecord::*color2 = nullptr;
};

using A = AxisRecord;
// Rows are matched on pass and word together, so one word can write different fields. An AXIS line
// runs four passes over the same words: LWIDTH there reaches the side through the Axis and Side
// rows and the ticks through the Ticks row, and OFF sets the axis, labels, side, ticks and
// subticks flags.
const AxisQualifier kAxisQualifiers[] = {
    {Pass::Axis, "BASE", Act::Number, &A::base},
    {Pass::Axis, "COLOR", Act::Pass},
    {Pass::Axis, "DSUBTICKS", Act::Number, &A::dsubticks},
    {Pass::Axis, "DTICKS", Act::Number, &A::dticks},
    {Pass::Axis, "DPOINTS", Act::Integer, nullptr, &A::dpoints},
    {Pass::Axis, "SHIFT", Act::Number, &A::shift},
    {Pass::Axis, "GRID", Act::Grid},
    {Pass::Axis, "FONT", Act::Font, nullptr, &A::label_font},
    {Pass::Axis, "LOG", Act::Set, nullptr, nullptr, &A::log},
    {Pass::Axis, "LSTYLE", Act::Text, nullptr, nullptr, nullptr, nullptr, &A::side_lstyle},
    {Pass::Axis, "LWIDTH", Act::Number, &A::side_lwidth},
    {Pass::Axis, "MIN", Act::Min},
    {Pass::Axis, "MAX", Act::Max},
    {Pass::Axis, "HEI", Act::Number, &A::label_hei},
    {Pass::Axis, "NOLAST", Act::Set, nullptr, nullptr, &A::nolast},
    {Pass::Axis, "NOFIRST", Act::Set, nullptr, nullptr, &A::nofirst},
    {Pass::Axis, "NSUBTICKS", Act::Integer, nullptr, &A::nsubticks},
    {Pass::Axis, "NTICKS", Act::Integer, nullptr, &A::nticks},
    {Pass::Axis, "ON", Act::Clear, nullptr, nullptr, &A::off},
    {Pass::Axis, "OFF", Act::Set, nullptr, nullptr, &A::off},

    {Pass::Labels, "HEI", Act::Number, &A::label_hei},
    {Pass::Labels, "OFF", Act::Set, nullptr, nullptr, &A::labels_off},
    {Pass::Labels, "ON", Act::Clear, nullptr, nullptr, &A::labels_off},
    {Pass::Labels, "COLOR", Act::Color, nullptr, nullptr, nullptr, nullptr, nullptr, &A::labels_color},
    {Pass::Labels, "FONT", Act::Font, nullptr, &A::label_font},
    {Pass::Labels, "DIST", Act::Number, &A::label_dist},

    {Pass::Side, "OFF", Act::Set, nullptr, nullptr, &A::side_off},
    {Pass::Side, "ON", Act::Clear, nullptr, nullptr, &A::side_off},
    {Pass::Side, "COLOR", Act::Color, nullptr, nullptr, nullptr, nullptr, nullptr, &A::side_color},
    {Pass::Side, "LWIDTH", Act::Number, &A::side_lwidth},
    {Pass::Side, "LSTYLE", Act::Text, nullptr, nullptr, nullptr, nullptr, &A::side_lstyle},

    {Pass::Ticks, "LENGTH", Act::Number, &A::ticks_length},
    {Pass::Ticks, "OFF", Act::Set, nullptr, nullptr, &A::ticks_off, &A::subticks_off},
    {Pass::Ticks, "ON", Act::Clear, nullptr, nullptr, &A::ticks_off, &A::subticks_off},
    {Pass::Ticks, "COLOR", Act::Color, nullptr, nullptr, nullptr, nullptr, nullptr, &A::ticks_color,
     &A::subticks_color},
    {Pass::Ticks, "LWIDTH", Act::Number, &A::ticks_lwidth},
    {Pass::Ticks, "LSTYLE", Act::Text, nullptr, nullptr, nullptr, nullptr, &A::ticks_lstyle},

    {Pass::Subticks, "LENGTH", Act::Number, &A::subticks_length},
    {Pass::Subticks, "OFF", Act::Set, nullptr, nullptr, &A::subticks_off},
    {Pass::Subticks, "ON", Act::Clear, nullptr, nullptr, &A::subticks_off},
    {Pass::Subticks, "COLOR", Act::Color, nullptr, nullptr, nullptr, nullptr, nullptr,
     &A::subticks_color},
    {Pass::Subticks, "LWIDTH", Act::Number, &A::subticks_lwidth},
    {Pass::Subticks, "LSTYLE", Act::Text, nullptr, nullptr, nullptr, nullptr, &A::subticks_lstyle},
};

// The kinds of axis line, in the order they are looked for in the first word, with the passes
// each runs and the message of its first pass.
struct AxisKind {
  std::string_view word;
  std::array<Pass, 4> passes;
  // How many entries of `passes` count. The unlisted ones are zero, which is Pass::Axis, so a loop
  // over the whole array would run that pass by mistake.
  int pass_count;
  const char* message;
};
// The words are searched for anywhere in the first word, and the first row found wins. SUBTICKS
// must stay ahead of TICKS, because XSUBTICKS contains both.
const AxisKind kAxisKindTable[] = {
    {"AXIS", {Pass::Axis, Pass::Labels, Pass::Side, Pass::Ticks}, 4, texts::kAxisQualifier},
    {"LABELS", {Pass::Labels}, 1, texts::kLabelsQualifier},
    {"SIDE", {Pass::Side}, 1, texts::kSideQualifier},
    {"SUBTICKS", {Pass::Subticks}, 1, texts::kSubticksQualifier},
    {"TICKS", {Pass::Ticks}, 1, texts::kTicksQualifier},
};

// Text justification codes used by the axes.
constexpr int kCentreTop = 18;
constexpr int kRightMiddle = 33;
constexpr int kCentreBaseline = 272;
constexpr int kLeftMiddle = 1;
constexpr int kCentreBottom = 16;

// The largest range-to-step ratio accepted for NTICKS or DTICKS; beyond it linear_step uses its
// own step.
constexpr double kMaxTickIntervals = 90;
// The limit on minor ticks: compared with range over step, or with subticks per gap times the
// number of hand-set places.
constexpr double kMaxSubticks = 2000;
constexpr int kDecadeWalkLimit = 10000;  // steps of the decade walk, whatever the range
constexpr double kLabelGap = 0.3;        // gap around labels and titles, in label heights
constexpr double kTitleScale = 1.3;      // axis title height, in label heights
constexpr double kSmallDigitScale = 0.7; // the 2 and 5 labels of a log axis
// Labels that would overlap keep every second, fifth, ... of them.
constexpr std::array<int, 9> kLabelThinning = {1, 2, 5, 10, 20, 50, 100, 200, 500};

// True when log10(t) is within 0.001 of a whole number, so 1.002 passes (0.00087) and 1.003 does
// not (0.0013). The slack absorbs the rounding that builds up in the decade walk. Zero and
// negative values give false.
bool is_power_of_ten(double t) {
  double l = std::log10(t);
  return std::fabs(l - std::floor(l + 0.5)) < 0.001;
}
double decade_unit(double t) { return std::pow(10.0, std::floor(std::log10(t) + 0.0001)); }

}  // namespace

// The axis that the first characters of a word name.
int Graph::axis_number(std::string_view word) {
  // The two-character names come first, since X2 and Y2 also begin with X and Y and would
  // otherwise be taken for axes 1 and 2.
  if (word.starts_with("X2")) return 3;
  if (word.starts_with("Y2")) return 4;
  if (word.starts_with('X')) return 1;
  if (word.starts_with('Y')) return 2;
  std::string shown(word);
  m_services.messages.emit_message(texts::kAxisType, shown.c_str());
  // An unknown name is reported and then treated as axis 1, so callers still get a valid index
  // into the axes.
  return 1;
}

// axis_line: the passes of the line's kind on its axis, and for x and y on x2 and y2 as well;
// only the first pass reports words it does not know.
void Graph::axis_line(Words& w, std::string_view first) {
  const AxisKind* kind = nullptr;
  for (const AxisKind& k : kAxisKindTable)
    if (first.find(k.word) != std::string_view::npos) {
      kind = &k;
      break;
    }
  if (!kind) return;
  const int axis = axis_number(first);
  bool report = true;
  // The second round applies the line to the twin axis, numbered two higher: 1 goes to 3 and 2 to
  // 4. For x2 and y2 that number passes 4 and the loop ends, so their lines change just
  // themselves. A later XAXIS line therefore overwrites what an earlier X2AXIS line set in the
  // same fields.
  for (int side = 0; side < 2; ++side) {
    const int number = side == 0 ? axis : axis + 2;
    if (number > 4) break;
    for (int p = 0; p < kind->pass_count; ++p) {
      // A new cursor for each pass, starting after the first word, because a pass consumes the
      // words to the end of the line.
      Words words{w.table, 2};
      axis_pass(words, static_cast<int>(kind->passes[static_cast<std::size_t>(p)]), number,
                report ? kind->message : nullptr);
      // Later passes stay silent: MIN, for instance, is known to the Axis pass but not to the
      // Labels pass, which meets the same words.
      report = false;
    }
  }
}

// Reads qualifiers from the cursor to the end of the line and stores them in the axis record. A
// word with no row in this pass is skipped by itself, so its argument comes round next as a word
// of its own and is normally skipped the same way. A null `message` keeps those skips quiet.
void Graph::axis_pass(Words& w, int pass, int number, const char* message) {
  State& s = *m_state;
  AxisRecord& a = s.axes[static_cast<std::size_t>(number)];
  while (w.more()) {
    // Noted before take() moves the cursor on, so that the message points at the unknown word.
    const int position = w.index;
    std::string_view word = w.take();
    const AxisQualifier* q = nullptr;
    for (const AxisQualifier& entry : kAxisQualifiers)
      if (static_cast<int>(entry.pass) == pass && entry.word == word) {
        q = &entry;
        break;
      }
    if (!q) {
      if (message) {
        std::string shown(word);
        m_services.messages.emit_message(message, shown.c_str(), position);
      }
      continue;
    }
    switch (q->act) {
      case Act::Number: a.*(q->number) = evaluate(w.take()); break;
      case Act::Integer: {
        double v = evaluate(w.take());
        // The fraction is cut off, so 4.7 gives 4. A magnitude of 1e6 or more, or a NaN, becomes
        // 0, since converting an out-of-range double to int is undefined. For NTICKS, NSUBTICKS
        // and DPOINTS the drawing code treats 0 as not given.
        a.*(q->integer) = std::fabs(v) < 1e6 ? static_cast<int>(v) : 0;
        break;
      }
      case Act::Set:
        a.*(q->flag) = true;
        if (q->flag2) a.*(q->flag2) = true;
        break;
      case Act::Clear:
        a.*(q->flag) = false;
        if (q->flag2) a.*(q->flag2) = false;
        break;
      case Act::Text: set_short(a.*(q->text), w.take_text()); break;
      case Act::Color: {
        std::uint32_t c = color_of(w.take());
        a.*(q->color) = c;
        if (q->color2) a.*(q->color2) = c;
        break;
      }
      case Act::Font: a.*(q->integer) = font_of(w.take()); break;
      // Takes the argument and drops it. On an AXIS line the colour is stored by the Labels, Side
      // and Ticks passes; without this row the colour's name would be reported as an unknown
      // qualifier.
      case Act::Pass: w.take(); break;
      case Act::Grid: s.grid[static_cast<std::size_t>(number)] = true; break;
      case Act::Min:
        a.min = evaluate(w.take());
        // The flag records that the end of the range was set by a line, which the value cannot
        // show, since 0 is a valid minimum.
        a.min_given = true;
        break;
      case Act::Max:
        a.max = evaluate(w.take());
        a.max_given = true;
        break;
    }
  }
}

// names_places_title_line: label texts, tick positions or the axis title, for one axis.
void Graph::names_places_title_line(Words& w, std::string_view first) {
  // Unlike axis_line, this changes the named axis alone and copies nothing to its twin.
  AxisRecord& a = m_state->axes[static_cast<std::size_t>(axis_number(first))];
  Messages& messages = m_services.messages;
  if (first.find("NAMES") != std::string_view::npos) {
    while (w.more()) {
      std::string_view text = Words::unquote(w.take());
      // Tested before adding, so the list never grows past kMaxPlaces. The rest of the line is
      // dropped and the names already stored stay.
      if (a.nnames() >= kMaxPlaces) {
        std::string shown(text);
        messages.emit_message(texts::kPlacesFull, kMaxPlaces, "NAMES", shown.c_str());
        return;
      }
      a.names.emplace_back(text);
      // Kept in step with `names`: the drawing code reads both with the same index.
      a.name_set.push_back(true);
    }
    return;
  }
  if (first.find("PLACES") != std::string_view::npos) {
    while (w.more()) {
      std::string_view word = w.take();
      if (a.nplaces() >= kMaxPlaces) {
        std::string shown(word);
        messages.emit_message(texts::kPlacesFull, kMaxPlaces, "PLACES", shown.c_str());
        return;
      }
      // Kept in the order given, because names are paired with places by index; repeated PLACES
      // lines add to the list. Sorting here would put names at the wrong ticks.
      a.places.push_back(evaluate(word));
    }
    return;
  }
  // A first word with neither NAMES nor PLACES in it is handled as a title line: the text first,
  // then its qualifiers.
  a.title = std::string(w.take_text());
  a.has_title = true;
  title_qualifiers(w, a, true, texts::kAxisTitleQualifier);
}

// The position of value t along the axis, from its start.
static double axis_position(const AxisRecord& a, double t) {
  // The fraction of the range is taken between logarithms: on an axis from 1 to 1000 of length 6,
  // the value 10 lies at 2. The range must have been through log_range or linear_step first, as an
  // empty one would divide by zero. Values outside the range give positions beyond the ends.
  if (a.log)
    return (std::log10(t) - std::log10(a.min)) / (std::log10(a.max) - std::log10(a.min)) *
           a.length;
  return (t - a.min) / (a.max - a.min) * a.length;
}

// The step of a linear axis by the nice-number rule, after settling a range of no width.
double Graph::linear_step(AxisRecord& a) {
  double r = a.max - a.min;
  // Written as a negated test so that NaN is caught along with zero and negative widths. The
  // repair is stored in the record, so later positions use it: 5 to 5 becomes 5 to 15.
  if (!(r > 0) || !std::isfinite(r)) {
    m_services.messages.emit_message(texts::kRangeError, a.min, a.max);
    if (!std::isfinite(a.min)) a.min = 0;
    a.max = a.min + 10;
    r = 10;
  }
  // The nice step is the first of 1, 2, 5 or 10 times a power of ten that is not below a tenth of
  // the range, which gives about ten intervals at most. For 0 to 37, c is 3.7 and the step 5; for
  // 0 to 0.8, c is 0.08, m is 8 and the step 0.1.
  const double c = r / 10;
  const double e = std::floor(std::log10(c));
  const double m = c / std::pow(10.0, e);
  const double f = m > 5 ? 10 : m > 2 ? 5 : m > 1 ? 2 : 1;
  double v = 0;
  if (a.nticks > 0) v = r / a.nticks;
  // DTICKS wins over NTICKS when both are given.
  if (a.dticks != 0) v = a.dticks;
  // A step that is zero, negative or not finite becomes 0, the mark for using the nice step below.
  if (!(v > 0) || !std::isfinite(v)) {
    v = 0;
  } else if (r / v > kMaxTickIntervals) {
    m_services.messages.emit_message("%s", texts::kTooManyTicks);
    v = 0;
  }
  if (v == 0) v = f * std::pow(10.0, e);
  return v;
}

// A log axis's range made drawable: a minimum of 1 for one not above zero, a maximum of 10.
// The message is given once in a graph, though the axis and its twin both meet the minimum.
void Graph::log_range(AxisRecord& a) {
  // The minimum is settled first because the repair of the maximum is computed from it. The
  // negated tests also catch NaN.
  if (!(a.min > 0)) {
    if (!m_state->log_zero_told) m_services.messages.emit_message("%s", texts::kLogZero);
    m_state->log_zero_told = true;
    a.min = 1;
  }
  if (!(a.max > 0)) a.max = 10;
  // Also reached after the default of 10 above: with a minimum of 20 and a maximum of 0, the
  // maximum becomes 10, is still too low, and ends as 200.
  if (!(a.max > a.min) || !std::isfinite(a.max)) {
    m_services.messages.emit_message(texts::kRangeError, a.min, a.max);
    a.max = a.min * 10;
  }
}

// The first and the last tick of a log axis's decade walk.
static void decade_ends(const AxisRecord& a, double& first, double& last) {
  if (is_power_of_ten(a.min)) {
    first = a.min;
  } else {
    double d = std::pow(10.0, std::floor(std::log10(a.min)));
    // Goes to the next multiple of the decade's unit: 25 gives 30. A minimum already on a multiple
    // overshoots by a whole unit, which the next line takes back: 20 gives 30, above 29.9, so 20
    // again.
    first = std::floor(a.min / d) * d + d;
    if (first > a.min + d - d / 100) first -= d;
  }
  if (is_power_of_ten(a.max)) {
    last = a.max;
  } else {
    double d = std::pow(10.0, std::floor(std::log10(a.max)));
    // The last multiple not above the maximum: 350 gives 300.
    last = std::floor(a.max / d) * d;
  }
}

// axis_places: the places by nice numbers or by decades; false after "Too many places".
bool Graph::axis_places(AxisRecord& a, double v) {
  // Returns false instead of storing once the list is full, which ends the loops below through
  // `fits`.
  auto add = [&](double t) {
    if (a.nplaces() >= kMaxPlaces) return false;
    a.places.push_back(t);
    return true;
  };
  bool fits = true;
  if (a.log) {
    double first = 0, last = 0;
    decade_ends(a, first, last);
    // The length on the axis between a value and its double, used to judge the room for labels
    // inside a decade. With base 0.4 and length 10, one decade gives 3.01, over 1.8 but under 8.8,
    // so 2 and 5 are labelled; four decades give 0.75, so just the powers of ten are.
    const double p = std::log10(2.0) / (std::log10(a.max) - std::log10(a.min)) * a.length;
    a.log_two_five = p > 4.5 * a.base;
    a.log_all_digits = p > 22 * a.base;
    double t = first;
    for (int step = 0; step < kDecadeWalkLimit && t <= last + decade_unit(t) / 100 && fits;
         ++step) {
      // The leading digit of t. The 1e-9 keeps a quotient such as 4.9999999999 from being cut to
      // 4.
      const double lead = std::floor(t / std::pow(10.0, std::floor(std::log10(t))) + 1e-9);
      if (is_power_of_ten(t) || a.log_all_digits || (a.log_two_five && (lead == 2 || lead == 5)))
        fits = add(t);
      // The unit is worked out again at each step, so the walk goes 8, 9, 10, 20, 30.
      t += decade_unit(t);
    }
  } else {
    const double r = a.max - a.min;
    double first = a.min, last = a.max;
    // Starts at the first multiple of the step inside the range, unless the minimum is within a
    // thousandth of the range above a multiple and is used as it stands. From 3 to 37 in steps of
    // 5, the places run from 5 to 35.
    if (a.min - r / 1000 > std::floor(a.min / v) * v) first = std::floor(a.min / v) * v + v;
    if (a.max - r / 1000 > std::floor(a.max / v) * v) last = std::floor(a.max / v) * v;
    if (a.nofirst) first += v;
    if (a.nolast) last -= v;
    // A hundredth of a step of slack, so that rounding does not lose the last place.
    last += v / 100;
    // Places are computed as first + k * v rather than by repeated adding, which would pile up
    // rounding errors.
    for (int k = 0; fits && first + k * v <= last; ++k) fits = add(first + k * v);
  }
  if (!fits) {
    m_services.messages.emit_message("%s", texts::kTooManyPlaces);
    // A partly filled list is not kept; draw_axis then stops after the axis line.
    a.places.clear();
  }
  return fits;
}

// linear_label: "%.*f" with DPOINTS, else "%f" tidied to the digits that matter, or "%e"
// without the zeros before its exponent.
std::string linear_label(double t, double v, int dpoints) {
  char text[64];
  // What rounding leaves near zero, small against the step, is shown as 0: with a step of 0.1,
  // 1e-17 becomes 0.
  if (std::fabs(t) < 1e-5 * v) t = 0;
  if (dpoints > 0) {
    std::snprintf(text, sizeof text, "%.*f", std::min(dpoints, 30), t);
    // Cuts the label to 19 characters; a shorter one already ends before this point.
    text[19] = '\0';
    return text;
  }
  const double m = std::fabs(t);
  if (t == 0 || (m > 1e-5 && m < 1e6)) {
    std::snprintf(text, sizeof text, "%f", t);
    std::string s(text);
    s.erase(0, s.find_first_not_of(' '));
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      // The step decides how whole values look: with a step of 0.5, "2.000000" becomes "2.0" to
      // match its neighbours "1.5" and "2.5", while with a step of 1 it becomes "2".
      if (!s.empty() && s.back() == '.') {
        if (v == std::floor(v))
          s.pop_back();
        else
          s.push_back('0');
      }
    }
    return s;
  }
  std::snprintf(text, sizeof text, "%e", t);
  std::string s(text);
  std::size_t e = s.find('e');
  if (e != std::string::npos) {
    // Trims the digits before the exponent: "2.500000e+06" becomes "2.5e+06", and "2.000000e+06"
    // loses its point too and becomes "2e+06".
    std::size_t cut = e;
    while (cut > 0 && s[cut - 1] == '0') --cut;
    if (cut > 0 && s[cut - 1] == '.') --cut;
    s.erase(cut, e - cut);
  }
  return s;
}

// Makes the labels one by one, then checks that each reads back close to its place. If one does
// not, or one has an exponent, the whole set is made again in one format with the same number of
// decimals. With DPOINTS the first texts are returned unchecked.
std::vector<std::string> linear_labels(const std::vector<double>& places, double v, int dpoints) {
  constexpr int kMostDecimals = 17;
  std::vector<std::string> labels;
  for (double t : places) labels.push_back(linear_label(t, v, dpoints));
  if (dpoints > 0 || places.empty()) return labels;
  // The smallest gap between neighbours, and the place each label must read back as.
  double gap = 0;
  // Hand-set places may be uneven or repeated, so the smallest gap above zero is used. With no
  // such gap, as for a single place, the step stands in.
  for (std::size_t i = 0; i + 1 < places.size(); ++i) {
    const double d = std::fabs(places[i + 1] - places[i]);
    if (d > 0 && (gap == 0 || d < gap)) gap = d;
  }
  if (gap == 0) gap = v;
  const double tolerance = gap * 1e-3;
  auto shown = [&](std::size_t i) { return std::fabs(places[i]) < 1e-5 * v ? 0.0 : places[i]; };
  auto accurate = [&](const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (!(std::fabs(std::strtod(texts[i].c_str(), nullptr) - shown(i)) <= tolerance)) return false;
    return true;
  };
  // One label in exponent form puts the whole set in that form, even if the texts read back well.
  bool fixed = true;
  for (const std::string& text : labels)
    if (text.find('e') != std::string::npos) fixed = false;
  if (fixed && accurate(labels)) return labels;
  std::vector<std::string> made(places.size());
  char text[400];
  // Looks for the fewest decimals that suit the whole set. For 1.6999e9 and 1.7e9 the tolerance is
  // 100, so the search ends at 4 decimals with "1.6999e+09" and "1.7000e+09". If 17 are not
  // enough, the last attempt is returned.
  for (int p = 0; p <= kMostDecimals; ++p) {
    for (std::size_t i = 0; i < places.size(); ++i) {
      const double t = shown(i);
      // Among exponent labels zero is a plain "0" rather than "0.0000e+00".
      if (t == 0 && !fixed)
        made[i] = "0";
      else {
        std::snprintf(text, sizeof text, fixed ? "%.*f" : "%.*e", p, t);
        made[i] = text;
      }
    }
    if (accurate(made)) break;
  }
  return made;
}

// log_label: a power of ten as 10 to its exponent; on an axis of fewer than 5 decades the
// other places get their leading digit in smaller text; otherwise no text.
std::string log_label(double t, bool narrow, double height) {
  char text[64];
  if (is_power_of_ten(t)) {
    std::snprintf(text, sizeof text, "10\\sup {%d}", static_cast<int>(std::floor(std::log10(t) + 0.5)));
    return text;
  }
  // An empty text marks a place that gets no label; axis_labels turns it into an unset name.
  if (!narrow) return {};
  int lead = static_cast<int>(std::floor(t / std::pow(10.0, std::floor(std::log10(t))) + 1e-9));
  std::snprintf(text, sizeof text, "{\\sethei{%g}%d}", kSmallDigitScale * height, lead);
  return text;
}

// axis_labels: the texts of the places, when no NAMES were given.
void Graph::axis_labels(AxisRecord& a, double v, double h) {
  // NAMES given by the user replace the automatic labels altogether, even when there are fewer
  // names than places.
  if (a.nnames() > 0) return;
  const bool narrow = std::log10(a.max) - std::log10(a.min) < 5;
  std::vector<std::string> linear;
  if (!a.log) linear = linear_labels(a.places, v, a.dpoints);
  for (std::size_t i = 0; i < a.places.size(); ++i) {
    std::string label = a.log ? log_label(a.places[i], narrow, h) : linear[i];
    const bool set = !label.empty();
    a.names.push_back(label);
    // A place without text still gets an entry, so names and places keep the same index.
    a.name_set.push_back(set);
  }
}

// thin_labels: which labels are drawn. When neighbours would overlap (with a gap of kLabelGap
// label heights) only every second, then every fifth, tenth, ... label is kept, counted from
// one at a round value (a multiple of the kept labels' spacing); the ticks are all drawn.
std::vector<bool> Graph::thin_labels(const AxisRecord& a, const std::vector<Box>& boxes,
                                     double h) {
  const bool horizontal = a.type == 1 || a.type == 3;
  std::vector<std::size_t> shown;  // labels that would be drawn, in order along the axis
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (!a.name_set[k]) continue;
    const double t = a.places[k];
    const bool in = a.log ? t >= a.min * (1 - 1e-9) && t <= a.max * (1 + 1e-9)
                          : t >= a.min - 1e-9 * (a.max - a.min) && t <= a.max + 1e-9 * (a.max - a.min);
    if (in) shown.push_back(k);
  }
  // The first label kept of every `step`: on a linear axis one at a multiple of `step` gaps
  // (so 0, or 1.7000e+09 rather than 1.6999e+09, is labelled), else the first.
  auto first_kept = [&](std::size_t step) -> std::size_t {
    // On a log axis, or with fewer than two labels, there is no even gap to count by, so the count
    // starts at the first label.
    if (a.log || shown.size() < 2) return 0;
    const double gap = a.places[shown[1]] - a.places[shown[0]];
    if (!(gap > 0)) return 0;
    for (std::size_t j = 0; j < step && j < shown.size(); ++j) {
      // The place in units of the kept spacing; a whole number is a round value. For 10, 20, 30
      // and on with a step of 5, the spacing is 50 and the first match is 50, at index 4.
      const double q = a.places[shown[j]] / (gap * static_cast<double>(step));
      if (std::fabs(q - std::round(q)) < 1e-6) return j;
    }
    return 0;
  };
  std::vector<bool> keep(boxes.size(), true);
  // The half extent of a label along the axis, and its place.
  auto half = [&](std::size_t k) {
    const Box& b = boxes[k];
    return horizontal ? (b.xmax - b.xmin) / 2 : (b.ymax - b.ymin) / 2;
  };
  auto place = [&](std::size_t k) { return axis_position(a, a.places[k]); };
  // Tries wider and wider spacings, starting with all labels, and takes the first without overlap.
  for (int every : kLabelThinning) {
    const std::size_t step = static_cast<std::size_t>(every);
    const std::size_t offset = first_kept(step);
    bool overlap = false;
    std::size_t last = 0;
    bool have_last = false;
    for (std::size_t j = offset; j < shown.size(); j += step) {
      const std::size_t k = shown[j];
      // Compares each label with the last one kept: the distance between centres must hold both
      // half extents and the gap.
      if (have_last &&
          std::fabs(place(k) - place(last)) < half(k) + half(last) + kLabelGap * h) {
        overlap = true;
        break;
      }
      last = k;
      have_last = true;
    }
    // The widest spacing is accepted even if its labels overlap.
    if (!overlap || every == kLabelThinning.back()) {
      std::fill(keep.begin(), keep.end(), false);
      for (std::size_t j = offset; j < shown.size(); j += step) keep[shown[j]] = true;
      for (std::size_t k = 0; k < boxes.size(); ++k)
        if (!a.name_set[k]) keep[k] = true;
      return keep;
    }
  }
  return keep;
}

// draw_axis: line, places, minor and major ticks, labels and title, from the axis's start.
void Graph::draw_axis(AxisRecord& a) {
  if (a.off) return;
  GraphicsState& g = m_services.graphics;
  // The caller must have moved to the axis's start: all positions below are measured from this
  // point.
  const Point start = g.get_current_point();
  const double x0 = start.x, y0 = start.y;
  const bool horizontal = a.type == 1 || a.type == 3;
  // Turns a distance along the axis and one across it into a page point, so the line and ticks are
  // drawn by the same code for both directions.
  auto at = [&](double p, double across) {
    return horizontal ? Point{x0 + p, y0 + across} : Point{x0 + across, y0 + p};
  };
  // Colour 0, a negative width or an empty style leaves the current setting as it is.
  auto pen = [&](std::uint32_t color, double width, const ShortText& style) {
    if (color != 0) g.set_color(color);
    if (width >= 0) g.set_line_width(width);
    if (!style.empty()) g.set_line_style(style.view());
  };
  auto tick = [&](double p, double length) {
    Point from = at(p, 0), to = at(p, length);
    g.move_to(from.x, from.y);
    g.line_to(to.x, to.y);
  };

  // The axis line.
  g.gsave();
  pen(a.side_color, a.side_lwidth, a.side_lstyle);
  if (!a.side_off) {
    g.set_line_cap(1);
    Point end = at(a.length, 0);
    g.move_to(x0, y0);
    g.line_to(end.x, end.y);
  }
  g.grestore();

  // The range is settled before anything is placed, since axis_position divides by its width. On a
  // log axis the step has no use and stays 1.
  double v = 1;
  if (a.log)
    log_range(a);
  else
    v = linear_step(a);
  // Noted before axis_places fills the same list, because the minor ticks below follow another
  // rule for hand-set places.
  const bool places_given = a.nplaces() > 0;
  if (!places_given && !axis_places(a, v)) {
    g.move_to(x0, y0);
    return;
  }
  const double range = a.log ? 0 : a.max - a.min;
  // The small tolerance keeps rounding from dropping a tick or label that sits on an end of the
  // range.
  auto inside = [&](double t) {
    if (a.log) return t >= a.min * (1 - 1e-9) && t <= a.max * (1 + 1e-9);
    return t >= a.min - 1e-9 * range && t <= a.max + 1e-9 * range;
  };

  g.gsave();
  // Ticks go toward larger coordinates on axes 1 and 2 and toward smaller ones on 3 and 4. A
  // negative length turns them round.
  const double sign = a.type <= 2 ? 1 : -1;
  const double L = a.ticks_length != 0 ? a.ticks_length : a.base / 5;
  // Half the tick length by default, taken with its sign, so the minor ticks turn round with the
  // ticks.
  const double l = a.subticks_length != 0 ? a.subticks_length : L / 2;
  // The minor ticks of a log axis come from the decade walk further down.
  if (!a.log) {
    pen(a.subticks_color, a.subticks_lwidth, a.subticks_lstyle);
    const bool draw = !a.subticks_off && !a.grid_by_twin;
    if (places_given && !(a.dsubticks > 0)) {
      // Hand-set places: the minor ticks divide each gap between neighbouring places
      // (NSUBTICKS of them, one at the midpoint when not given).
      std::vector<double> p = a.places;
      // A sorted copy, since the places themselves must stay paired with their names.
      std::sort(p.begin(), p.end());
      int between = a.nsubticks > 0 ? a.nsubticks : 1;
      if (static_cast<double>(between) * static_cast<double>(p.size()) > kMaxSubticks) {
        m_services.messages.emit_message("%s", texts::kTooManySubticks);
        between = 0;
      }
      for (std::size_t i = 0; draw && i + 1 < p.size(); ++i) {
        for (int j = 1; j <= between; ++j) {
          // Divides the gap evenly: three subticks between 10 and 20 fall at 12.5, 15 and 17.5.
          // Repeated places have no gap and are skipped by the next test.
          const double t = p[i] + (p[i + 1] - p[i]) * j / (between + 1);
          if (p[i + 1] > p[i] && inside(t)) tick(axis_position(a, t), sign * l);
        }
      }
    } else {
      // NSUBTICKS counts the ticks between two major ones, so 4 of them in a step of 10 give a
      // spacing of 2. DSUBTICKS, when above zero, sets the spacing directly.
      double s = a.nsubticks > 0 ? v / (a.nsubticks + 1) : v / 2;
      if (a.dsubticks > 0) s = a.dsubticks;
      if (range / s > kMaxSubticks) {
        m_services.messages.emit_message("%s", texts::kTooManySubticks);
        s = v;
      }
      // Minor ticks lie on multiples of the spacing counted from zero, not from the axis minimum,
      // so they line up with major ticks that are multiples of the step.
      if (draw && s > 0)
        for (double k = std::ceil(a.min / s - 1e-9); k * s <= a.max + 1e-9 * range; ++k)
          tick(axis_position(a, k * s), sign * l);
    }
  }
  pen(a.ticks_color, a.ticks_lwidth, a.ticks_lstyle);
  if (!a.ticks_off && !a.grid_by_twin) {
    if (a.log) {
      // Walks the decades again instead of using the places, which may hold only powers of ten or
      // the user's own list. So 2 to 9 get half-length ticks even where they have no label.
      double first = 0, last = 0;
      decade_ends(a, first, last);
      double t = first;
      for (int step = 0; step < kDecadeWalkLimit && t <= last + decade_unit(t) / 100; ++step) {
        if (inside(t)) tick(axis_position(a, t), sign * (is_power_of_ten(t) ? L : L / 2));
        t += decade_unit(t);
      }
    } else {
      for (double t : a.places)
        if (inside(t)) tick(axis_position(a, t), sign * L);
    }
  }
  g.grestore();

  const double h = a.label_hei != 0 ? a.label_hei : a.base;
  // Ticks of negative length stick out on the label side, so their length is added: height 0.4 and
  // length -0.2 give 0.4. DIST replaces the whole sum.
  double D = (a.ticks_length < 0 ? -a.ticks_length : 0) + 0.5 * h;
  if (a.label_dist != 0) D = a.label_dist;
  // Must be read before axis_labels fills the names, or the automatic labels would never be
  // thinned.
  const bool made_labels = a.nnames() == 0;
  axis_labels(a, v, h);

  // G and H hold the title's edge, across a vertical and a horizontal axis respectively. They
  // start close to the axis and are pushed outward by the labels drawn below.
  double G = a.type == 2 ? x0 - kLabelGap * h : x0 + kLabelGap * h;
  double H = a.type == 1 ? y0 - D - kLabelGap * h : y0 + D;
  if (!a.labels_off) {
    g.gsave();
    pen(a.labels_color, a.labels_lwidth, a.labels_lstyle);
    if (a.label_font != 0) g.set_font(a.label_font);
    // A zero height is reported; the texts keep the graph's height then.
    const double label_height = g.check_text_height(h) ? h : m_state->text_height;
    GraphText& text = m_services.text;
    // Names without a place, and places without a name, are left out.
    const int n = std::min(a.nnames(), a.nplaces());
    std::vector<Box> boxes(static_cast<std::size_t>(n));
    double B = 0;
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (a.name_set[k]) boxes[k] = text.measure(a.names[k], label_height);
      // The largest lower edge among the labels, at least 0; it raises the baseline shared by the
      // labels of axis 3.
      B = std::max(B, boxes[k].ymin);
    }
    // Names from the user are not thinned, even if they overlap.
    const std::vector<bool> keep = made_labels ? thin_labels(a, boxes, h) : std::vector<bool>(boxes.size(), true);
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (!a.name_set[k] || !inside(a.places[k]) || !keep[k]) continue;
      // SHIFT moves the labels along the axis but not the ticks; the range test above uses the
      // unshifted place.
      const double p = axis_position(a, a.places[k]) + a.shift;
      const Box& box = boxes[k];
      const double w = box.xmax - box.xmin, t = box.ymax, b = box.ymin;
      // On vertical axes the first and last labels do not push the title outward, since the title
      // is centred on the axis's length.
      const bool end_label = i == 0 || i == n - 1;
      switch (a.type) {
        case 1:
          g.move_to(x0 + p, y0 - D);
          text.draw(a.names[k], label_height, kCentreTop);
          H = std::min(H, y0 - D - (t - b) - kLabelGap * h);
          break;
        case 2:
          g.move_to(x0 - D, y0 + p);
          text.draw(a.names[k], label_height, kRightMiddle);
          if (!end_label) G = std::min(G, x0 - w - D - kLabelGap * h);
          break;
        case 3:
          g.move_to(x0 + p, y0 + D + B);
          text.draw(a.names[k], label_height, kCentreBaseline);
          H = std::max(H, y0 + D + B + t);
          break;
        default:
          g.move_to(x0 + D, y0 + p);
          text.draw(a.names[k], label_height, kLeftMiddle);
          if (!end_label) G = std::max(G, x0 + w + D + kLabelGap * h);
          break;
      }
      B = std::max(B, b);
    }
    g.grestore();
  }

  if (a.has_title && !a.title_off) {
    g.gsave();
    if (a.title_color != 0) g.set_color(a.title_color);
    if (a.title_font != 0) g.set_font(a.title_font);
    const double title_hei = a.title_hei != 0 ? a.title_hei : kTitleScale * h;
    const double title_height = g.check_text_height(title_hei) ? title_hei : m_state->text_height;
    GraphText& text = m_services.text;
    switch (a.type) {
      case 1:
        g.move_to(x0 + a.length / 2, H - a.title_dist);
        text.draw(a.title, title_height, kCentreTop);
        break;
      case 2:
        g.move_to(G - a.title_dist, y0 + a.length / 2);
        g.rotate(90);
        text.draw(a.title, title_height, kCentreBottom);
        break;
      case 3:
        g.move_to(x0 + a.length / 2, H + a.title_dist);
        text.draw(a.title, title_height, kCentreBottom);
        break;
      default:
        g.move_to(G + a.title_dist, y0 + a.length / 2);
        // The rotation and the justification change together, so that the title lies on the outer
        // side of G whichever way it reads.
        g.rotate(a.title_rot ? -90 : 90);
        text.draw(a.title, title_height, a.title_rot ? kCentreBottom : kCentreTop);
        break;
    }
    g.grestore();  // also undoes the rotation
  }
  // Returns to the start, as the early exit after axis_places does, so the caller finds the
  // current point where it left it.
  g.move_to(x0, y0);
}

// Lists the rows as they stand, so a word known to several passes, such as COLOR, appears several
// times.
void Graph::axis_table_words(std::vector<TableWord>& words) {
  for (const AxisKind& kind : kAxisKindTable) words.push_back({"axis kind", kind.word});
  for (const AxisQualifier& entry : kAxisQualifiers) words.push_back({"axis qualifier", entry.word});
}

}  // namespace kvel::graph
