#include "main/driver.h"

#include <algorithm>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/file_report.h"
#include "base/install_paths.h"
#include "base/key_reader.h"
#include "base/messages.h"
#include "base/status_line.h"
#include "base/text_buffer.h"
#include "base/tokenizer.h"
#include "expr/variables.h"
#include "graphics/graphics_state.h"
#include "lang/interpreter.h"
#include "lang/parser.h"
#include "lang/program_store.h"
#include "lang/subroutines.h"
#include "platform/files.h"

namespace kvel {

namespace {

// The driver's texts: the status line of each pass, the question after messages, its
// messages (printf formats) and the trace lines.
namespace texts {
constexpr const char* kCompiling = "KVEL V3.2d,  Compiling...";
constexpr const char* kRunning = "KVEL V3.2d,  Running...";
constexpr const char* kAbortQuestion = "Abort (Y/N)  [Y] \n";
constexpr const char* kTooManyIncludes = "Too many nested include files (at most %d) {%s} \n";
constexpr const char* kNoIncludeFile = "Unable to open input file {%s} \n";
constexpr const char* kNoBigfile = "Unable to open bigfile {%s} \n";
constexpr const char* kNothingToJoin =
    "Continuation & on the last line, there is nothing to join \n";
constexpr const char* kLineTooLong =
    "Line too long (more than %d characters), the rest is ignored \n";
constexpr const char* kBlockInBigfile =
    "Blocks cannot run from a BIGFILE file, their lines are skipped \n";
constexpr const char* kSourceTrace = "Source | %s \n";
// An included or BIGFILE script that holds a zero byte (a binary or sparse file).
constexpr const char* kNotText = "File {%s} is not a text file (a zero byte), read no further \n";
constexpr const char* kRunTrace = "Trace |";
}  // namespace texts

// A file that does not open is reported in the messages, its reason on the console.
FileReport file_report(const DriverServices& services) {
  return FileReport{services.messages, services.console};
}

}  // namespace

Driver::Driver(const DriverServices& services) : m_services(services) {}

Driver::~Driver() { close_includes(); }

std::span<const std::uint32_t> Driver::record(int index) const {
  return m_services.program.record(index);
}

int Driver::line_count() const { return m_services.program.line_count(); }
int Driver::table_capacity() const { return m_services.program.table_capacity(); }
void Driver::release_records() { m_services.program.release(); }

void Driver::close_includes() {
  while (m_include_depth > 0) {
    if (m_includes[m_include_depth]) std::fclose(m_includes[m_include_depth]);
    m_includes[m_include_depth--] = nullptr;
  }
}

namespace {

// Where the comment of a command line starts: its first `!` outside double quotes, else the
// line's length.
std::size_t comment_start(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '!' && !quoted) return i;
  }
  return line.size();
}

// Reads one line of up to `limit` characters (the rest of a longer line comes as the next
// line); false at the end of the file, and at a zero byte, which no script holds
// (`zero_byte` is then set).
bool read_line(std::FILE* file, int limit, std::string& line, bool& zero_byte) {
  line.clear();
  int c = 0;
  while (static_cast<int>(line.size()) < limit && (c = getc_unlocked(file)) != EOF) {
    if (c == '\0') {
      zero_byte = true;
      return false;
    }
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  if (line.empty()) return false;
  if (line.back() == '\n') line.pop_back();
  return true;
}

}  // namespace

bool Driver::next_source_line(int& line_number, std::string& line) {
  std::string_view text;
  if (!next_line(line_number, text, line)) return false;
  if (text.data() != line.data()) line.assign(text);
  return true;
}

// The next line to compile as a view: of the script buffer's line itself (which nothing
// changes while the compile runs), or of `read`, which holds a line of an include file.
bool Driver::next_line(int& line_number, std::string_view& text, std::string& read) {
  while (m_include_depth > 0) {
    std::FILE* file = m_includes[m_include_depth];
    bool zero_byte = false;
    if (file && read_line(file, kIncludeLineLength, read, zero_byte)) {
      text = read;
      return true;
    }
    if (zero_byte)
      m_services.messages.emit_message(texts::kNotText, m_include_names[m_include_depth].c_str());
    if (file) std::fclose(file);
    m_includes[m_include_depth--] = nullptr;
  }
  TextBuffer& buffer = m_services.buffer;
  if (buffer.count() < m_next_editor_line) return false;
  line_number = m_next_editor_line;
  text = buffer.line_text(m_next_editor_line);
  ++m_next_editor_line;
  return true;
}

void Driver::open_include(std::string_view name) {
  std::string file_name(name);
  if (m_include_depth >= kIncludeSlots) {
    m_services.messages.emit_message(texts::kTooManyIncludes, kIncludeSlots, file_name.c_str());
    return;
  }
  platform::File file = open_or_report(m_services.files, file_report(m_services),
                                       file_name, texts::kNoIncludeFile);
  if (!file.is_open()) return;
  m_includes[++m_include_depth] = file.release();
  m_include_names[m_include_depth] = file_name;
}

