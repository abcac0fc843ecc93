// Datasets: DATA lines, LET lines, Dn qualifier lines, and the dataset table's operations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "expr/expressions.h"
#include "expr/variables.h"
#include "graph/graph.h"
#include "graph/graph_state.h"
#include "graph/graph_texts.h"
#include "graphics/graphics_state.h"
#include "base/record.h"
#include "base/messages.h"

namespace kvel::graph {
namespace {

// Turns DATA lines, LET lines and Dn qualifier lines into records of the dataset table held in the
// graph's State. A DATA line reads its file and fills its datasets at once, while a LET line is
// only stored by let_line and evaluated later by run_let. Slot 0 of the table is the template:
// new_dataset copies its qualifiers when a numbered slot is first created, so a D0 line can reach
// datasets made after it. Points that are not missing, whether from DATA, a BIGFILE scan or a LET,
// go through widen_extent into one shared extent.
constexpr double kLetDefaultDivisions = 100;  // STEP is (TO - FROM) / 100 when not given
constexpr double kLetLogSteps = 60;           // LOG x axis: number of steps when out of range
constexpr double kLetLogMinSteps = 9;
constexpr double kLetLogMaxSteps = 300;
constexpr double kLetBeyondMemory = 1e15;     // points: more than any machine's memory holds

// One dataset of a DATA line and the columns it takes.
struct DataMap {
  // Columns count from 1. With rows set, xcol and ycol are not used: every value of the file
  // becomes a y, and x is its position 1, 2, 3 and so on.
  int dataset = 0;
  int xcol = 1;
  int ycol = 2;
  bool rows = false;
};

// The column number of a column part such as C3 (its first character skipped); 0 when none.
int column_of(std::string_view part) {
  // A part without digits gives 0 as well, because strtol returns 0 when it can convert nothing;
  // callers therefore test for 0 alone.
  if (part.size() < 2) return 0;
  std::string digits(part.substr(1));
  long n = std::strtol(digits.c_str(), nullptr, 10);
  return n < 0 || n > kMaxFields ? 0 : static_cast<int>(n);
}

}  // namespace

DatasetRecord* Graph::dataset(int n) {
  // Number 0 is accepted here and means the template. The result is also null for a slot that was
  // never created, and the table keeps ownership of the record.
  if (n < 0 || n > kMaxDataset) return nullptr;
  return m_state->datasets[static_cast<std::size_t>(n)].get();
}

// new_dataset: a copy of the template's qualifiers; max_dataset raised.
DatasetRecord* Graph::new_dataset(int n) {
  // Number 0 is refused, so the template is never created through this path. A record that already
  // exists comes back untouched, with its points and qualifiers; the template is copied only on
  // creation.
  if (n < 1 || n > kMaxDataset) return nullptr;
  State& s = *m_state;
  auto& slot = s.datasets[static_cast<std::size_t>(n)];
  if (!slot) {
    const DatasetRecord* t = s.datasets[0].get();
    slot = std::make_unique<DatasetRecord>(t ? t->qualifiers_only()
                                             : DatasetRecord(m_services.memory));
  }
  // free_dataset_number and scan_bigfiles look no further than max_dataset, so a dataset above it
  // would go unnoticed by them.
  if (n > s.max_dataset) s.max_dataset = n;
  return slot.get();
}

// free_dataset_number: the k-th number without a dataset or with an empty one.
int Graph::free_dataset_number(int k) const {
  const State& s = *m_state;
  int free = 0;
  for (int n = 1; n <= s.max_dataset; ++n) {
    const DatasetRecord* d = s.datasets[static_cast<std::size_t>(n)].get();
    if (!d || d->np == 0) {
      if (++free == k) return n;
    }
  }
  // Fewer than k free numbers were found up to max_dataset, so the count goes on beyond it. With
  // max_dataset 3 and only D2 free, k = 1 returns 2 above, and k = 2 gives 2 + 3 - 1 = 4. The
  // result can exceed kMaxDataset, which the caller has to check.
  return k + s.max_dataset - free;
}

// drop_missing: the points that are not missing, in order.
void Graph::drop_missing(DatasetRecord& d) {
  // Works in place: kept never runs ahead of i, so no point is overwritten before it is read. Only
  // np shrinks; the arrays keep their length.
  int kept = 0;
  for (int i = 0; i < d.np; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (d.miss[k]) continue;
    const auto to = static_cast<std::size_t>(kept++);
    d.xv[to] = d.xv[k];
    d.yv[to] = d.yv[k];
    d.miss[to] = 0;
  }
  d.np = kept;
}

// widen_extent: the first point read sets the extent, so no starting value enters it.
void Graph::widen_extent(double x, double y) {
  State& s = *m_state;
  if (!s.has_extent) {
    s.has_extent = true;
    s.ext_xmin = s.ext_xmax = x;
    s.ext_ymin = s.ext_ymax = y;
    return;
  }
  s.ext_xmin = std::min(s.ext_xmin, x);
  s.ext_xmax = std::max(s.ext_xmax, x);
  s.ext_ymin = std::min(s.ext_ymin, y);
  s.ext_ymax = std::max(s.ext_ymax, y);
}

// data_line: the file name, the dataset list in column, list or default form, the file read
// at once, each mapped dataset given its points.
void Graph::data_line(Words& w, std::string_view) {
  Messages& messages = m_services.messages;
  std::string name(Words::unquote(w.take()));
  // A name with a $ is replaced only when it is a known string variable; otherwise it is used as a
  // file name just as written.
  if (name.find('$') != std::string::npos) {
    VariableRef ref = m_services.variables.find_variable(name);
    if (ref.found() && ref.type == kTypeString) m_services.variables.get_string(ref.index, name);
  }
  // The form is settled for the whole line before any word is read: a single = in any word after
  // the file name makes it column form, and a plain D2 among such words is then reported.
  bool column_form = false;
  for (int i = 3; i <= w.count(); ++i)
    if (w.at(i).find('=') != std::string_view::npos) column_form = true;

  std::vector<DataMap> map;
  int expected = 0;
  bool any_rows = false;
  bool listed = false;
  for (; w.more(); ++w.index) {
    std::string_view word = w.current();
    std::string shown(word);
    if (!word.starts_with('D')) {
      messages.emit_message(column_form ? texts::kColumnWord : texts::kListWord, shown.c_str());
      continue;
    }
    // Set before the word is checked, so a line whose dataset words are all rejected loads nothing
    // instead of falling back to the default form.
    listed = true;
    DataMap m;
    if (column_form) {
      std::size_t eq = word.find('=');
      int n = eq == std::string_view::npos ? -1 : number_after_letter(word.substr(0, eq));
      if (n <= 0) {
        messages.emit_message(texts::kColumnDataset, shown.c_str());
        continue;
      }
      std::string_view parts = eq == std::string_view::npos ? "" : word.substr(eq + 1);
      std::size_t comma = parts.find(',');
      // D2=C1,C3 gives dataset 2, x column 1 and y column 3, and raises expected to 3. Without a
      // comma the y part is empty, column_of returns 0 and the whole line is given up, not just
      // this word.
      std::string_view xpart = parts.substr(0, comma);
      std::string_view ypart = comma == std::string_view::npos ? "" : parts.substr(comma + 1);
      m.dataset = n;
      if (ypart.starts_with('*')) {
        m.rows = any_rows = true;
      } else {
        m.xcol = column_of(xpart);
        m.ycol = column_of(ypart);
        if (m.xcol == 0 || m.ycol == 0) {
          messages.emit_message(texts::kColumnWord, shown.c_str());
          return;
        }
        expected = std::max({expected, m.xcol, m.ycol});
      }
    } else {
      m.dataset = number_after_letter(word);
      m.xcol = 1;
      // The column follows from the number of datasets accepted so far: in D4 D7, D4 takes column
      // 2 and D7 column 3, both with x from column 1.
      m.ycol = static_cast<int>(map.size()) + 2;
    }
    if (m.dataset < 1 || m.dataset > kMaxDataset) {
      messages.emit_message(texts::kDatasetRange, kMaxDataset, shown.c_str());
      continue;
    }
    if (static_cast<int>(map.size()) >= kMaxDataMap) {
      messages.emit_message(texts::kTableFull, texts::kDataDatasets, kMaxDataMap);
      break;
    }
    map.push_back(m);
  }
  // List form needs the shared x column plus one for each dataset, so two datasets expect 3
  // columns.
  if (!column_form && listed) expected = static_cast<int>(map.size()) + 1;

  DataFileResult file = read_data_file(m_services.files, messages, name, any_rows, m_scratch,
                                       stop_reading());
  if (!file.opened) return;
  if (!listed) {
    // Every column after the first, into the lowest free dataset numbers; a column beyond the
    // last free number is reported with its number.
    const int m = std::max(file.first_multi_fields - 1, 0);
    for (int k = 1; k <= m; ++k) {
      // Nothing is created until the loop further down, so the table does not change here; asking
      // for the k-th free number, not the first one each time, is what keeps the numbers distinct.
      int n = free_dataset_number(k);
      if (n > kMaxDataset) {
        messages.emit_message(texts::kColumnBeyond, k + 1, name.c_str(), kMaxDataset);
        break;
      }
      map.push_back(DataMap{n, 1, k + 1, false});
    }
  }
  // Only a message: loading goes on, and datasets that need an absent column get missing points.
  if (expected > 0 && expected > file.columns)
    messages.emit_message(texts::kExpectColumns, expected, name.c_str(), file.last_line_fields);

  const long values = m_scratch.size();
  const int columns = file.columns;
  // The values lie row after row in one flat buffer, and the division drops an incomplete last
  // row.
  const long rows = columns > 0 ? values / columns : 0;
  for (const DataMap& m : map) {
    DatasetRecord* d = new_dataset(m.dataset);
    if (!d) {
      messages.emit_message("%s", texts::kDatasetMemory);
      continue;
    }
    // The * form ignores the row structure: 4 rows of 3 columns give 12 points there, but 4 points
    // in a dataset that names columns.
    const long count = m.rows ? values : rows;
    if (!d->resize_points(count)) {
      messages.emit_message(texts::kTooManyPoints, name.c_str());
      continue;
    }
    if (m.rows) {
      for (long i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        d->xv[k] = static_cast<double>(i + 1);
        d->yv[k] = m_scratch.values[k];
        d->miss[k] = m_scratch.missing[k];
      }
    } else {
      for (long r = 0; r < rows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        // Turns a row from 0 and a column from 1 into a flat index: with 3 columns, row 2 and
        // column 1 give 2 * 3 + 1 - 1 = 6.
        const long ix = r * columns + m.xcol - 1;
        const long iy = r * columns + m.ycol - 1;
        // A column beyond the file's columns gives missing points.
        if (m.xcol > columns || m.ycol > columns || ix >= values || iy >= values) {
          d->miss[k] = 1;
          continue;
        }
        d->xv[k] = m_scratch.values[static_cast<std::size_t>(ix)];
        d->yv[k] = m_scratch.values[static_cast<std::size_t>(iy)];
        // One missing coordinate makes the whole point missing.
        d->miss[k] = m_scratch.missing[static_cast<std::size_t>(ix)] |
                     m_scratch.missing[static_cast<std::size_t>(iy)];
      }
    }
    d->np = static_cast<int>(count);
    for (int i = 0; i < d->np; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (!d->miss[k]) widen_extent(d->xv[k], d->yv[k]);
    }
  }
  // Released only after the loop, since every mapped dataset copies from the same buffer.
  m_scratch.release();
}

// scan_bigfiles: a first pass over every BIGFILE dataset's file, streamed so that memory stays
// flat: its points take part in the graph's range like those of DATA, and a file that does not
// open or holds bytes that are not text is reported here once and not drawn.
void Graph::scan_bigfiles() {
  State& s = *m_state;
  for (int n = 1; n <= s.max_dataset; ++n) {
    DatasetRecord* d = dataset(n);
    if (!d || d->bigfile.empty()) continue;
    BigfileStream stream(m_services.files, m_services.messages, stop_reading());
    if (!stream.open(d->bigfile)) {
      // An empty name marks the dataset as having no BIGFILE, so a later scan passes over it.
      d->bigfile.clear();
      continue;
    }
    double x = 0, y = 0;
    bool missing = false;
    for (long count = 1; stream.next(x, y, missing); ++count) {
      // An abort ends the whole scan, leaving the datasets after this one unread.
      if (poll_abort(count)) return;
      if (!missing) widen_extent(x, y);
    }
    if (stream.binary()) {
      std::string shown = stream.name();
      m_services.messages.emit_message(texts::kNotText, shown.c_str());
      d->bigfile.clear();
    }
  }
}

// let_line: kept, and run when the graph is drawn.
void Graph::let_line(Words&, std::string_view text) {
  State& s = *m_state;
  if (static_cast<int>(s.let_lines.size()) >= kTableEntries) {
    m_services.messages.emit_message(texts::kTableFull, "LET", kTableEntries);
    return;
  }
  s.let_lines.emplace_back(text);
}

// run_let: LET Dn = expression [FROM a TO b [STEP c]], the expression evaluated for each x
// of the range or for each point of the first dataset it names.
void Graph::run_let(const std::string& line) {
  Messages& messages = m_services.messages;
  Variables& variables = m_services.variables;
  m_services.tokenizer.use_command_separators();
  m_services.tokenizer.tokenize(line, m_let_words);
  Words w{m_let_words, 1};
  const int n = number_after_letter(w.at(2));
  if (w.at(3) != "=") {
    messages.emit_message(texts::kLetLine, line.c_str());
    std::string shown(w.at(3));
    messages.emit_message(texts::kLetEquals, shown.c_str(), 3);
    return;
  }
  if (n < 1 || n > kMaxDataset) {
    std::string shown(w.at(2));
    messages.emit_message(texts::kDatasetRange, kMaxDataset, shown.c_str());
    return;
  }
  // Words count from 1: in LET D2 = expr FROM 0 TO 10, the target is word 2, the equals sign word
  // 3 and the expression word 4, so the search for FROM can begin there.
  const std::string expression(w.at(4));
  bool from = false;
  double a = 0, b = 0, c = 0;
  for (int i = 4; i <= w.count(); ++i) {
    if (w.at(i) != "FROM") continue;
    from = true;
    a = evaluate(w.at(i + 1));
    if (w.at(i + 2) != "TO") {
      std::string shown(w.at(i + 2));
      messages.emit_message(texts::kLetWanted, shown.c_str(), "TO");
      return;
    }
    b = evaluate(w.at(i + 3));
    // FROM 0 TO 10 without STEP gives c = 0.1.
    c = w.at(i + 4) == "STEP" ? evaluate(w.at(i + 5)) : (b - a) / kLetDefaultDivisions;
    break;
  }

  // The expression, with names that are not yet variables made locals of its own frame.
  variables.begin_local_names();
  std::array<std::uint32_t, kCommandRecordWords> words{};
  RecordBuffer code{words};
  int type = kTypeNumber;
  m_services.expressions.compiler.polish(expression, code, type);
  variables.end_local_names();
  // With FROM the list stays empty even if the expression names datasets; further down, an empty
  // list is what selects the range branch.
  std::vector<DatasetLocal> named = from ? std::vector<DatasetLocal>{}
                                         : variables.find_dataset_locals();
  // Each return from here on calls this first, so the names made for this expression are cleared
  // even when an error ends the line.
  auto finish = [&] { variables.clear_local_names(); };
  if (!from && named.empty()) {
    messages.emit_message("%s", texts::kLetExpect1);
    messages.emit_message("%s", texts::kLetExpect2);
    messages.emit_message(texts::kLetExpect3, line.c_str());
    finish();
    return;
  }
  if (code.length == 0) {
    finish();
    return;
  }

  const bool log_x = m_state->axes[1].log;
  long N = 0;
  double f = 1;
  const DatasetRecord* first = nullptr;
  if (!named.empty()) {
    // Every named dataset must hold points. This is checked before the target is created or
    // changed, so a failed LET leaves the table alone.
    for (const DatasetLocal& local : named) {
      const DatasetRecord* d = dataset(local.dataset);
      if (!d || d->np == 0) {
        messages.emit_message(texts::kLetNoDataset, local.dataset);
        finish();
        return;
      }
    }
    // The dataset named first supplies the x values and the number of points; the others are
    // matched to it by position, not by x.
    first = dataset(named.front().dataset);
    N = first->np;
  } else {
    // The test on c also turns away a reversed range without STEP: FROM 10 TO 0 gives c = -0.1.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || c <= 0) {
      messages.emit_message(texts::kLetStep, line.c_str());
      finish();
      return;
    }
    if (log_x) {
      // On a log axis c is a number of steps, not a distance, and x is multiplied by f each time.
      // FROM 1 TO 1000 STEP 60 gives f = 3 / 20 + 1 = 1.15 and N = 120, which is a cap on the
      // points and not their exact count.
      if (c < kLetLogMinSteps || c > kLetLogMaxSteps) {
        c = kLetLogSteps;
        messages.emit_message("%s", texts::kLetLogStep);
      }
      N = static_cast<long>(2 * c);
      f = (std::log10(b) - std::log10(a)) / (c / 3) + 1;
    } else {
      // A count beyond any memory is held at a figure no allocation can meet.
      double count = (b - a) / c + 1;
      // FROM 0 TO 10 STEP 0.5 gives 20 + 1 = 21 points. The upper limit also keeps the conversion
      // to long within range, and a negative count from a reversed range becomes 0.
      N = count > kLetBeyondMemory ? static_cast<long>(kLetBeyondMemory)
                                   : static_cast<long>(std::max(count, 0.0));
    }
  }

