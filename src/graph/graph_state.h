// The state one graph block builds, and the reader of a graph line's words. Shared by the
// graph module's source files only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "graph/graph.h"
#include "graph/graph_records.h"
#include "base/tokenizer.h"

namespace kvel::graph {

struct Graph::State {
  double size_x = 0, size_y = 0;
  double hscale = 0.7, vscale = 0.7;
  bool no_border = false;
  double x_origin = 0, y_origin = 0;
  double x_length = 0, y_length = 0;
  double base = 0;
  // The height the graph's texts are set at where they have none of their own: the base,
  // or the text height when the base is zero.
  double text_height = 0;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  double ext_xmin = 1e30, ext_ymin = 1e30, ext_xmax = -1e30, ext_ymax = -1e30;
  bool has_extent = false;     // a point has been read: the extent is the data's own
  bool log_zero_told = false;  // the log axis message has been given in this graph
  std::array<bool, 5> grid{};         // axes 1..4
  std::array<AxisRecord, 5> axes{};   // axes 1..4
  std::array<std::unique_ptr<DatasetRecord>, kMaxDataset + 1> datasets;
  int max_dataset = 0;
  std::vector<FillRecord> fills;      // at most kTableEntries
  std::vector<BarGroup> bars;         // at most kTableEntries
  std::vector<std::string> let_lines; // at most kTableEntries
  KeySettings key;
  bool drawn = false;
  bool verbose = true;
  bool data_released = false;
};

// The words of the line being read, numbered from 1; a word beyond the line reads as a blank.
struct Graph::Words {
  const TokenTable& table;
  int index = 1;  // the word being read

  std::string_view at(int i) const { return table.token(i); }
  std::string_view current() const { return at(index); }
  int count() const { return table.count(); }
  bool more() const { return index <= table.count(); }
  // The next word, quotes kept.
  std::string_view take() { return at(index++); }
  // A text argument after an optional blank word, with its quotes removed.
  std::string_view take_text() {
    if (current() == " ") ++index;
    return unquote(take());
  }
  static std::string_view unquote(std::string_view w) {
    if (!w.empty() && w.front() == '"') {
      w.remove_prefix(1);
      if (!w.empty()) w.remove_suffix(1);
    }
    return w;
  }
};

// v between lo and hi mapped onto p1 .. p2; on a log axis their logarithms.
double map_onto(double v, double lo, double hi, double p1, double p2, bool log);

// The number after the first character of a word such as D12 or C3; -1 when there is none.
int number_after_letter(std::string_view word);

}  // namespace kvel::graph
