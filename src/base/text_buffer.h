// The script buffer: the script being worked on as one table of text lines, with its line
// operations, the reading of a script file into it and its saving through a private temporary
// file renamed over the script, with the old file kept as NAME.bak beside it.
//
// Lines are byte strings of any length (they may hold zero bytes and bytes that are not
// UTF-8), each with a terminating zero after its bytes. The lines read from a file lie one
// after another in large text blocks from the allocator (a long line, or one read when no such
// block can be had, gets a block of its own); a line the editor stores gets a block of its
// own. A loaded line's bytes stay in their text block until the buffer's lines are released,
// also when the line is replaced or deleted. Each line remembers the line end that followed
// it in the file (none, LF or CR LF), so that a file saved without an edit is written back
// byte for byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/rescue_file.h"
#include "platform/system.h"

namespace kvel {

class AbortControl;
class Console;
class Memory;
class Messages;
class StatusLine;

// What the buffer tells the screen that shows it (the editor): a line changed from a column
// on, and a new script was loaded.
class TextBufferObserver {
 public:
  virtual ~TextBufferObserver() = default;
  virtual void line_replaced(int n, int column) = 0;
  virtual void cursor_to_start() = 0;
};

// What the buffer works with.
struct TextBufferServices {
  Memory& memory;
  Messages& messages;
  StatusLine& status;
  Console& console;
  AbortControl& abort;
  platform::FileSystem& files;
  platform::System& system;
  platform::Keyboard& keyboard;
};

class TextBuffer {
 public:
  static constexpr int kInitialCapacity = 500;
  static constexpr int kMaxCapacity = 1 << 22;      // the line table never grows past this
  static constexpr int kTextBlockBytes = 64 * 1024;  // one block of loaded lines' text
  // A loaded line of more bytes than this gets a block of its own.
  static constexpr int kLongLoadedLine = kTextBlockBytes / 8;
  // The backup of a script is its own name with this ending (plot.vel keeps plot.vel.bak).
  static constexpr const char* kBackupSuffix = ".bak";
  static constexpr const char* kEndOfBuffer = "[EOB]";

  explicit TextBuffer(const TextBufferServices& services) : m_services(services) {}

  // The editor that shows the buffer, or none.
  void set_observer(TextBufferObserver* observer) { m_observer = observer; }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer();

  int count() const { return m_count; }
  int capacity() const { return m_capacity; }

  // What follows a line in the file.
  enum class LineEnd : std::uint8_t { None, Lf, CrLf };

  // Line n for 1 <= n <= count, "[EOB]" for count + 1, empty beyond.
  std::string_view line_text(int n) const;
  // The line end after line n as loaded (new lines take the file's own kind: CR LF when its
  // first line ended so, else LF). A line that ends without one is followed by the file's
  // kind when lines come after it.
  LineEnd line_end(int n) const;
  void insert_line(int n, std::string_view text);
  void append_line(std::string_view text);  // also marks the buffer changed
  void delete_line(int n);
  void replace_line(int n, std::string_view text);
  void release_lines();
  void size_line_table(int capacity);

  // Appends the lines of a file (the caller releases the old lines first).
  void load_script(std::string_view name);
  // Appends the lines read from `stream` (standard input, say), as a script called `name`.
  void load_stream(std::FILE* stream, std::string_view name);
  // Writes the buffer to the current file; true when the file was replaced. A buffer whose
  // load was cut is not written over the file it came from (another name is fine).
  bool save_script();
  // Writes every line to a new file named `stem` and `extension`, or with a number after the
  // stem while that name is taken ("abort.vel", "abort1.vel", ...), never over an existing
  // file, without allocating or locking (the fatal abort, when memory may be gone, and the
  // fatal signals); `made` gets the name (empty when none could be made). True when the whole
  // file was written.
  using RescueName = char[platform::RescueFile::kMaxName];
  bool rescue_save(const char* stem, const char* extension, RescueName& made);
  // The name of the backup that saving `file` keeps.
  static std::string backup_name(std::string_view file);

  // True when the last load could not hold the whole file; `cut_at_line` is the first line
  // of the file that is not in the buffer.
  bool load_was_cut() const { return !m_cut_file.empty(); }
  int cut_at_line() const { return m_cut_at_line; }

  // The file the buffer is saved to, and whether the lines differ from what was last loaded
  // or saved. Loading and saving set both; the editor marks its edits.
  const std::string& current_file() const { return m_current_file; }
  void set_file_name(std::string_view name) { m_current_file = std::string(name); }
  // True when `name` stands for a file on disk other than the current file.
  bool names_other_file(std::string_view name) const;
  bool changed() const { return m_changed; }
  void mark_changed() { m_changed = true; }
  void mark_saved() { m_changed = false; }

 private:
  struct Line {
    char* text = nullptr;
    std::int32_t length = 0;
    LineEnd end = LineEnd::Lf;
    // Added by the load to a file of no lines or one line; not written while it is the last
    // and untouched, so that such a file too is saved back as it was.
    bool filler = false;
    // The text is a block of its own, released with the line (else it is in a text block).
    bool own_block = false;
  };
  // Calls `write(bytes)` for every piece of the file the lines make, in order; stops and
  // returns the failing line's number when a write fails, else 0. Allocates nothing.
  template <class Write>
  int write_lines(Write&& write) const;
  void append_loaded(std::string_view text, LineEnd end);
  bool open_slot(int& n);
  char* loaded_text(std::string_view text, bool& own_block);
  void free_text(const Line& line);
  void grow(int capacity);
  void read_lines(std::FILE* stream);
  void end_load(bool read);
  void store(int n, std::string_view text);
  void report_save_failure(const std::string& what, const std::string& reason);

  TextBufferServices m_services;
  TextBufferObserver* m_observer = nullptr;
  Line* m_lines = nullptr;  // m_capacity entries; index 0 unused
  // The text blocks of loaded lines; the last is filled up to m_text_used bytes.
  std::vector<char*> m_text_blocks;
  int m_text_used = kTextBlockBytes;
  // The file a cut load came from (its name on disk), empty when the last load was whole.
  std::string m_cut_file;
  int m_cut_at_line = 0;
  int m_count = 0;
  int m_capacity = 0;
  LineEnd m_new_line_end = LineEnd::Lf;  // the line end of lines the editor makes
  std::string m_current_file = "test.vel";
  bool m_changed = false;
};

}  // namespace kvel