  DatasetRecord* target = new_dataset(n);
  if (!target) {
    messages.emit_message("%s", texts::kDatasetMemory);
    finish();
    return;
  }
  if (target->np > 0) messages.emit_message(texts::kLetOverwrite, n);
  // Results are built in a separate record because the target may itself be named in the
  // expression: LET D1 = D1*2 must read the old points until the last one is computed.
  DatasetRecord made(m_services.memory);
  if (!made.resize_points(N)) {
    messages.emit_message(texts::kTooManyPoints, line.c_str());
    finish();
    return;
  }
  int count = 0;

  if (!variables.push_local_frame()) {
    finish();
    return;
  }
  // Looked up after the frame is pushed, so that the reference belongs to the frame the program
  // runs in.
  const VariableRef xvar = variables.find_variable("X");
  const std::span<const std::uint32_t> program(words.data(), static_cast<std::size_t>(code.length));
  auto value_at = [&](double x, bool& missing) {
    if (xvar.found() && xvar.type == kTypeNumber)
      variables.set_number(xvar.index, ExprValue::from_number(x));
    int position = 0, result_type = kTypeNumber;
    ExprValue value;
    std::string text;
    m_services.expressions.evaluator.eval(program, position, value, text, result_type);
    // A string result counts as 0. A result that is not finite marks the point missing, and the
    // flag is never cleared here, so a gap the caller has already found stays.
    double y = result_type == kTypeString ? 0 : value.number();
    if (!std::isfinite(y)) missing = true;
    return y;
  };
  auto append = [&](double x, double y, bool missing) {
    // There is no bounds check: made holds N entries, and both loops test count < N before they
    // get here.
    const auto k = static_cast<std::size_t>(count++);
    made.xv[k] = x;
    made.yv[k] = y;
    made.miss[k] = missing ? 1 : 0;
    if (!missing) widen_extent(x, y);
  };

