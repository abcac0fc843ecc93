// The script buffer: the script being worked on as one table of text lines, with its line
// operations, the reading of a script file into it and its saving through "velvel.tmp" with a
// backup in "velvel.bak".
//
// Lines are byte strings (they may hold zero bytes); each is a block from the allocator with a
// terminating zero after its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvel {

class Context;

class TextBuffer {
 public:
  static constexpr int kInitialCapacity = 500;
  static constexpr int kPieceLength = 199;          // file lines are read in pieces of this
  static constexpr int kMaxCapacity = 1 << 22;      // the line table never grows past this
  static constexpr const char* kTempName = "velvel.tmp";
  static constexpr const char* kBackupName = "velvel.bak";
  static constexpr const char* kEndOfBuffer = "[EOB]";

  explicit TextBuffer(Context& context) : m_context(context) {}
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer();

  int count() const { return m_count; }
  int capacity() const { return m_capacity; }

  // Line n for 1 <= n <= count, "[EOB]" for count + 1, empty beyond.
  std::string_view line_text(int n) const;
  void insert_line(int n, std::string_view text);
  void append_line(std::string_view text);  // also marks the buffer changed
  void delete_line(int n);
  void replace_line(int n, std::string_view text);
  void release_lines();
  void size_line_table(int capacity);

  // Appends the lines of a file (the caller releases the old lines first).
  void load_script(std::string_view name);
  // Writes the buffer to the current file; true when the file was replaced.
  bool save_script();

  std::string current_file = "test.vel";
  bool changed = false;

 private:
  struct Line {
    char* text = nullptr;
    std::int32_t length = 0;
  };
  void grow(int capacity);
  void store(int n, std::string_view text);
  bool write_temp_file();

  Context& m_context;
  Line* m_lines = nullptr;  // m_capacity entries; index 0 unused
  int m_count = 0;
  int m_capacity = 0;
};

}  // namespace kvel
