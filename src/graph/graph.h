// The graph module: `begin graph ... end graph` and `begin key ... end key` blocks. A graph
// block's lines are read and interpreted when the block runs (each line with its own small
// keyword grammar); the graph is drawn at the block's end in a fixed order: fills, bars,
// lines, error bars, markers, axes, key. Everything one graph builds is released after it;
// only the page window of the last graph stays, for XG and YG.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph/data_file.h"
#include "graph/graph_ports.h"
#include "graph/graph_records.h"
#include "base/tokenizer.h"
#include "lang/block_lines.h"

namespace kvel {
class AbortControl;
class Expressions;
class GraphicsState;
class Markers;
class Memory;
class Messages;
class Variables;
namespace platform {
class FileSystem;
}
}  // namespace kvel

namespace kvel::graph {

struct CurvePoints;

// The services a graph draws with.
struct GraphServices {
  Memory& memory;  // the point arrays' blocks
  Messages& messages;
  GraphicsState& graphics;
  Expressions& expressions;
  Variables& variables;
  Tokenizer& tokenizer;
  platform::FileSystem& files;
  AbortControl& abort;
  Markers& markers;
  GraphText& text;
  GraphShapes& shapes;
  const int& trace_flag;  // echo the lines read
};

// Where a block's lines come from: each call gives the next line's words (and its text) and
// true, or false when the block has ended.
class BlockLineSource {
 public:
  virtual ~BlockLineSource() = default;
  virtual bool next_line(const TokenTable*& words, std::string_view& text) = 0;
};

// The lines of a block in the compiled program, read through the block-line reader: the
// position starts at the BEGIN record and is left at the block's end line.
class ProgramBlockLines : public BlockLineSource {
 public:
  ProgramBlockLines(BlockLineReader& reader, BlockPosition& position)
      : m_reader(reader), m_position(position) {
    m_reader.clear_tokens();
  }
  bool next_line(const TokenTable*& words, std::string_view& text) override;

 private:
  BlockLineReader& m_reader;
  BlockPosition& m_position;
  TokenTable m_tokens;
  bool m_started = false;
  bool m_ended = false;
};

class Graph {
 public:
  explicit Graph(const GraphServices& services);
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  ~Graph();

  // Reads a graph block's lines and draws the graph at its end.
  void begin_graph(BlockLineSource& lines);
  // Reads a key block's lines and draws the key at its end.
  void begin_key(BlockLineSource& lines);

  // Page coordinates of graph values under the page window of the last graph drawn.
  double graph_xg(double x) const;
  double graph_yg(double y) const;
  const PageWindow& page_window() const { return m_window; }

  // The words of graph lines that the graph's tables hold, each with the name of its table:
  // the first words, the axis kinds, the axis qualifiers, the dataset qualifiers and the words
  // of a key block (for the reference, which must name them all).
  struct TableWord {
    std::string_view table;
    std::string_view word;
  };
  static std::vector<TableWord> table_words();

 private:
  struct State;
  struct Words;
  using LineHandler = void (Graph::*)(Words& w, std::string_view text);
  struct FirstWord {
    std::string_view word;
    LineHandler run;
  };
  static constexpr int kFirstWords = 14;
  static const std::array<FirstWord, kFirstWords> kFirstWordTable;
  static const std::array<std::string_view, 5> kAxisKinds;
  static void axis_table_words(std::vector<TableWord>& words);
  static void dataset_table_words(std::vector<TableWord>& words);
  static void key_table_words(std::vector<TableWord>& words);

  // Arguments.
  double evaluate(std::string_view word);
  std::uint32_t color_of(std::string_view word);
  int font_of(std::string_view word);
  int marker_of(std::string_view word);
  bool set_short(ShortText& field, std::string_view text);
  bool set_key_pos(std::string& pos, std::string_view word);

  // The block.
  void reset_state();
  void geometry();
  void graph_line(const TokenTable& words, std::string_view text);
  void draw_graph();
  void release_data();
  void release_all();
  void ignore_line(Words& w, std::string_view text);
  void hscale_line(Words& w, std::string_view text);
  void vscale_line(Words& w, std::string_view text);
  void nobox_line(Words& w, std::string_view text);
  void fullsize_line(Words& w, std::string_view text);
  void size_line(Words& w, std::string_view text);
  void title_line(Words& w, std::string_view text);
  void title_qualifiers(Words& w, AxisRecord& a, bool rotation, const char* message);

  // Datasets.
  DatasetRecord* dataset(int n);
  DatasetRecord* new_dataset(int n);
  int free_dataset_number(int k) const;
  void drop_missing(DatasetRecord& d);
  void widen_extent(double x, double y);
  void data_line(Words& w, std::string_view text);
  void let_line(Words& w, std::string_view text);
  void run_let(const std::string& line);
  void scan_bigfiles();
  void dataset_line(Words& w, std::string_view text);
  void dataset_qualifiers(Words& w, DatasetRecord& d, bool report);

  // Axes.
  int axis_number(std::string_view word);
  void axis_line(Words& w, std::string_view first);
  void axis_pass(Words& w, int pass, int number, const char* message);
  void names_places_title_line(Words& w, std::string_view first);
  double linear_step(AxisRecord& a);
  void log_range(AxisRecord& a);
  bool axis_places(AxisRecord& a, double step);
  void axis_labels(AxisRecord& a, double step, double height);
  void draw_axis(AxisRecord& a);
  std::vector<bool> thin_labels(const AxisRecord& a, const std::vector<Box>& boxes, double h);

  // Drawing.
  void fill_line(Words& w, std::string_view text);
  void bar_line(Words& w, std::string_view text);
  void settle_range();
  double map_x(double x) const;
  double map_y(double y) const;
  bool inside_window(double x, double y) const;
  void use_window(const DatasetRecord& d);
  void restore_window();
  bool clip_segment(double& x1, double& y1, double& x2, double& y2) const;
  void segment(double x1, double y1, double x2, double y2);
  void reset_last();
  void begin_axes_clip();
  void end_axes_clip();
  bool poll_abort(long count);
  // What reading a data file asks every few milliseconds: the abort test.
  StopReading stop_reading();
  const CurvePoints* smoothed(DatasetRecord& d, CurvePoints& curve);
  void draw_fills();
  void draw_bars();
  void draw_lines();
  void draw_error_bars();
  void draw_herror_bars();
  bool error_bars(DatasetRecord& d, bool horizontal);
  void draw_markers();

  // Key.
  void key_line(Words& w, std::string_view text);
  void graph_key();
  // `text_height`: the height of the drawing the key is in (what a key without its own
  // height is set at); `fit`: the axes a graph's key stays within.
  void draw_key(std::vector<KeyEntry>& entries, const KeySettings& settings, double text_height,
                const PageWindow* fit);

  GraphServices m_services;
  std::unique_ptr<State> m_state;
  PageWindow m_window;
  bool m_window_log_x = false;
  TokenTable m_let_words;
  ScratchValues m_scratch;
  std::array<double, 4> m_saved_range{};  // the graph's range while a dataset window is used
  Point m_last{};                        // the end of the last segment drawn
  bool m_error_bars_stopped = false;
};

}  // namespace kvel::graph
