#include "graph/graph.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "expr/expressions.h"
#include "graph/graph_state.h"
#include "graph/graph_texts.h"
#include "graphics/graphics_state.h"
#include "base/abort.h"
#include "base/messages.h"

namespace kvel::graph {
namespace {

constexpr double kDefaultScale = 0.7;  // share of the box taken by the axes
constexpr double kBaseDivisor = 23;    // base text height = shorter axis / 23
constexpr double kTitleDistance = 0.7; // graph title distance and height, in bases
constexpr double kTitleHeight = 1.5;
// Must not be zero: draw_axis reads a zero subtick length as "half the major tick", which on a
// grid would be half the plot.
constexpr double kGridMinorTick = 1e-7;

// Whether two axes put their ticks at the same places.
bool same_ticks(const AxisRecord& a, const AxisRecord& b) {
  return a.log == b.log && a.min == b.min && a.max == b.max && a.nticks == b.nticks &&
         a.dticks == b.dticks && a.nofirst == b.nofirst && a.nolast == b.nolast &&
         a.places == b.places;
}

bool contains(std::string_view word, std::string_view part) {
  return word.find(part) != std::string_view::npos;
}

}  // namespace

// The number that follows the first character, which is not itself checked: "D12" gives 12, "D3X"
// gives 3, while "D" and "DX" give -1.
int number_after_letter(std::string_view word) {
  if (word.size() < 2) return -1;
  int n = 0;
  for (std::size_t i = 1; i < word.size(); ++i) {
    char c = word[i];
    if (c < '0' || c > '9') return i == 1 ? -1 : n;
    // Stops before the product can overflow an int; the digits left over are ignored, so
    // "D1234567" gives 123456.
    if (n > 100000) return n;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Keeps at most kShortText characters and returns false when some were dropped. The storage is
// cleared before the copy, so text must not be a view of this same field.
bool ShortText::assign(std::string_view text) {
  bool fits = text.size() <= static_cast<std::size_t>(kShortText);
  if (!fits) text = text.substr(0, kShortText);
  m_text = {};
  for (std::size_t i = 0; i < text.size(); ++i) m_text[i] = text[i];
  m_length = text.size();
  return fits;
}

DatasetRecord DatasetRecord::qualifiers_only() const {
  DatasetRecord copy(*xv.get_allocator().memory());
  copy.nomiss = nomiss;
  copy.lstyle = lstyle;
  copy.keyfill = keyfill;
  copy.errup = errup;
  copy.errdown = errdown;
  copy.errwidth = errwidth;
  copy.herrleft = herrleft;
  copy.herrright = herrright;
  copy.herrwidth = herrwidth;
  copy.msize = msize;
  copy.lwidth = lwidth;
  copy.marker = marker;
  copy.smooth = smooth;
  copy.smooth_mode = smooth_mode;
  copy.mdata = mdata;
  copy.color = color;
  copy.xmin_clip = xmin_clip;
  copy.ymin_clip = ymin_clip;
  copy.xmax_clip = xmax_clip;
  copy.ymax_clip = ymax_clip;
  copy.mscale = mscale;
  copy.line = line;
  return copy;
}

bool DatasetRecord::resize_points(long count) {
  release_points();
  try {
    xv.assign(static_cast<std::size_t>(count), 0.0);
    yv.assign(static_cast<std::size_t>(count), 0.0);
    miss.assign(static_cast<std::size_t>(count), 0);
  } catch (const std::bad_alloc&) {
    release_points();
    return false;
  } catch (const std::length_error&) {
    release_points();
    return false;
  }
  return true;
}

void DatasetRecord::release_points() {
  CountedVector<double>(xv.get_allocator()).swap(xv);
  CountedVector<double>(yv.get_allocator()).swap(yv);
  CountedVector<std::uint8_t>(miss.get_allocator()).swap(miss);
  np = 0;
}

// Axes 3 and 4 are X2 and Y2 in axis_number; their labels start switched off, while their line and
// ticks follow the record's defaults.
AxisRecord AxisRecord::reset(int number, std::uint32_t color) {
  AxisRecord a;
  a.type = number;
  a.ticks_color = a.side_color = a.subticks_color = a.labels_color = color;
  a.labels_off = number >= 3;
  return a;
}

// next_line: after each line the next record must be a block line, else the block ends.
bool ProgramBlockLines::next_line(const TokenTable*& words, std::string_view& text) {
  // Once the block has ended, further calls return false without touching the reader, so the
  // position stays where it was left.
  if (m_ended) return false;
  if (m_started && !m_reader.check_block_record(m_position)) {
    m_ended = true;
    return false;
  }
  m_started = true;
  if (!m_reader.next_block_line(m_position, m_tokens)) {
    m_ended = true;
    return false;
  }
  // The table is reused by the next call, so a caller must be done with these words before asking
  // for another line.
  words = &m_tokens;
  text = m_reader.line();
  return true;
}

Graph::Graph(const GraphServices& services)
    : m_services(services),
      m_state(std::make_unique<State>()),
      m_let_words(kCommandTokenSlots, kCommandTokenText),
      m_scratch(services.memory) {}

// Defined here because State is only declared in the header, and unique_ptr needs the full type to
// delete it.
Graph::~Graph() = default;

// The first words of a graph line that are matched exactly, in the order they are tested.
const std::array<Graph::FirstWord, Graph::kFirstWords> Graph::kFirstWordTable = {{
    {"BAR", &Graph::bar_line},
    {"DATA", &Graph::data_line},
    {"EXTRACT", &Graph::ignore_line},
    {"FILL", &Graph::fill_line},
    {"HSCALE", &Graph::hscale_line},
    {"LET", &Graph::let_line},
    {"NOBOX", &Graph::nobox_line},
    {"NOBORDER", &Graph::nobox_line},
    {"SIZE", &Graph::size_line},
    {"KEY", &Graph::key_line},
    {"VSCALE", &Graph::vscale_line},
    {"FULLSIZE", &Graph::fullsize_line},
    {"TITLE", &Graph::title_line},
    {"!", &Graph::ignore_line},
}};

// Words found inside the first word: the axis kinds, then names, places and titles.
const std::array<std::string_view, 5> Graph::kAxisKinds = {"AXIS", "LABELS", "SIDE", "SUBTICKS",
                                                           "TICKS"};

std::vector<Graph::TableWord> Graph::table_words() {
  std::vector<TableWord> words;
  for (const FirstWord& entry : kFirstWordTable) words.push_back({"first word", entry.word});
  axis_table_words(words);
  dataset_table_words(words);
  key_table_words(words);
  return words;
}

// Anything that fails, is not a number or is not finite becomes 0. Callers therefore never see NaN
// or infinity, and several settings take 0 as "not given": a scale of 0 ends up as 0.7 in
// geometry.
double Graph::evaluate(std::string_view word) {
  EvalResult result = m_services.expressions.evaluate_text(word);
  if (!result.ok || result.type != kTypeNumber || !std::isfinite(result.number)) return 0;
  return result.number;
}

std::uint32_t Graph::color_of(std::string_view word) {
  return static_cast<std::uint32_t>(m_services.expressions.ports().names->cvtcolor(word));
}
int Graph::font_of(std::string_view word) { return m_services.expressions.ports().names->cvtfont(word); }
int Graph::marker_of(std::string_view word) {
  return m_services.expressions.ports().names->cvtmarker(word);
}

// reset_state: every setting back to its value at `begin graph`, a fresh template dataset.
void Graph::reset_state() {
  State& s = *m_state;
  s = State{};
  GraphicsState& g = m_services.graphics;
  for (int i = 1; i <= 4; ++i) s.axes[static_cast<std::size_t>(i)] = AxisRecord::reset(i, g.get_color());
  PageSize page = g.get_page_size();
  s.size_x = page.width;
  s.size_y = page.height;
  geometry();
  s.datasets[0] = std::make_unique<DatasetRecord>(m_services.memory);
  s.datasets[0]->lwidth = -1;
}

// geometry: the axes centred in the graph's box, whose lower left corner is the current point.
void Graph::geometry() {
  State& s = *m_state;
  if (s.hscale == 0) s.hscale = kDefaultScale;
  if (s.vscale == 0) s.vscale = kDefaultScale;
  Point p = m_services.graphics.get_current_point();
  s.x_length = s.size_x * s.hscale;
  s.y_length = s.size_y * s.vscale;
  // With a box of 10 by 8 at (2, 3) and the default scales, the axes are 7 by 5.6, their origin is
  // (3.5, 4.2) and the base is 5.6 / 23, about 0.243.
  s.x_origin = p.x + s.size_x / 2 - s.x_length / 2;
  s.y_origin = p.y + s.size_y / 2 - s.y_length / 2;
  s.base = s.y_length / kBaseDivisor;
}

void Graph::begin_graph(BlockLineSource& lines) {
  reset_state();
  const TokenTable* words = nullptr;
  std::string_view text;
  while (lines.next_line(words, text)) {
    if (m_services.trace_flag) {
      std::string shown(text);
      m_services.messages.emit_message(texts::kTraceLine, shown.c_str(), 1);
      for (int i = 1; i <= words->count(); ++i) {
        std::string word(words->token(i));
        m_services.messages.emit_message(texts::kTraceWord, word.c_str());
      }
      m_services.messages.emit_message(texts::kTraceEnd);
    }
    if (words->count() > 0) graph_line(*words, text);
    m_state->verbose = true;
  }
  // Runs for an empty block too, which then draws with the settings of reset_state.
  draw_graph();
}

// graph_line: the first word decides: exact keywords, then the axis kinds, names, places and
// titles found inside it, then a dataset line.
void Graph::graph_line(const TokenTable& table, std::string_view text) {
  // Handlers start at word 2, as the first word is already used to choose them.
  Words w{table, 2};
  std::string_view first = table.token(1);
  for (const FirstWord& entry : kFirstWordTable) {
    // Whole-word matches come first so that DATA is not taken for a dataset by its D, and a bare
    // TITLE means the graph's title while XTITLE falls through to the axis titles.
    if (first == entry.word) {
      (this->*entry.run)(w, text);
      return;
    }
  }
  for (std::string_view kind : kAxisKinds) {
    if (contains(first, kind)) {
      axis_line(w, first);
      return;
    }
  }
  if (contains(first, "NAMES") || contains(first, "PLACES") || contains(first, "TITLE")) {
    names_places_title_line(w, first);
    return;
  }
  if (first.starts_with('D')) {
    dataset_line(w, text);
    return;
  }
  std::string shown(first);
  m_services.messages.emit_message(texts::kUnknownFirstWord, shown.c_str(), 1);
}

void Graph::ignore_line(Words&, std::string_view) {}

void Graph::hscale_line(Words& w, std::string_view) { m_state->hscale = evaluate(w.take()); }
// Only stores the scale. Lengths and base stay as they are until geometry runs again, so a TITLE
// line right after this one is still sized by the old base.
void Graph::vscale_line(Words& w, std::string_view) { m_state->vscale = evaluate(w.take()); }
void Graph::nobox_line(Words&, std::string_view) { m_state->no_border = true; }
void Graph::fullsize_line(Words&, std::string_view) {
  m_state->hscale = m_state->vscale = 1;
  m_state->no_border = true;
}

// Recomputes at once, so titles on later lines are sized for the new box. A zero in either
// direction is replaced by the page size in draw_graph.
void Graph::size_line(Words& w, std::string_view) {
  m_state->size_x = evaluate(w.take());
  m_state->size_y = evaluate(w.take());
  geometry();
}

// title_line: the graph's title is the title of the top axis, sized from the base of now.
void Graph::title_line(Words& w, std::string_view) {
  State& s = *m_state;
  AxisRecord& a = s.axes[3];
  a.title = std::string(w.take_text());
  a.has_title = true;
  // Set before the qualifiers are read so that DIST and HEI can replace them. With a base of 0.2
  // the distance is 0.14 and the height 0.3.
  a.title_dist = kTitleDistance * s.base;
  a.title_hei = kTitleHeight * s.base;
  title_qualifiers(w, a, false, texts::kTitleQualifier);
}

// title_qualifiers: HEI, OFF, COLOR, FONT, DIST (and for an axis title ROT or ROTATE).
void Graph::title_qualifiers(Words& w, AxisRecord& a, bool rotation, const char* message) {
  while (w.more()) {
    // Noted before take moves on, so the message points at the unknown word itself. Only that word
    // is skipped; the next one is tried as a qualifier.
    const int position = w.index;
    std::string_view q = w.take();
    if (q == "HEI") {
      a.title_hei = evaluate(w.take());
    } else if (q == "OFF") {
      a.title_off = true;
    } else if (rotation && (q == "ROT" || q == "ROTATE")) {
      a.title_rot = true;
    } else if (q == "COLOR") {
      a.title_color = color_of(w.take());
    } else if (q == "FONT") {
      a.title_font = font_of(w.take());
    } else if (q == "DIST") {
      a.title_dist = evaluate(w.take());
    } else {
      std::string shown(q);
      m_services.messages.emit_message(message, shown.c_str(), position);
    }
  }
}

bool Graph::set_short(ShortText& field, std::string_view text) {
  if (field.assign(text)) return true;
  std::string shown(text);
  m_services.messages.emit_message(texts::kTextCut, kShortText, shown.c_str());
  return false;
}

// draw_graph: the fixed order of the drawing; storage is freed and the state restored also
// when the abort key stops it half way.
void Graph::draw_graph() {
  State& s = *m_state;
  GraphicsState& g = m_services.graphics;
  s.drawn = false;
  if (s.size_x * s.size_y == 0) {
    PageSize page = g.get_page_size();
    s.size_x = page.width;
    s.size_y = page.height;
  }
  for (const std::string& line : s.let_lines) run_let(line);
  scan_bigfiles();
  settle_range();

  const Point start = g.get_current_point();
  const double x0 = start.x, y0 = start.y;
  g.gsave();
  geometry();
  // A grid belongs to the bottom and the left axis. Where the top or right axis has a grid as
  // well (XAXIS GRID sets both), it draws none of its own: with the same ticks it draws no
  // ticks at all (its grid lines are the bottom or left axis's, and drawn twice from opposite
  // ends the dashes of a dashed grid would fill each other's gaps), with other ticks its
  // ordinary ticks.
  for (int i = 3; i <= 4; ++i) {
    const AxisRecord& twin = s.axes[static_cast<std::size_t>(i - 2)];
    AxisRecord& a = s.axes[static_cast<std::size_t>(i)];
    auto& grid = s.grid[static_cast<std::size_t>(i)];
    if (!grid || !s.grid[static_cast<std::size_t>(i - 2)] || twin.off || twin.ticks_off) continue;
    a.grid_by_twin = same_ticks(a, twin);
    grid = false;
  }
  for (int i = 1; i <= 4; ++i) {
    if (!s.grid[static_cast<std::size_t>(i)]) continue;
    AxisRecord& a = s.axes[static_cast<std::size_t>(i)];
    a.ticks_length = (i == 1 || i == 3) ? s.y_length : s.x_length;
    a.subticks_length = kGridMinorTick;
  }
  if (s.x_length < s.y_length) s.base = s.x_length / kBaseDivisor;
  s.text_height = g.check_text_height(s.base) ? s.base : g.get_text_height();
  if (!s.no_border) {
    g.move_to(x0, y0);
    g.line_to(x0 + s.size_x, y0);
    g.line_to(x0 + s.size_x, y0 + s.size_y);
    g.line_to(x0, y0 + s.size_y);
    g.line_to(x0, y0);
  }
  m_window = PageWindow{s.x_origin, s.x_origin + s.x_length, s.y_origin, s.y_origin + s.y_length,
                        s.x_min,    s.x_max,                 s.y_min,    s.y_max};

  for (int n = 1; n <= s.max_dataset; ++n) {
    DatasetRecord* d = dataset(n);
    if (d && d->nomiss && d->np > 0) drop_missing(*d);
  }
  draw_fills();
  g.move_to(x0, y0);
  draw_bars();
  g.move_to(x0, y0);
  draw_lines();
  g.move_to(x0, y0);
  draw_error_bars();
  draw_herror_bars();
  g.move_to(x0, y0);
  draw_markers();

  bool stopped = m_services.abort.abort_requested() != 0;
  if (!stopped) {
    g.move_to(x0, y0);
    if (!s.drawn) {
      m_services.messages.emit_message("%s", texts::kNothingDrawn1);
      m_services.messages.emit_message("%s", texts::kNothingDrawn2);
    }
    release_data();
    for (int i = 1; i <= 4; ++i) {
      AxisRecord& a = s.axes[static_cast<std::size_t>(i)];
      if (a.base == 0) a.base = s.base;
      a.length = (i == 1 || i == 3) ? s.x_length : s.y_length;
    }

    const std::array<Point, 5> starts = {{{0, 0},
                                          {s.x_origin, s.y_origin},
                                          {s.x_origin, s.y_origin},
                                          {s.x_origin, s.y_origin + s.y_length},
                                          {s.x_origin + s.x_length, s.y_origin}}};
    g.move_to(x0, y0);
    for (int i = 1; i <= 4 && !stopped; ++i) {
      g.move_to(starts[static_cast<std::size_t>(i)].x, starts[static_cast<std::size_t>(i)].y);
      draw_axis(s.axes[static_cast<std::size_t>(i)]);
      stopped = m_services.abort.abort_requested() != 0;
    }
    if (!stopped) {
      if (s.key.pos.empty()) s.key.pos = "TR";
      if (s.key.hei == 0) s.key.hei = s.base;
      g.move_to(x0, y0);
      graph_key();
    }
  }
  release_data();
  g.move_to(x0, y0);
  release_all();
  g.grestore();
}

// release_data: the fills, bars, points of every dataset and the scratch storage.
void Graph::release_data() {
  State& s = *m_state;
  if (s.data_released) return;
  s.data_released = true;
  s.fills = {};
  s.bars = {};
  for (auto& d : s.datasets)
    if (d) d->release_points();
  m_scratch.release();
}

// release_all: the dataset records, the axis texts and the kept LET lines.
void Graph::release_all() {
  State& s = *m_state;
  for (auto& d : s.datasets) d.reset();
  // Only texts and places go; the log flags must survive, since graph_xg and graph_yg still read
  // them.
  for (AxisRecord& a : s.axes) {
    a.title = {};
    a.names = {};
    a.name_set = {};
    a.places = {};
  }
  s.let_lines = {};
}

// map_onto: v between lo and hi onto p1 .. p2, by the logarithms on a log axis.
double map_onto(double v, double lo, double hi, double p1, double p2, bool log) {
  // Values must be above zero here. 10 between 1 and 1000 onto 0 .. 9 gives 3, a third of the way.
  if (log) {
    v = std::log10(v);
    lo = std::log10(lo);
    hi = std::log10(hi);
  }
  // A range of no width maps everything to p1 instead of dividing by zero. Otherwise nothing is
  // clamped: 15 between 0 and 10 onto 2 .. 4 gives 5.
  if (hi == lo) return p1;
  return p1 + (v - lo) / (hi - lo) * (p2 - p1);
}

// The mapping of the last graph's window, with the log flags of the axes as they are now.
double Graph::graph_xg(double x) const {
  const PageWindow& w = m_window;
  return map_onto(x, w.x_min, w.x_max, w.x1, w.x2, m_state->axes[1].log);
}

double Graph::graph_yg(double y) const {
  const PageWindow& w = m_window;
  return map_onto(y, w.y_min, w.y_max, w.y1, w.y2, m_state->axes[2].log);
}

}  // namespace kvel::graph
