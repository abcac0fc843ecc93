#include "graph/data_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graph/graph_texts.h"
#include "base/messages.h"
#include "platform/files.h"

namespace kvel::graph {
namespace {

bool is_field_separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '=' || c == '\r' || c == '\n';
}
bool ends_line(char c) { return c == '"' || c == '!' || c == ';'; }


}  // namespace

// The leading number of a field, as the standard text-to-double conversion reads it. A field
// that is one decimal number throughout is read by from_chars, several times faster: both
// round correctly, so they give the same value; any other field (a sign '+', hexadecimal,
// text after the number, a value out of range) goes to strtod.
double leading_number(std::string_view text) {
  char copy[kBigfileLineLength + 2];
  const std::size_t n = std::min(text.size(), sizeof copy - 1);
  double value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + n, value);
  if (error == std::errc() && stop == text.data() + n) return value;
  std::memcpy(copy, text.data(), n);
  copy[n] = '\0';
  return std::strtod(copy, nullptr);
}

namespace {

// A byte that no text file of numbers holds: a control character other than the blanks.
bool is_binary_byte(int c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') || c == 0x7f;
}

// Reads the next line of at most `size` - 1 characters into `buffer` (ended by a zero); a longer
// line comes as several. `binary` is set when the line holds a byte that is not text (it is
// read as a blank, so the line holds no zero). Gives the line's length: 0 at the end of the
// file or on a read error (`error` then holds the reason).
std::size_t read_line(std::FILE* file, char* buffer, int size, int& error, bool& binary) {
  errno = 0;
  int n = 0;
  int c = 0;
  while (n < size - 1 && (c = getc_unlocked(file)) != EOF) {
    if (is_binary_byte(c)) {
      binary = true;
      c = ' ';
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  if (n == 0) error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
  return static_cast<std::size_t>(n);
}

// Counts the bytes of a line read and asks `stop` once every kPollBytes of them: true when the
// reading is to stop.
bool stop_now(StopReading stop, std::size_t& since_poll, std::size_t length) {
  since_poll += length;
  if (since_poll < platform::TextReader::kPollBytes) return false;
  since_poll = 0;
  return stop && stop->stop_requested();
}

}  // namespace

void DataLine::split(std::string_view line) {
  m_count = 0;
  std::size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && is_field_separator(line[p])) ++p;
    if (p >= line.size() || ends_line(line[p])) return;
    std::size_t end = p;
    while (end < line.size() && !is_field_separator(line[end])) ++end;
    std::string_view text = line.substr(p, end - p);
    p = end;
    if (m_count >= kMaxFields) return;
    DataField& field = m_fields[static_cast<std::size_t>(m_count++)];
    field.missing = text == "*" || text == "-";
    field.value = field.missing ? 0 : leading_number(text);
    if (!std::isfinite(field.value)) {
      field.value = 0;
      field.missing = true;
    }
  }
}

bool ScratchValues::add(double value, bool is_missing) {
  try {
    values.push_back(value);
  } catch (const std::bad_alloc&) {
    return false;
  }
  try {
    missing.push_back(is_missing ? 1 : 0);
  } catch (const std::bad_alloc&) {
    values.pop_back();
    return false;
  }
  return true;
}