bool Driver::compile_pass() {
  Messages& messages = m_services.messages;
  m_services.program.start(m_services.buffer.count());
  m_services.tokenizer.use_command_separators();
  TokenTable tokens(kCommandTokenSlots, kCommandTokenText);

  m_services.abort.clear();
  messages.reset_errors();
  messages.clear_for_compile();
  m_services.status_line.show(texts::kCompiling);

  m_services.parser.reset();
  m_services.subroutines.reset_subroutines();
  m_services.interpreter.reset();
  m_next_editor_line = 1;
  m_services.interpreter.clear_size_seen();

  std::vector<std::uint32_t> words(kCommandRecordWords);
  int line_number = 0;
  // Lines are read as views; only the lines of include files and a command continued onto
  // the next line are held in these (reused from line to line).
  std::string first_read, next_read, continued;
  std::string_view first;
  while (next_line(line_number, first, first_read)) {
    std::string_view joined = first;
    int joined_number = line_number;
    if (!joined.empty() && joined.back() == '&') {
      continued.assign(joined.substr(0, joined.size() - 1));
      std::string_view next;
      if (next_line(line_number, next, next_read)) {
        continued += next;
      } else {
        messages.set_line(joined_number);
        messages.emit_message(texts::kNothingToJoin);
      }
      joined = continued;
    }
    messages.set_line(joined_number);
    if (static_cast<int>(joined.size()) > kLineBufferSize - 1) {
      // A comment may be of any length: what counts is the command before it.
      std::size_t comment = comment_start(joined);
      if (comment < static_cast<std::size_t>(kLineBufferSize - 1))
        joined = joined.substr(0, comment);
    }
    if (static_cast<int>(joined.size()) > kLineBufferSize - 1) {
      messages.emit_message(texts::kLineTooLong, kLineBufferSize - 1);
      joined = joined.substr(0, kLineBufferSize - 1);
    }
    // Messages of the command name the editor line it starts on, also when it is continued.
    messages.set_line(joined_number);
    if (m_services.trace_flag)
      messages.emit_message(texts::kSourceTrace, std::string(joined).c_str());

    m_services.tokenizer.tokenize(joined, tokens);
    RecordBuffer record{std::span<std::uint32_t>(words.data(), words.size())};
    m_services.parser.pass(m_services.program.line_count() + 1, first, tokens, record, joined_number);
    m_services.program.store(
        std::span<const std::uint32_t>(words.data(), static_cast<std::size_t>(record.length)),
        joined_number);
    if (m_services.abort.abort_requested()) {
      close_includes();
      return false;
    }
  }
  m_services.parser.end_of_input();
  return true;
}

void Driver::compile_and_run() {
  Messages& messages = m_services.messages;
  bool completed = compile_pass();
  if (completed) {
    m_services.status_line.show(texts::kRunning);
    if (messages.errors() > 0) {
      messages.emit_message(texts::kAbortQuestion);
      int key = m_services.keys.read_key();
      if (key != 'n' && key != 'N') {
        release_records();
        return;
      }
    }
    // The interpreter names the record's source line in the messages itself.
    m_services.interpreter.run_program(m_services.trace_flag ? this : nullptr);
  }
  m_services.graphics.close_page();
  release_records();
  m_services.variables.release_spare_frames();
}

// The trace: each line's source before it runs.
void Driver::before_line(int line) {
  std::string text =
      texts::kRunTrace + std::string(m_services.buffer.line_text(source_line(line))) + "\n";
  m_services.console.print(text);
}

void Driver::run_bigfile(std::string_view name) {
  platform::File file =
      open_or_report(m_services.files, file_report(m_services), name, texts::kNoBigfile);
  if (!file.is_open()) return;
  // Lines of the file report the number of the BIGFILE line, and moves to another line do
  // not leave it: the file has no stored lines to move to.
  int bigfile_line = m_services.messages.line();
  const int bigfile_record = m_services.interpreter.current_record();
  TokenTable tokens(kBigfileTokenSlots, kBigfileTokenText);
  std::vector<std::uint32_t> words(kBigfileRecordWords);
  std::string line;
  bool block_reported = false;
  bool zero_byte = false;
  while (read_line(file.stream(), kIncludeLineLength, line, zero_byte)) {
    m_services.messages.set_line(bigfile_line);
    if (m_services.trace_flag)
      m_services.messages.emit_message(texts::kSourceTrace, line.c_str());
    m_services.tokenizer.tokenize(line, tokens);
    RecordBuffer record{std::span<std::uint32_t>(words.data(), words.size())};
    const bool in_block = m_services.parser.state().block_mode != BeginType::None;
    m_services.parser.pass(m_services.program.line_count() + 1, line, tokens, record, bigfile_line);
    // A block (text, graph, key, table) reads its lines from the stored records, which a
    // BIGFILE file does not have: its lines are skipped rather than run one by one as
    // commands they are not.
    if (in_block || m_services.parser.state().block_mode != BeginType::None) {
      if (!block_reported)
        m_services.messages.emit_message(texts::kBlockInBigfile);
      block_reported = true;
      continue;
    }
    int run_line = bigfile_record;
    int stop_index = 0;
    m_services.interpreter.do_pcode(
        run_line, std::span<const std::uint32_t>(words.data(), static_cast<std::size_t>(record.length)),
        stop_index);
    if (m_services.abort.abort_requested()) break;
  }
  m_services.messages.set_line(bigfile_line);
  if (zero_byte) m_services.messages.emit_message(texts::kNotText, std::string(name).c_str());
}

int Driver::source_line(int record) const { return m_services.program.source_line(record); }

std::string Driver::font_path(std::string_view name) const {
  return m_services.paths.font_path(name);
}

std::string Driver::exe_path(std::string_view name) const {
  return m_services.paths.exe_path(name);
}

std::string Driver::bgi_path() const { return m_services.paths.bgi_path(); }

}  // namespace kvel