  if (first) {
    for (int i = 0; i < first->np && count < N; ++i) {
      // An abort keeps the points computed so far; they are still moved into the target below.
      if (poll_abort(i + 1)) break;
      const auto k = static_cast<std::size_t>(i);
      bool missing = false;
      for (const DatasetLocal& local : named) {
        const DatasetRecord* d = dataset(local.dataset);
        // The length test must come first, since a later dataset can be shorter than the first.
        // With 5 and 3 points, the last two are missing and the short arrays are not read past
        // their end.
        bool have = i < d->np && !d->miss[k];
        if (!have) missing = true;
        variables.set_number(local.index, ExprValue::from_number(have ? d->yv[k] : 0.0));
      }
      double x = first->xv[k];
      double y = value_at(x, missing);
      // A point missing in the first dataset is left out entirely, while one missing only in
      // another dataset is kept and flagged, so count can end below N.
      if (!first->miss[k]) append(x, y, missing);
    }
  } else {
    double x = a;
    while (x <= b && count < N) {
      if (poll_abort(count + 1)) break;  // a long LET stops at the abort key
      bool missing = false;
      double y = value_at(x, missing);
      append(x, y, missing);
      if (x == b) break;
      double next = log_x ? x * f : x + c;
      // The last step is cut back to land on b, and the test for x == b then ends the loop after
      // that point.
      if (next > b) next = b;
      // Written as a negation so that it also stops on a NaN, as well as on a step too small to
      // change x, which would otherwise repeat the same point until N is reached.
      if (!(next > x)) break;
      x = next;
    }
  }
  variables.pop_local_frame();
  finish();