// read_data_file: every field of every line in order, the column count fixed by the first
// line with fields; lines starting with a double quote are skipped. A file holding bytes that
// are not text is reported once and not read.
DataFileResult read_data_file(platform::FileSystem& files, Messages& messages,
                              const std::string& name, bool row_form, ScratchValues& scratch,
                              StopReading stop) {
  DataFileResult result;
  scratch.release();
  int error = 0;
  platform::File file = files.open_read(name, error);
  if (!file.is_open()) {
    messages.emit_message(texts::kOpenData, name.c_str());
    messages.emit_message(texts::kReason, platform::error_text(error));
    return result;
  }
  result.opened = true;
  char buffer[kDataLineLength + 1];
  DataLine line;
  bool full = false, binary = false;
  std::size_t since_poll = 0;
  std::size_t length = 0;
  while (!full && (length = read_line(file.stream(), buffer, sizeof buffer, error, binary)) > 0) {
    if (binary || stop_now(stop, since_poll, length)) break;
    if (buffer[0] == '"') continue;
    line.split(std::string_view(buffer, length));
    if (line.count() == 0) continue;
    if (result.columns == 0) result.columns = line.count();
    if (result.first_multi_fields == 0 && line.count() > 1)
      result.first_multi_fields = line.count();
    if (line.count() != result.columns && !row_form)
      messages.emit_message(texts::kInconsistent, name.c_str(), line.count(), result.columns);
    result.last_line_fields = line.count();
    for (int i = 0; i < line.count(); ++i) {
      if (!scratch.add(line.field(i).value, line.field(i).missing)) {
        messages.emit_message(texts::kTooManyPoints, name.c_str());
        full = true;
        break;
      }
    }
  }
  if (binary) {
    messages.emit_message(texts::kNotText, name.c_str());
    scratch.release();
    result = DataFileResult{};
  } else if (error != 0) {
    // A directory or an unreadable device opens but cannot be read.
    messages.emit_message(texts::kOpenData, name.c_str());
    messages.emit_message(texts::kReason, platform::error_text(error));
    scratch.release();
    result = DataFileResult{};
  }
  files.close(file);
  return result;
}

// open: "name" alone reads columns 1 and 2; "name,a,b" columns a and b, or the row form
// when b begins with `*`. With one comma the whole text is the name.
bool BigfileStream::open(std::string_view file_and_columns) {
  close();
  std::string name(file_and_columns);
  m_xcol = 1;
  m_ycol = 2;
  m_rows = false;
  m_row = m_counter = 0;
  m_field = 0;
  m_binary = false;
  m_line = DataLine{};
  std::size_t first = file_and_columns.find(',');
  std::size_t second =
      first == std::string_view::npos ? first : file_and_columns.find(',', first + 1);
  if (second != std::string_view::npos) {
    name = std::string(file_and_columns.substr(0, first));
    std::string a(file_and_columns.substr(first + 1, second - first - 1));
    std::string_view b = file_and_columns.substr(second + 1);
    m_xcol = std::atoi(a.c_str());
    if (!b.empty() && b[0] == '*') {
      m_rows = true;
    } else {
      m_ycol = std::atoi(std::string(b).c_str());
      if (m_ycol <= 0 || m_xcol < 0 || m_xcol > kMaxFields || m_ycol > kMaxFields) {
        std::string shown(file_and_columns);
        m_messages.emit_message(texts::kBigfileColumns, shown.c_str());
        return false;
      }
    }
  }
  m_name = name;
  int error = 0;
  platform::File file = m_files.open_read(name, error);
  if (!file.is_open()) {
    m_messages.emit_message(texts::kOpenData, name.c_str());
    m_messages.emit_message(texts::kReason, platform::error_text(error));
    return false;
  }
  m_file = file.release();
  return true;
}

void BigfileStream::close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

// fill_line: the next line of the file, split; false at the end (or on a read error).
bool BigfileStream::fill_line() {
  if (!m_file || m_binary) return false;
  int error = 0;
  const std::size_t length =
      read_line(m_file, m_buffer.data(), static_cast<int>(m_buffer.size()), error, m_binary);
  if (length == 0 || m_binary || stop_now(m_stop, m_since_poll, length)) return false;
  m_line.split(std::string_view(m_buffer.data(), length));
  m_field = 0;
  return true;
}

bool BigfileStream::next(double& x, double& y, bool& missing) {
  for (;;) {
    if (m_rows) {
      if (m_field < m_line.count()) {
        const DataField& f = m_line.field(m_field++);
        x = static_cast<double>(++m_counter);
        y = f.value;
        missing = f.missing;
        return true;
      }
      if (!fill_line()) break;
      continue;
    }
    if (!fill_line()) break;
    if (m_line.count() < m_xcol || m_line.count() < m_ycol) continue;
    ++m_row;
    const DataField& fy = m_line.field(m_ycol - 1);
    if (m_xcol == 0) {
      x = static_cast<double>(m_row);
      missing = fy.missing;
    } else {
      const DataField& fx = m_line.field(m_xcol - 1);
      x = fx.value;
      missing = fx.missing || fy.missing;
    }
    y = fy.value;
    return true;
  }
  x = y = 0;
  missing = true;
  return false;
}

}  // namespace kvel::graph
