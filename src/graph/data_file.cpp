#include "graph/data_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graph/graph_texts.h"
#include "base/messages.h"
#include "platform/files.h"

namespace kvel::graph {
namespace {

bool is_field_separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '=' || c == '\r' || c == '\n';
}
bool ends_line(char c) { return c == '"' || c == '!' || c == ';'; }

// The leading number of a field, as the standard text-to-double conversion reads it.
double leading_number(std::string_view text) {
  char copy[kBigfileLineLength + 2];
  std::size_t n = std::min(text.size(), sizeof copy - 1);
  std::memcpy(copy, text.data(), n);
  copy[n] = '\0';
  return std::strtod(copy, nullptr);
}

// Reads the next line of at most `size` - 1 characters; a longer line comes as several.
// False at the end of the file, at a zero byte, when the reading is stopped or on a read
// error (`error` then holds the reason).
bool read_line(platform::TextReader& reader, char* buffer, int size, int& error) {
  if (reader.next(buffer, static_cast<std::size_t>(size))) return true;
  error = reader.error();
  return false;
}

// The message of a file that holds a zero byte.
void report_zero_byte(Messages& messages, const std::string& name,
                      const platform::TextReader& reader) {
  if (reader.end() == platform::TextReader::End::kZeroByte)
    messages.emit_message(texts::kNotText, name.c_str(), reader.line());
}

std::string_view line_of(const char* buffer) { return std::string_view(buffer, std::strlen(buffer)); }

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

// read_data_file: every field of every line in order, the column count fixed by the first
// line with fields; lines starting with a double quote are skipped.
DataFileResult read_data_file(platform::FileSystem& files, Messages& messages,
                              const std::string& name, bool row_form, ScratchValues& scratch,
                              const StopReading& stop) {
  DataFileResult result;
  scratch.clear();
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
  bool full = false;
  platform::TextReader reader(file.stream(), stop);
  while (!full && read_line(reader, buffer, sizeof buffer, error)) {
    if (buffer[0] == '"') continue;
    line.split(line_of(buffer));
    if (line.count() == 0) continue;
    if (result.columns == 0) result.columns = line.count();
    if (result.first_multi_fields == 0 && line.count() > 1)
      result.first_multi_fields = line.count();
    if (line.count() != result.columns && !row_form)
      messages.emit_message(texts::kInconsistent, name.c_str(), line.count(), result.columns);
    result.last_line_fields = line.count();
    for (int i = 0; i < line.count(); ++i) {
      if (scratch.size() >= kScratchValues) {
        messages.emit_message(texts::kTooManyPoints, name.c_str());
        full = true;
        break;
      }
      scratch.values.push_back(line.field(i).value);
      scratch.missing.push_back(line.field(i).missing ? 1 : 0);
    }
  }
  if (error != 0) {
    // A directory or an unreadable device opens but cannot be read.
    messages.emit_message(texts::kOpenData, name.c_str());
    messages.emit_message(texts::kReason, platform::error_text(error));
    scratch.clear();
    result = DataFileResult{};
  }
  report_zero_byte(messages, name, reader);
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
  int error = 0;
  platform::File file = m_files.open_read(name, error);
  if (!file.is_open()) {
    m_messages.emit_message(texts::kOpenData, name.c_str());
    m_messages.emit_message(texts::kReason, platform::error_text(error));
    return false;
  }
  m_file = file.release();
  m_reader.emplace(m_file, m_stop);
  m_name = name;
  return true;
}

void BigfileStream::close() {
  m_reader.reset();
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

// fill_line: the next line of the file, split; false at the end (or on a read error).
bool BigfileStream::fill_line() {
  if (!m_file || !m_reader) return false;
  int error = 0;
  if (!read_line(*m_reader, m_buffer.data(), static_cast<int>(m_buffer.size()), error)) {
    report_zero_byte(m_messages, m_name, *m_reader);
    close();
    return false;
  }
  m_line.split(line_of(m_buffer.data()));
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
