#include "base/text_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/file_report.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/status_line.h"
#include "platform/output_file.h"
#include "platform/rescue_file.h"

namespace kvel {

namespace {

// What the script buffer says.
namespace texts {
constexpr const char* kTooManyLines = "too many lines in file ";
constexpr const char* kTooFewLines = "too few lines in file ";
constexpr const char* kNoSuchFile = "Input file does not exist (%s) ";
constexpr const char* kCannotOpen = "Unable to open input file {%s} \n";
constexpr const char* kNoSuchLine = "linset zero\n";  // a line replaced that is not there
constexpr const char* kPressReturn = "Press return to continue";
constexpr const char* kSaving = "Saving file";
constexpr const char* kCannotWriteLine = "Unable to write line %d {%.60s} \n";
// The texts of a save that does not go through; each ends with the status line's ", file not
// saved" after the reason.
constexpr const char* kOpenFailed = "Unable to open output file VELVEL.TMP";
constexpr const char* kWriteFailed = "Unable to write VELVEL.TMP";
constexpr const char* kCloseFailed = "Unable to close output file VELVEL.TMP";
constexpr const char* kRenameFailed = "Unable to rename VELVEL.TMP to output file";
constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kReadOnly = "read-only file";
constexpr const char* kCutNotSaved =
    "File was cut when loaded, not saved over it: save it under another name (F4)";
constexpr const char* kNotSaved = ", file not saved";
constexpr const char* kWildcardName = "a file name cannot hold * or ?";
std::string unable_to_save(const std::string& name) { return "Unable to save {" + name + "}"; }
std::string unable_to_keep(const std::string& backup) {
  return "Unable to keep the old file as {" + backup + "}";
}
}  // namespace texts

// The lines a buffer is never left without: a page size, then an empty line.
constexpr const char* kFirstLine = "size 24 18";
// What a name without a dot is taken to end with.
constexpr const char* kScriptExtension = ".vel";
constexpr int kFileNameShown = 300;  // room for the status line's text naming the file

}  // namespace

TextBuffer::~TextBuffer() {
  release_lines();
  m_services.memory.mem_free(m_lines, "line table");
}

std::string_view TextBuffer::line_text(int n) const {
  if (n >= 1 && n <= m_count) return {m_lines[n].text, static_cast<std::size_t>(m_lines[n].length)};
  if (n == m_count + 1) return kEndOfBuffer;
  return {};
}

void TextBuffer::grow(int capacity) {
  capacity = std::min(capacity, kMaxCapacity);
  if (capacity <= m_capacity) return;
  auto* lines = static_cast<Line*>(m_services.memory.mem_zalloc(capacity, sizeof(Line)));
  if (m_lines) {
    std::copy(m_lines, m_lines + std::min(m_count + 1, m_capacity), lines);
    m_services.memory.mem_free(m_lines, "line table");
  }
  m_lines = lines;
  m_capacity = capacity;
}

void TextBuffer::size_line_table(int capacity) {
  if (capacity <= m_capacity) return;
  grow(capacity);
}

TextBuffer::LineEnd TextBuffer::line_end(int n) const {
  return n >= 1 && n <= m_count ? m_lines[n].end : m_new_line_end;
}

// Line n gets a copy of `text` in a block of its own; its line end stays what it was.
void TextBuffer::store(int n, std::string_view text) {
  m_lines[n].text = m_services.memory.mem_strdup(text);
  m_lines[n].length = static_cast<std::int32_t>(text.size());
  m_lines[n].filler = false;
  m_lines[n].own_block = true;
}

// Releases a line's text when it has a block of its own.
void TextBuffer::free_text(const Line& line) {
  if (line.own_block) m_services.memory.mem_free(line.text, "line");
}

// A new line n (clamped to 1..count + 1) in the table, the lines from n on moved down one, its
// line end that of new lines; false (shown on the status line) when the table is full.
bool TextBuffer::open_slot(int& n) {
  if (m_count > m_capacity - 50) grow((m_count + 50) * 2);
  if (m_count > m_capacity - 10) {
    m_services.status.show(texts::kTooManyLines);
    return false;
  }
  n = std::clamp(n, 1, m_count + 1);
  ++m_count;
  std::move_backward(m_lines + n, m_lines + m_count, m_lines + m_count + 1);
  m_lines[n].end = m_new_line_end;
  return true;
}

void TextBuffer::insert_line(int n, std::string_view text) {
  if (open_slot(n)) store(n, text);
}

// Where a line read from a file keeps its text (with its terminating zero): the current text
// block, a new one when it is full, or a block of its own for a long line or when the system
// has no text block to give.
char* TextBuffer::loaded_text(std::string_view text, bool& own_block) {
  const std::size_t needed = text.size() + 1;
  if (needed <= static_cast<std::size_t>(kLongLoadedLine)) {
    if (needed > static_cast<std::size_t>(kTextBlockBytes - m_text_used)) {
      if (void* block = m_services.memory.mem_try_alloc(kTextBlockBytes)) {
        m_text_blocks.push_back(static_cast<char*>(block));
        m_text_used = 0;
      }
    }
    if (needed <= static_cast<std::size_t>(kTextBlockBytes - m_text_used)) {
      char* copy = m_text_blocks.back() + m_text_used;
      if (!text.empty()) std::memcpy(copy, text.data(), text.size());
      copy[text.size()] = '\0';
      m_text_used += static_cast<int>(needed);
      own_block = false;
      return copy;
    }
  }
  own_block = true;
  return m_services.memory.mem_strdup(text);
}

void TextBuffer::append_line(std::string_view text) {
  m_changed = true;
  insert_line(m_count + 1, text);
}

void TextBuffer::delete_line(int n) {
  if (m_count <= 0) {
    m_services.status.show(texts::kTooFewLines);
    return;
  }
  if (n < 1 || n > m_count) return;
  // The line leaves the table before its block is released: a rescue from a signal handler
  // never reads a released line.
  const Line gone = m_lines[n];
  std::move(m_lines + n + 1, m_lines + m_count + 1, m_lines + n);
  m_lines[m_count] = Line{};
  --m_count;
  free_text(gone);
}

void TextBuffer::replace_line(int n, std::string_view text) {
  if (n < 1 || n > m_count) m_services.abort.fatal_abort(texts::kNoSuchLine);
  std::string_view old = line_text(n);
  std::size_t column = 0;
  while (column < old.size() && column < text.size() && old[column] == text[column]) ++column;
  const Line old_line = m_lines[n];  // `text` may point into its text
  store(n, text);
  free_text(old_line);
  if (m_observer) m_observer->line_replaced(n, static_cast<int>(column) + 1);
}

// The lines leave the table before their text is released (the text blocks last of all), so
// that a rescue from a signal handler never reads released text.
void TextBuffer::release_lines() {
  while (m_count > 0) {
    const Line gone = m_lines[m_count];
    m_lines[m_count--] = Line{};
    free_text(gone);
  }
  for (char* block : m_text_blocks) m_services.memory.mem_free(block, "line");
  m_text_blocks.clear();
  m_text_used = kTextBlockBytes;
}

bool TextBuffer::names_other_file(std::string_view name) const {
  const platform::FileSystem& files = m_services.files;
  if (!files.file_info(name).exists) return false;
  return files.link_target(name) != files.link_target(m_current_file);
}

// A line read from the file, at the end of the buffer.
void TextBuffer::append_loaded(std::string_view text, LineEnd end) {
  if (m_count + 1 > m_capacity - 300) grow((m_count + 501) * 2);
  int n = m_count + 1;
  if (!open_slot(n)) return;
  Line& line = m_lines[n];
  bool own_block = false;
  line.text = loaded_text(text, own_block);
  line.length = static_cast<std::int32_t>(text.size());
  line.own_block = own_block;
  line.filler = false;
  line.end = end;
}

// The file's bytes: each line and its line end. A line without one gets the file's kind when
// lines follow it; fillers at the end that were never touched are not written at all.
template <class Write>
int TextBuffer::write_lines(Write&& write) const {
  int last = m_count;
  while (last > 0 && m_lines[last].filler) --last;
  for (int i = 1; i <= last; ++i) {
    const Line& line = m_lines[i];
    LineEnd end = line.end == LineEnd::None && i < last ? m_new_line_end : line.end;
    if (!write(std::string_view(line.text, static_cast<std::size_t>(line.length)))) return i;
    if (end == LineEnd::Lf && !write(std::string_view("\n", 1))) return i;
    if (end == LineEnd::CrLf && !write(std::string_view("\r\n", 2))) return i;
  }
  return 0;
}

void TextBuffer::load_script(std::string_view name) {
  m_changed = false;
  m_current_file = std::string(name);
  if (m_current_file.find('.') == std::string::npos) m_current_file += kScriptExtension;
  m_cut_file.clear();
  m_cut_at_line = 0;
  m_new_line_end = LineEnd::Lf;

  int error = 0;
  platform::File file = m_services.files.open_read(m_current_file, error);
  const bool read = file.is_open();
  if (read) {
    read_lines(file.stream());
    m_services.files.close(file);
    if (m_cut_at_line) m_cut_file = m_services.files.resolve(m_current_file);
  } else if (error == ENOENT || error == ENOTDIR) {
    char text[kFileNameShown];
    std::snprintf(text, sizeof text, texts::kNoSuchFile, m_current_file.c_str());
    m_services.status.show(text);
    m_services.system.delay_ms(1000);
  } else {
    report_open_failure({m_services.messages, m_services.console}, texts::kCannotOpen,
                        m_current_file, error);
    m_services.status.show(texts::kPressReturn);
    m_services.keyboard.read_key();
  }
  end_load(read);
}

void TextBuffer::load_stream(std::FILE* stream, std::string_view name) {
  m_changed = false;
  m_current_file = std::string(name);
  m_cut_file.clear();
  m_cut_at_line = 0;
  m_new_line_end = LineEnd::Lf;
  read_lines(stream);
  if (m_cut_at_line) m_cut_file = m_current_file;
  end_load(true);
}

// read_lines: the stream's lines appended, up to a full line table. Every line whole,
// whatever its length, ending at a newline; a carriage return just before the newline
// belongs to the line end. Bytes after the last newline are a last line without a line end.
// The first line end met is the kind of the lines the editor makes.
void TextBuffer::read_lines(std::FILE* stream) {
  int file_lines = 0;  // lines of the file read so far
  std::vector<char> chunk(64 * 1024);
  std::string piece;
  bool first_end = true;
  auto append = [&](std::string_view text, LineEnd end) {
    ++file_lines;
    if (first_end && end != LineEnd::None) {
      m_new_line_end = end;
      first_end = false;
    }
    if (m_cut_at_line == 0) {
      int before = m_count;
      append_loaded(text, end);
      // A full table refuses the line; the rest of the file is not read, and the buffer
      // remembers that it does not hold the whole file.
      if (m_count == before) m_cut_at_line = file_lines;
    }
    piece.clear();
  };
  std::size_t got = 0;
  while (m_cut_at_line == 0 && (got = std::fread(chunk.data(), 1, chunk.size(), stream)) > 0) {
    const char* bytes = chunk.data();
    const char* stop = bytes + got;
    while (bytes < stop) {
      const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', stop - bytes));
      if (!newline) {
        piece.append(bytes, stop);
        break;
      }
      // A line wholly in this chunk is taken from it; one begun in the chunk before is
      // gathered in `piece`.
      std::string_view text(bytes, static_cast<std::size_t>(newline - bytes));
      if (!piece.empty()) {
        piece.append(text);
        text = piece;
      }
      bytes = newline + 1;
      LineEnd end = LineEnd::Lf;
      if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
        end = LineEnd::CrLf;
      }
      append(text, end);
      if (m_cut_at_line) break;
    }
  }
  if (!piece.empty()) append(piece, LineEnd::None);
}