  // Only the points and their count are replaced, so the target keeps its qualifiers. The arrays
  // can be longer than np.
  target->xv = std::move(made.xv);
  target->yv = std::move(made.yv);
  target->miss = std::move(made.miss);
  target->np = count;
}

namespace {

// What a Dn qualifier does with its argument.
enum class Q { Flag, Number, Text, TextPair, Color, Marker, Mdata, Key, Bigfile, Smooth };

// An entry sets only the member pointers its kind uses. dataset_qualifiers dereferences them
// without a test, so a kind paired with the wrong pointer would go through a null one. Kinds such
// as Key and Marker need none, because their case names the field directly.
struct DatasetQualifier {
  std::string_view word;
  Q kind;
  bool DatasetRecord::*flag = nullptr;
  double DatasetRecord::*number = nullptr;
  ShortText DatasetRecord::*text = nullptr;
  ShortText DatasetRecord::*text2 = nullptr;
  std::uint32_t DatasetRecord::*color = nullptr;
  int mode = 0;
};

using D = DatasetRecord;
// Both the parser and dataset_table_words walk this table, so a new word of an existing kind needs
// only an entry here. Words match whole, which is why KEY and KEYFILL can stand side by side in
// any order.
const DatasetQualifier kDatasetQualifiers[] = {
    {"LINE", Q::Flag, &D::line},
    {"LSTYLE", Q::Text, nullptr, nullptr, &D::lstyle},
    {"LWIDTH", Q::Number, nullptr, &D::lwidth},
    {"MARKER", Q::Marker},
    {"MDATA", Q::Mdata},
    {"COLOR", Q::Color, nullptr, nullptr, nullptr, nullptr, &D::color},
    {"KEYFILL", Q::Color, nullptr, nullptr, nullptr, nullptr, &D::keyfill},
    {"MSIZE", Q::Number, nullptr, &D::msize},
    {"MSCALE", Q::Number, nullptr, &D::mscale},
    {"KEY", Q::Key},
    {"NOMISS", Q::Flag, &D::nomiss},
    {"NOMISSING", Q::Flag, &D::nomiss},
    {"BIGFILE", Q::Bigfile},
    {"SMOOTH", Q::Smooth, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"SMOOTHM", Q::Smooth, nullptr, nullptr, nullptr, nullptr, nullptr, 1},
    {"XMIN", Q::Number, nullptr, &D::xmin_clip},
    {"XMAX", Q::Number, nullptr, &D::xmax_clip},
    {"YMIN", Q::Number, nullptr, &D::ymin_clip},
    {"YMAX", Q::Number, nullptr, &D::ymax_clip},
    {"HERR", Q::TextPair, nullptr, nullptr, &D::herrleft, &D::herrright},
    {"HERRLEFT", Q::Text, nullptr, nullptr, &D::herrleft},
    {"HERRRIGHT", Q::Text, nullptr, nullptr, &D::herrright},
    {"HERRWIDTH", Q::Number, nullptr, &D::herrwidth},
    {"ERR", Q::TextPair, nullptr, nullptr, &D::errup, &D::errdown},
    {"ERRUP", Q::Text, nullptr, nullptr, &D::errup},
    {"ERRDOWN", Q::Text, nullptr, nullptr, &D::errdown},
    {"ERRWIDTH", Q::Number, nullptr, &D::errwidth},
};

}  // namespace

