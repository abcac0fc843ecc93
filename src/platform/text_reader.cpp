/*
 * Gathers a piece byte by byte through get, which records why the reading ended; after that it
 * returns EOF without touching the stream, so a stopped reader stays stopped.
 */
#include "platform/text_reader.h"

#include <cerrno>

namespace kvel::platform {

int TextReader::get() {
  if (m_end != End::kNotYet) return EOF;
  if (++m_since_poll >= kPollBytes) {
    m_since_poll = 0;
    if (m_stop && m_stop->stop_requested()) {
      m_end = End::kStopped;
      return EOF;
    }
  }
  // Cleared so that an old errno is not taken for this read's error.
  errno = 0;
  int c = getc_unlocked(m_file);
  if (c == EOF) {
    m_error = std::ferror(m_file) ? (errno != 0 ? errno : EIO) : 0;
    m_end = m_error != 0 ? End::kError : End::kEndOfFile;
  }
  return c;
}

bool TextReader::next(std::string& piece, std::size_t limit) {
  piece.clear();
  int c = 0;
  while (piece.size() < limit && (c = get()) != EOF) {
    piece += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !piece.empty();
}

}  // namespace kvel::platform