// end_load: a buffer has at least its first line and an empty one; the screen starts at the
// top. Lines read from a file keep those two as fillers, so that its save stays byte for byte
// until they are edited.
void TextBuffer::end_load(bool read) {
  if (m_count == 0) {
    insert_line(1, kFirstLine);
    m_lines[1].filler = read;
  }
  if (m_count == 1) {
    insert_line(2, "");
    if (read) {
      m_lines[2].end = LineEnd::None;
      m_lines[2].filler = true;
    }
  }
  if (m_observer) m_observer->cursor_to_start();
}

// The failure on the console (kept with the screen's copy) and on the status line, with the
// reason: "What: reason, file not saved".
void TextBuffer::report_save_failure(const std::string& what, const std::string& reason) {
  m_services.console.print(what + ": " + reason + "\n");
  m_services.status.show(what + ": " + reason + texts::kNotSaved);
}

// save_script: the file the current name stands for (through its symbolic links) is replaced
// by the buffer's lines in one rename of a private temporary file written beside it (so that
// the rename stays on one file system); the old file is kept before that as NAME.bak beside
// it. The target name always holds the old text or the new one, whatever stops the save, and
// a save removes nothing but its own temporary files. A target that is not a plain file, or
// that the user may not write, is refused before anything is written.
bool TextBuffer::save_script() {
  platform::FileSystem& files = m_services.files;
  if (m_current_file.find_first_of("*?") != std::string::npos) {
    report_save_failure(texts::unable_to_save(m_current_file), texts::kWildcardName);
    return false;
  }
  if (load_was_cut() && files.resolve(m_current_file) == m_cut_file) {
    m_services.status.show(texts::kCutNotSaved);
    return false;
  }
  m_services.status.show(texts::kSaving);
  const std::string target = files.link_target(m_current_file);
  const platform::FileInfo original = files.file_info(target);
  if (original.exists && !original.regular) {
    report_save_failure(texts::unable_to_save(m_current_file), texts::kNotRegular);
    return false;
  }
  if (original.exists && original.write_error != 0) {
    report_save_failure(texts::unable_to_save(m_current_file),
                        (original.mode & 0222) == 0 ? texts::kReadOnly
                                                    : std::strerror(original.write_error));
    return false;
  }
  platform::OutputFile out(files);
  if (!out.open(target)) {
    report_save_failure(texts::kOpenFailed, out.error());
    return false;
  }
  int failed = write_lines([&](std::string_view bytes) {
    return bytes.empty() || out.write(bytes);
  });
  if (failed != 0) {
    m_services.console.printf(texts::kCannotWriteLine, failed, m_lines[failed].text);
    out.abandon();
    report_save_failure(texts::kWriteFailed, out.error());
    return false;
  }
  if (original.exists) {
    out.keep_attributes_of(original);
    out.keep_backup_as(backup_name(target));
  }
  if (!out.commit()) {
    using Step = platform::OutputFile::Step;
    switch (out.failed_step()) {
      case Step::kBackup:
        report_save_failure(texts::unable_to_keep(backup_name(m_current_file)), out.error());
        break;
      case Step::kRename: report_save_failure(texts::kRenameFailed, out.error()); break;
      default: report_save_failure(texts::kCloseFailed, out.error()); break;
    }
    return false;
  }
  m_changed = false;
  m_services.status.restore_help_line();
  return true;
}

std::string TextBuffer::backup_name(std::string_view file) {
  return std::string(file) + kBackupSuffix;
}

bool TextBuffer::rescue_save(const char* stem, const char* extension, RescueName& made) {
  made[0] = '\0';
  platform::RescueFile file(m_services.files, stem, extension);
  if (!file.is_open()) return false;
  platform::append_text(made, sizeof made, file.name());
  write_lines([&](std::string_view bytes) {
    file.write(bytes);
    return true;
  });
  return file.close();
}

}  // namespace kvel