// dataset_line: Dn qualifiers for dataset n, or with D0 for the template and every dataset.
void Graph::dataset_line(Words& w, std::string_view) {
  std::string_view first = w.at(1);
  const int n = number_after_letter(first);
  if (n < 0 || n > kMaxDataset) {
    std::string shown(first);
    if (n < 0)
      m_services.messages.emit_message(texts::kUnknownFirstWord, shown.c_str(), 1);
    else
      m_services.messages.emit_message(texts::kDatasetRange, kMaxDataset, shown.c_str());
    return;
  }
  // The words are read afresh from word 2 for each record, because reading uses them up. Only the
  // first pass reports, so a bad word on a D0 line gives one message and not one for each dataset.
  bool report = true;
  auto apply = [&](DatasetRecord& d) {
    Words words{w.table, 2};
    dataset_qualifiers(words, d, report);
    report = false;
  };
  if (n == 0) {
    // The loop starts at slot 0, so the template changes along with the existing datasets. Empty
    // slots are passed over and not created.
    for (auto& d : m_state->datasets)
      if (d) apply(*d);
  } else if (DatasetRecord* d = new_dataset(n)) {
    apply(*d);
  }
}

void Graph::dataset_qualifiers(Words& w, DatasetRecord& d, bool report) {
  while (w.more()) {
    std::string_view word = w.take();
    const DatasetQualifier* q = nullptr;
    for (const DatasetQualifier& entry : kDatasetQualifiers)
      if (entry.word == word) q = &entry;
    if (!q) {
      if (report) {
        std::string shown(word);
        m_services.messages.emit_message(texts::kDnQualifier, shown.c_str());
      }
      continue;
    }
    switch (q->kind) {
      case Q::Flag: d.*(q->flag) = true; break;
      case Q::Number: d.*(q->number) = evaluate(w.take()); break;
      case Q::Text: set_short(d.*(q->text), w.take_text()); break;
      case Q::TextPair: {
        // The text is taken once and stored twice, since a second take_text would move on to the
        // next word: ERR sets errup and errdown alike.
        std::string_view text = w.take_text();
        set_short(d.*(q->text), text);
        set_short(d.*(q->text2), text);
        break;
      }
      case Q::Color: d.*(q->color) = color_of(w.take()); break;
      case Q::Marker: d.marker = marker_of(w.take()); break;
      case Q::Mdata: {
        int m = number_after_letter(w.take_text());
        // A number outside 0 to kMaxDataset is stored as 0 without a message.
        d.mdata = m >= 0 && m <= kMaxDataset ? m : 0;
        break;
      }
      case Q::Key: d.key = std::string(w.take_text()); break;
      case Q::Bigfile: d.bigfile = std::string(w.take_text()); break;
      case Q::Smooth:
        d.smooth = true;
        d.smooth_mode = q->mode;
        // Smoothing turns the line on as well, so SMOOTH works without a separate LINE.
        d.line = true;
        break;
    }
  }
}

void Graph::dataset_table_words(std::vector<TableWord>& words) {
  for (const DatasetQualifier& entry : kDatasetQualifiers)
    words.push_back({"dataset qualifier", entry.word});
}

}  // namespace kvel::graph
