// Data files of graphs: the splitting of a line into fields, the reading of a whole file into
// the scratch storage for DATA, and the streaming of a BIGFILE dataset point by point.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/graph_records.h"
#include "platform/stop_check.h"
#include "platform/text_reader.h"

namespace kvel {
class Memory;
class Messages;
namespace platform {
class FileSystem;
}
}  // namespace kvel

namespace kvel::graph {

// One field of a data line.
struct DataField {
  double value = 0;
  bool missing = false;
};

// The leading number of a field as the C library's strtod reads it (0 when it has none); the
// field is at most kBigfileLineLength characters (a longer one is read from its start).
double leading_number(std::string_view text);

// The fields of one line: separated by blanks, tabs, commas and `=`; a field that begins with
// a double quote, `!` or `;` ends the line. "*" and "-" are missing values; any other field
// is its leading number (0 when it has none); a number that is not finite (nan, inf) counts
// as missing. At most kMaxFields fields are kept. Nothing is allocated.
class DataLine {
 public:
  void split(std::string_view line);
  int count() const { return m_count; }
  const DataField& field(int i) const { return m_fields[static_cast<std::size_t>(i)]; }  // 0-based

 private:
  std::array<DataField, kMaxFields> m_fields{};
  int m_count = 0;
};

// The values of one data file in reading order, as many as memory allows.
struct ScratchValues {
  explicit ScratchValues(Memory& memory)
      : values(CountedAllocator<double>(memory)), missing(CountedAllocator<std::uint8_t>(memory)) {}
  CountedVector<double> values;
  CountedVector<std::uint8_t> missing;
  // Adds a value; false when memory ran out (nothing added).
  bool add(double value, bool is_missing);
  // Gives the blocks back.
  void release() {
    CountedVector<double>(values.get_allocator()).swap(values);
    CountedVector<std::uint8_t>(missing.get_allocator()).swap(missing);
  }
  long size() const { return static_cast<long>(values.size()); }
};

// What reading one data file gave.
struct DataFileResult {
  bool opened = false;
  int columns = 0;            // fields on the first line with fields
  int last_line_fields = 0;   // fields on the last line read that had any
  int first_multi_fields = 0; // fields on the first line with more than one field
};

// Asked while a data file is read, every TextReader::kPollBytes bytes (well under a
// millisecond of reading): true stops the reading (the abort key).
using StopReading = platform::StopCheck*;

// Reads the data file `name` for a DATA line into `scratch`, with the messages of the file's
// faults; `row_form` leaves the column count unchecked.
DataFileResult read_data_file(platform::FileSystem& files, Messages& messages,
                              const std::string& name, bool row_form, ScratchValues& scratch,
                              StopReading stop = nullptr);

// A BIGFILE dataset read point by point. Memory stays the same whatever the file's length.
class BigfileStream {
 public:
  BigfileStream(platform::FileSystem& files, Messages& messages, StopReading stop = nullptr)
      : m_files(files), m_messages(messages), m_stop(stop) {}
  BigfileStream(const BigfileStream&) = delete;
  BigfileStream& operator=(const BigfileStream&) = delete;
  ~BigfileStream() { close(); }

  // Opens the file that `file_and_columns` names ("name", or "name,a,b" with the x and y
  // columns; a y column beginning with `*` reads the fields in row form). False after a
  // message when it cannot be read.
  bool open(std::string_view file_and_columns);
  // The next point; false at the end of the file, and at a byte that is not text.
  bool next(double& x, double& y, bool& missing);
  // Whether the reading stopped at a byte that is not text.
  bool binary() const { return m_binary; }
  // The name of the file opened last.
  const std::string& name() const { return m_name; }
  void close();

 private:
  bool fill_line();

  platform::FileSystem& m_files;
  Messages& m_messages;
  StopReading m_stop;
  std::size_t m_since_poll = 0;  // bytes read since the last question to stop
  std::FILE* m_file = nullptr;
  int m_xcol = 1;
  int m_ycol = 2;
  bool m_rows = false;
  long long m_row = 0;      // lines with points so far (the x of column 0)
  long long m_counter = 0;  // values so far in row form
  int m_field = 0;          // next field of the current line in row form
  bool m_binary = false;
  std::string m_name;
  DataLine m_line;
  std::array<char, kBigfileLineLength + 1> m_buffer{};
};

}  // namespace kvel::graph
