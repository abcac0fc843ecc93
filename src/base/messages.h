// The message routine: every error, warning and trace of the system is reported through
// `emit_message`. Calls build message lines; each finished line is shown on the device and
// the first 50 of a compile are kept for the editor's error list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvel {

class Context;

class Messages {
 public:
  static constexpr int kFormatBufferSize = 200;  // one call is formatted into this
  static constexpr int kCutLength = 80;          // and only this much of it is used
  static constexpr int kPendingBufferSize = 180;
  static constexpr int kPendingLimit = 170;      // longer pending text is discarded first
  static constexpr int kStoredLines = 50;        // lines kept per compile
  static constexpr int kListSlots = 70;          // pointers in the list's table

  explicit Messages(Context& context) : m_context(context) {}
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  ~Messages();

  // printf-style; a newline in the text ends the current message line.
  void emit_message(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The per-compile reset: stored count and last reported line (error_count is the driver's).
  void clear_for_compile();

  // The stored lines of the last compile, 1 to stored_count().
  int stored_count() const { return m_stored_count; }
  std::string_view stored_line(int index) const;

  // Line number that prefixes each new message; set before each line is compiled or run.
  int message_line = 0;
  // Messages started since the start of the current compile.
  int error_count = 0;

 private:
  void assemble(std::string_view piece);
  void finish_line(std::string_view line);

  Context& m_context;
  int m_last_reported_line = 0;
  bool m_line_open = false;
  char m_pending[kPendingBufferSize] = {};
  int m_pending_length = 0;
  char** m_list = nullptr;  // kListSlots entries once allocated; 1-based use
  int m_stored_count = 0;
};

}  // namespace kvel
