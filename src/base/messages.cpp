#include "base/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "base/text_buffer.h"

namespace kvel {

Messages::~Messages() {
  if (!m_list) return;
  for (int i = 0; i < kListSlots; ++i) m_memory.mem_free(m_list[i], "message");
  m_memory.mem_free(m_list, "message list");
}

void Messages::emit_message(const char* format, ...) {
  char text[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);  // cut at the buffer's end
  va_end(args);
  std::size_t format_length = std::strlen(format);
  emit_formatted(text, format_length > 0 && format[format_length - 1] == '\n');
}

void Messages::emit_formatted(std::string_view formatted, bool ends_line) {
  // Only the first 80 characters are used; a newline the cut would lose is kept, so a long
  // inserted name cannot merge this message with the next one.
  std::string text(formatted);
  if (text.size() > kCutLength) {
    text.resize(kCutLength);
    if (ends_line) text.back() = '\n';
  }

  if (!m_line_open) {
    ++m_errors;
    if (m_last_reported_line != m_line && !m_trace_flag) {
      std::string echo = "=== ";
      echo += m_buffer.line_text(m_line);
      echo += '\n';
      assemble(echo);
    }
    m_last_reported_line = m_line;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%d: ", m_line);
    assemble(prefix);
    m_line_open = true;
  }
  assemble(text);
}

void Messages::clear_for_compile() {
  m_stored_count = 0;
  m_last_reported_line = 0;
}

std::string_view Messages::stored_line(int index) const {
  if (!m_list || index < 1 || index > m_stored_count || !m_list[index]) return {};
  return m_list[index];
}

// Line assembly: collects pieces until a newline completes a line. A piece longer than the
// pending limit (a long source line in the echo) is cut so that it fits, keeping its newline.
void Messages::assemble(std::string_view piece) {
  std::string cut;
  if (static_cast<int>(piece.size()) > kPendingLimit) {
    bool ends_line = piece.back() == '\n';
    cut.assign(piece.substr(0, kPendingLimit - 1));
    if (ends_line) cut += '\n';
    piece = cut;
  }
  if (m_pending_length + static_cast<int>(piece.size()) > kPendingLimit) m_pending_length = 0;
  std::memcpy(m_pending + m_pending_length, piece.data(), piece.size());
  m_pending_length += static_cast<int>(piece.size());
  if (!m_list) m_list = static_cast<char**>(m_memory.mem_zalloc(kListSlots, sizeof(char*)));

  while (void* found = std::memchr(m_pending, '\n', static_cast<std::size_t>(m_pending_length))) {
    int end = static_cast<int>(static_cast<char*>(found) - m_pending);
    m_line_open = false;
    finish_line(std::string_view(m_pending, static_cast<std::size_t>(end)));
    int rest = m_pending_length - end - 1;
    std::memmove(m_pending, m_pending + end + 1, static_cast<std::size_t>(rest));
    m_pending_length = rest;
  }
}

// Shows a finished line and keeps a copy while fewer than 50 are stored.
void Messages::finish_line(std::string_view line) {
  std::string shown(line);
  if (m_output) m_output->show_message_line(shown);
  if (m_stored_count < kStoredLines) {
    ++m_stored_count;
    m_memory.mem_free(m_list[m_stored_count], "message");
    m_list[m_stored_count] = m_memory.mem_strdup(shown);
  }
}

}  // namespace kvel
