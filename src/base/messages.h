// The message routine: every error, warning and trace of the system is reported through
// `emit_message`. Calls build message lines; each finished line is shown on the device and
// the first 50 of a compile are kept for the editor's error list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvel {

class Memory;
class TextBuffer;

// Where finished message lines are shown (the current device); main/ connects it.
class MessageOutput {
 public:
  virtual ~MessageOutput() = default;
  // One finished line, without its newline.
  virtual void show_message_line(const std::string& line) = 0;
};

class Messages {
 public:
  static constexpr int kFormatBufferSize = 200;  // one call is formatted into this
  static constexpr int kCutLength = 80;          // and only this much of it is used
  static constexpr int kPendingBufferSize = 180;
  static constexpr int kPendingLimit = 170;      // longer pending text is discarded first
  static constexpr int kStoredLines = 50;        // lines kept per compile
  static constexpr int kListSlots = 70;          // pointers in the list's table

  // `trace_flag`: while it is set no source line is echoed before a message (the trace shows
  // the lines already).
  Messages(Memory& memory, const TextBuffer& buffer, const int& trace_flag)
      : m_memory(memory), m_buffer(buffer), m_trace_flag(trace_flag) {}
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  ~Messages();

  // printf-style; a newline in the text ends the current message line.
  void emit_message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Text a caller formatted itself from a format ending in a newline when `ends_line`: the
  // same cut as emit_message's, which keeps that newline.
  void emit_formatted(std::string_view text, bool ends_line);

  // The per-compile reset: stored count and last reported line (the error count is reset
  // apart, by the driver).
  void clear_for_compile();

  // The line number that prefixes each new message; set before each line is compiled or run.
  void set_line(int line) { m_line = line; }
  int line() const { return m_line; }
  // Messages started since the last reset_errors (the start of the current compile).
  int errors() const { return m_errors; }
  void reset_errors() { m_errors = 0; }

  // The stored lines of the last compile, 1 to stored_count().
  int stored_count() const { return m_stored_count; }
  std::string_view stored_line(int index) const;

  // Where finished lines are shown; until connected they are only stored.
  void connect(MessageOutput& output) { m_output = &output; }

 private:
  void assemble(std::string_view piece);
  void finish_line(std::string_view line);

  Memory& m_memory;
  const TextBuffer& m_buffer;
  const int& m_trace_flag;
  MessageOutput* m_output = nullptr;
  int m_line = 0;
  int m_errors = 0;
  int m_last_reported_line = 0;
  bool m_line_open = false;
  char m_pending[kPendingBufferSize] = {};
  int m_pending_length = 0;
  char** m_list = nullptr;  // kListSlots entries once allocated; 1-based use
  int m_stored_count = 0;
};

}  // namespace kvel
