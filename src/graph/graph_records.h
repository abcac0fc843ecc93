// The records one graph block builds: datasets, axes, fills, bar groups and key entries, with
// the fixed limits of their tables. They belong to the graph module and are released after
// each graph.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph/counted_vector.h"

namespace kvel::graph {

// Fixed limits of a graph block.
constexpr int kMaxDataset = 100;        // dataset numbers 0 (the template) to 100
constexpr int kMaxLetDataset = 99;      // a LET expression names D1 to D99
constexpr int kTableEntries = 19;       // FILL lines, BAR lines and LET lines per graph
constexpr int kMaxBarsPerGroup = 20;    // datasets in one BAR group
constexpr int kMaxDataMap = kMaxDataset; // datasets one DATA line maps: every number there is
constexpr int kShortText = 8;           // characters of a line style or error bar text
constexpr int kMaxPlaces = 49;          // NAMES and PLACES of one axis
constexpr int kMaxKeyEntries = 99;      // rows of one key
constexpr int kDataLineLength = 4095;   // characters of a data file line (room for a column
                                        // of every dataset)
constexpr int kBigfileLineLength = 389; // characters of a BIGFILE line
constexpr int kMaxFields = 200;         // fields of one data line (a 389-character line has
                                        // fewer than 195)
constexpr int kKeyPosLength = 8;        // characters of a key position code

// A text of at most kShortText characters. Assigning a longer one keeps its first
// kShortText characters and says so, so that the neighbouring fields stay intact.
class ShortText {
 public:
  // Stores `text`; false when it had to be cut.
  bool assign(std::string_view text);
  std::string_view view() const { return std::string_view(m_text.data(), m_length); }
  bool empty() const { return m_length == 0; }
  const char* c_str() const { return m_text.data(); }

 private:
  std::array<char, kShortText + 1> m_text{};
  std::size_t m_length = 0;
};

// One dataset: its points and its drawing qualifiers.
struct DatasetRecord {
  // The point arrays take their blocks from `memory`.
  explicit DatasetRecord(Memory& memory)
      : xv(CountedAllocator<double>(memory)),
        yv(CountedAllocator<double>(memory)),
        miss(CountedAllocator<std::uint8_t>(memory)) {}

  CountedVector<double> xv;
  CountedVector<double> yv;
  CountedVector<std::uint8_t> miss;  // 1 = the point is missing
  bool nomiss = false;
  int np = 0;
  ShortText lstyle;
  std::string bigfile;
  std::string key;
  std::uint32_t keyfill = 0;
  ShortText errup;
  ShortText errdown;
  double errwidth = 0;
  ShortText herrleft;
  ShortText herrright;
  double herrwidth = 0;
  double msize = 0;
  double lwidth = 0;
  int marker = 0;
  bool smooth = false;
  int smooth_mode = 0;  // 0 SMOOTH, 1 SMOOTHM
  int mdata = 0;
  std::uint32_t color = 0;
  double xmin_clip = 0;
  double ymin_clip = 0;
  double xmax_clip = 0;
  double ymax_clip = 0;
  double mscale = 0;
  bool line = false;

  // A copy of the qualifiers without the points, key text and big-file name.
  DatasetRecord qualifiers_only() const;
  // Replaces the points by `count` zeroed ones; false, with no points, when memory ran out.
  bool resize_points(long count);
  void release_points();
};

// One axis: 1 x (bottom), 2 y (left), 3 x2 (top), 4 y2 (right).
struct AxisRecord {
  int type = 0;
  double base = 0;
  double length = 0;
  double shift = 0;
  int label_font = 0;
  double label_hei = 0;
  double label_dist = 0;
  bool log = false;
  bool log_all_digits = false;
  bool log_two_five = false;
  double min = 0;
  double max = 0;
  bool min_given = false;
  bool max_given = false;
  bool nofirst = false;
  bool nolast = false;
  int nticks = 0;
  int nsubticks = 0;
  int dpoints = 0;
  double dticks = 0;
  double dsubticks = 0;
  double ticks_length = 0;
  double ticks_lwidth = -1;
  ShortText ticks_lstyle;
  double subticks_length = 0;
  double subticks_lwidth = -1;
  ShortText subticks_lstyle;
  ShortText labels_lstyle;
  bool off = false;
  bool labels_off = false;
  bool side_off = false;
  bool ticks_off = false;
  bool subticks_off = false;
  double side_lwidth = -1;
  double labels_lwidth = -1;
  ShortText side_lstyle;
  int title_font = 0;
  std::uint32_t ticks_color = 0;
  std::uint32_t side_color = 0;
  std::uint32_t subticks_color = 0;
  std::uint32_t labels_color = 0;
  double title_dist = 0;
  double title_hei = 0;
  bool title_rot = false;
  bool title_off = false;
  std::uint32_t title_color = 0;
  bool has_title = false;
  std::string title;
  std::vector<std::string> names;  // at most kMaxPlaces
  std::vector<double> places;      // at most kMaxPlaces
  // Whether each label has a text (places without a text draw no label).
  std::vector<bool> name_set;
  // The grid lines of this axis are those of its twin (x for x2, y for y2), which draws them:
  // drawn twice from opposite ends, a dashed line's dashes would fill each other's gaps.
  bool grid_by_twin = false;

  // The reset state of axis `number` with every line coloured `color`.
  static AxisRecord reset(int number, std::uint32_t color);
  int nplaces() const { return static_cast<int>(places.size()); }
  int nnames() const { return static_cast<int>(names.size()); }
};

// FILL kinds.
enum class FillKind { Invalid = 0, Below = 1, Above = 2, Between = 3, Polygon = 4 };

struct FillRecord {
  int ds_a = 0;
  int ds_b = 0;
  FillKind kind = FillKind::Invalid;
  std::uint32_t color = 0;
  // The box is open until a bound is given: no finite default can cut data beyond it.
  double xmin = -HUGE_VAL;
  double ymin = -HUGE_VAL;
  double xmax = HUGE_VAL;
  double ymax = HUGE_VAL;
};

struct BarGroup {
  int count = 0;
  std::array<int, kMaxBarsPerGroup> from{};
  std::array<int, kMaxBarsPerGroup> ds{};
  double width = 0;
  double dist = 0;
  std::array<double, kMaxBarsPerGroup> lwidth{};
  std::array<ShortText, kMaxBarsPerGroup> lstyle{};
  std::array<std::uint32_t, kMaxBarsPerGroup> fill{};
  std::array<std::uint32_t, kMaxBarsPerGroup> color{};
};

// One row of a key.
struct KeyEntry {
  ShortText lstyle;
  std::uint32_t color = 0;
  std::uint32_t fill = 0;
  int marker = 0;
  double msize = 0;
  double lwidth = 0;
  std::string text;
};

// The settings of a key: where it goes, its text height and its frame.
struct KeySettings {
  std::string pos;  // at most kKeyPosLength characters
  double hei = 0;
  double offset_x = 0;
  double offset_y = 0;
  bool nobox = false;
};

// The page window of the last graph drawn: its axes' box and range.
struct PageWindow {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

}  // namespace kvel::graph
