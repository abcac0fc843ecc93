// The key: the graph's KEY line and its entries from the datasets' KEY texts, the key block,
// and the drawing of a key's framed rows of markers, line and fill samples and texts.
#include <cmath>

#include "expr/expressions.h"
#include "graph/graph.h"
#include "graph/graph_state.h"
#include "graph/graph_texts.h"
#include "graphics/graphics_state.h"
#include "graphics/markers.h"
#include "base/messages.h"

namespace kvel::graph {
namespace {

constexpr double kRowHeight = 1.2;      // row height, in text heights
constexpr double kLineColumn = 2;       // column widths, in row heights
constexpr double kMarkerColumn = 1.5;
constexpr double kFillColumn = 1.3;
constexpr double kMargin = 1.2;
constexpr double kMarkerRaise = 0.35;   // in text heights
constexpr double kLineRaise = 0.3;      // in row heights
constexpr double kLineSample = 1.5;
constexpr double kFillWidth = 0.7;
constexpr double kFillHeight = 0.66;
constexpr double kKeyTopTrim = 0.3;     // the frame's height less this, in text heights
constexpr double kColumnGap = 1;        // between the columns of a tall key, in row heights
constexpr double kKeyShrink = 0.9;      // a key wider than the axes: text height factor per try
constexpr int kKeyShrinkSteps = 40;
constexpr std::uint32_t kKeyBlank = 0x01FFFFFF;  // white
constexpr int kKeyTextJustify = 0x100;           // left, on the baseline

// The words of a key block: those that set the key, and those that describe a row.
enum class KeyWord { Offset, NoBox, Hei, Position, Text, Marker, MSize, MScale, Color, Fill,
                     LStyle, Line, LWidth };
struct KeyBlockWord {
  std::string_view word;
  KeyWord kind;
  bool row;  // describes a row (starts a new one as the first word of a line)
};
const KeyBlockWord kKeyBlockWords[] = {
    {"OFFSET", KeyWord::Offset, false},   {"NOBOX", KeyWord::NoBox, false},
    {"HEI", KeyWord::Hei, false},         {"POSITION", KeyWord::Position, false},
    {"POS", KeyWord::Position, false},    {"JUSTIFY", KeyWord::Position, false},
    {"TEXT", KeyWord::Text, true},        {"MARKER", KeyWord::Marker, true},
    {"MSIZE", KeyWord::MSize, true},      {"MSCALE", KeyWord::MScale, true},
    {"COLOR", KeyWord::Color, true},      {"FILL", KeyWord::Fill, true},
    {"LSTYLE", KeyWord::LStyle, true},    {"LINE", KeyWord::Line, true},
    {"LWIDTH", KeyWord::LWidth, true},
};

}  // namespace

// An overlong word is reported but its first kKeyPosLength characters are stored all the same;
// false tells the caller that it was cut.
bool Graph::set_key_pos(std::string& pos, std::string_view word) {
  pos = std::string(word.substr(0, kKeyPosLength));
  if (word.size() <= static_cast<std::size_t>(kKeyPosLength)) return true;
  std::string shown(word);
  m_services.messages.emit_message(texts::kTextCut, kKeyPosLength, shown.c_str());
  return false;
}

// key_line: KEY POS p HEI h NOBOX OFFSET x y.
void Graph::key_line(Words& w, std::string_view) {
  // Only the qualifiers given are overwritten, so the other settings keep their earlier values.
  KeySettings& k = m_state->key;
  while (w.more()) {
    const int position = w.index;
    std::string_view q = w.take();
    if (q == "POS" || q == "POSITION") {
      set_key_pos(k.pos, w.take_text());
    } else if (q == "HEI") {
      k.hei = evaluate(w.take());
    } else if (q == "NOBOX") {
      k.nobox = true;
    } else if (q == "OFFSET") {
      k.offset_x = evaluate(w.take());
      k.offset_y = evaluate(w.take());
    } else {
      std::string shown(q);
      m_services.messages.emit_message(texts::kKeyQualifier, shown.c_str(), position);
    }
  }
}

// graph_key: one row per dataset with a KEY text, in order of dataset number.
void Graph::graph_key() {
  State& s = *m_state;
  std::vector<KeyEntry> entries;
  for (int n = 1; n <= s.max_dataset; ++n) {
    const DatasetRecord* d = dataset(n);
    if (!d || d->key.empty()) continue;
    if (static_cast<int>(entries.size()) >= kMaxKeyEntries) {
      m_services.messages.emit_message(texts::kKeyFull, kMaxKeyEntries);
      break;
    }
    KeyEntry e;
    e.fill = d->keyfill;
    e.color = d->color;
    e.msize = d->msize;
    e.marker = d->marker;
    e.lwidth = d->lwidth;
    e.lstyle = d->lstyle;
    if (e.lstyle.empty() && d->line) e.lstyle.assign("1");
    e.text = d->key;
    entries.push_back(std::move(e));
  }
  draw_key(entries, s.key, s.text_height, &m_window);
}

// begin_key: the rows and settings of a key block, drawn at its end.
void Graph::begin_key(BlockLineSource& lines) {
  GraphicsState& g = m_services.graphics;
  Messages& messages = m_services.messages;
  const double h0 = g.get_text_height();
  KeySettings settings;
  std::vector<KeyEntry> entries;
  bool refused = false;  // a row word came before any row: the key is not drawn
  bool full = false;
  KeyEntry spare;        // takes the words of rows beyond the last one kept
  KeyEntry* current = nullptr;  // the row being described
  const TokenTable* table = nullptr;
  std::string_view text;
  while (lines.next_line(table, text)) {
    Words w{*table, 1};
    while (w.more()) {
      const int position = w.index;
      std::string_view word = w.take();
      if (word == " ") continue;
      const KeyBlockWord* k = nullptr;
      for (const KeyBlockWord& entry : kKeyBlockWords)
        if (entry.word == word) k = &entry;
      if (!k) {
        std::string shown(word);
        messages.emit_message(texts::kKeyBlockWord, shown.c_str(), position);
        continue;
      }
      if (k->row && position == 1) {
        if (static_cast<int>(entries.size()) < kMaxKeyEntries) {
          entries.emplace_back();
          current = &entries.back();
        } else {
          if (!full) messages.emit_message(texts::kKeyFull, kMaxKeyEntries);
          full = true;
          current = &spare;
        }
      }
      if (k->row && !current) {
        if (!refused) {
          std::string shown(word);
          messages.emit_message(texts::kKeyNoEntry, shown.c_str());
        }
        refused = true;
      }
      KeyEntry& e = current ? *current : spare;
      switch (k->kind) {
        case KeyWord::Offset:
          settings.offset_x = evaluate(w.take());
          settings.offset_y = evaluate(w.take());
          break;
        case KeyWord::NoBox: settings.nobox = true; break;
        case KeyWord::Hei: settings.hei = evaluate(w.take()); break;
        case KeyWord::Position: set_key_pos(settings.pos, w.take()); break;
        case KeyWord::Text: e.text = std::string(Words::unquote(w.take())); break;
        case KeyWord::Marker: e.marker = marker_of(w.take()); break;
        case KeyWord::MSize: e.msize = evaluate(w.take()); break;
        case KeyWord::MScale: e.msize = evaluate(w.take()) * h0; break;
        case KeyWord::Color: e.color = color_of(w.take()); break;
        case KeyWord::Fill: e.fill = color_of(w.take()); break;
        case KeyWord::LStyle: set_short(e.lstyle, w.take()); break;
        case KeyWord::Line: e.lstyle.assign("1"); break;
        case KeyWord::LWidth: e.lwidth = evaluate(w.take()); break;
      }
    }
  }
  if (!refused) draw_key(entries, settings, g.get_text_height(), nullptr);
}

// draw_key: the frame and the rows, entry 1 at the top; the current point stays. With `fit`
// (a graph's axes) a key taller than the axes is set in columns side by side, and its text
// height is reduced only when even so it would be wider than the axes.
void Graph::draw_key(std::vector<KeyEntry>& entries, const KeySettings& k, double text_height,
                     const PageWindow* fit) {
  if (entries.empty()) return;
  GraphicsState& g = m_services.graphics;
  GraphText& text = m_services.text;
  const Point start = g.get_current_point();
  double h = k.hei != 0 ? k.hei : text_height;
  bool line_column = false, marker_column = false, fill_column = false;
  for (KeyEntry& e : entries) {
    if (e.lstyle.empty() && e.lwidth > 0) e.lstyle.assign("1");
    if (!e.lstyle.empty() || e.lwidth > 0) line_column = true;
    if (e.marker != 0) marker_column = true;
    if (e.fill != 0) fill_column = true;
  }
  // A zero height is reported; the texts keep the drawing's height then.
  const bool own_height = g.check_text_height(h);
  const int n = static_cast<int>(entries.size());
  // The layout at text height h: rows per column, columns, row height, column width, size.
  double r = 0, column = 0, W = 0, H = 0, text_h = 0;
  int rows = n, columns = 1;
  auto lay_out = [&](int per_column) {
    r = kRowHeight * h;
    text_h = own_height ? h : text_height;
    double T = 0;
    for (const KeyEntry& e : entries)
      if (!e.text.empty()) T = std::max(T, text.measure(e.text, text_h).xmax);
    column = (line_column ? kLineColumn * r : 0) + (marker_column ? kMarkerColumn * r : 0) +
             (fill_column ? kFillColumn * r : 0) + T;
    rows = std::max(1, std::min(per_column, n));
    columns = (n + rows - 1) / rows;
    rows = (n + columns - 1) / columns;  // the columns evenly filled
    W = columns * column + (columns - 1) * kColumnGap * r + kMargin * r;
    H = rows * r + kMargin * r - kKeyTopTrim * h;
  };
  lay_out(n);
  if (fit && own_height && fit->y2 > fit->y1 && fit->x2 > fit->x1) {
    const double room_x = fit->x2 - fit->x1, room_y = fit->y2 - fit->y1;
    for (int shrink = 0; shrink < kKeyShrinkSteps && (H > room_y || W > room_x); ++shrink) {
      if (shrink > 0) h *= kKeyShrink;
      const double row = kRowHeight * h;
      const int per_column =
          static_cast<int>(std::floor((room_y - kMargin * row + kKeyTopTrim * h) / row));
      lay_out(std::max(per_column, 1));
    }
  }
  double x = 0, y = 0;
  if (k.offset_x == 0 && k.offset_y == 0) {
    const PageWindow& p = m_window;
    std::string_view pos = k.pos;
    if (pos == "TL") {
      x = p.x1, y = p.y2 - H;
    } else if (pos == "BL") {
      x = p.x1, y = p.y1;
    } else if (pos == "BR") {
      x = p.x2 - W, y = p.y1;
    } else {
      if (!pos.empty() && pos != "TR") m_services.messages.emit_message("%s", texts::kKeyPosition);
      x = p.x2 - W, y = p.y2 - H;
    }
  } else {
    x = start.x + k.offset_x;
    y = start.y + k.offset_y;
  }
  const std::uint32_t colour = g.get_color();
  if (!k.nobox) {
    const std::uint32_t fill = g.get_fill();
    g.set_fill(kKeyBlank);
    m_services.shapes.fill_box(x, y, x + W, y + H);
    g.set_fill(fill);
  }
  g.set_color(colour);
  for (int i = n; i >= 1; --i) {
    const KeyEntry& e = entries[static_cast<std::size_t>(i - 1)];
    const int c = (i - 1) / rows, q = (i - 1) % rows;  // column, and row from the top
    g.move_to(x + 0.6 * r + c * (column + kColumnGap * r), y + 0.6 * r + r * (rows - 1 - q));
    if (e.color != 0) g.set_color(e.color);
    if (marker_column) {
      g.rmove(r / 2, kMarkerRaise * h);
      if (e.marker != 0) m_services.markers.draw_marker(e.marker, e.msize != 0 ? e.msize : h);
      g.rmove(r, -kMarkerRaise * h);
    }
    if (line_column) {
      const double width = g.get_line_width();
      if (!e.lstyle.empty()) g.set_line_style(e.lstyle.view());
      if (e.lwidth > 0) g.set_line_width(e.lwidth);
      g.rmove(0, kLineRaise * r);
      if (!e.lstyle.empty())
        g.rline(kLineSample * r, 0);
      else
        g.rmove(kLineSample * r, 0);
      g.rmove(r / 2, -kLineRaise * r);
      g.set_line_style("1");
      g.set_line_width(width);
    }
    if (fill_column) {
      if (e.fill != 0) {
        Point c0 = g.get_current_point();
        g.set_fill(e.fill);
        m_services.shapes.fill_box(c0.x, c0.y, c0.x + kFillWidth * r, c0.y + kFillHeight * r);
        m_services.shapes.box(c0.x, c0.y, c0.x + kFillWidth * r, c0.y + kFillHeight * r);
      }
      g.rmove(kFillColumn * r, 0);
    }
    if (e.color != 0) g.set_color(colour);
    if (!e.text.empty()) text.draw(e.text, text_h, kKeyTextJustify);
  }
  if (!k.nobox) m_services.shapes.box(x, y, x + W, y + H);
  g.move_to(start.x, start.y);
}

void Graph::key_table_words(std::vector<TableWord>& words) {
  for (const KeyBlockWord& entry : kKeyBlockWords) words.push_back({"key block word", entry.word});
}

}  // namespace kvel::graph
