// Reading a file that the user names (an EPS picture being copied) a piece at a time: lines of
// at most a given length, a longer line coming as several pieces, every byte as it is. Every
// kPollBytes bytes the reader asks whether to stop (the abort key), so that reading a large
// file never keeps the user waiting.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/stop_check.h"

namespace kvel::platform {

class TextReader {
 public:
  // Bytes read between two questions whether to stop (well under a millisecond of reading).
  static constexpr std::size_t kPollBytes = 64 * 1024;

  // Why the reading ended.
  enum class End { kNotYet, kEndOfFile, kStopped, kError };

  // `stop` (may be null) is asked every kPollBytes bytes; true ends the reading.
  explicit TextReader(std::FILE* file, StopCheck* stop = nullptr) : m_file(file), m_stop(stop) {}

  // The next piece of at most `limit` bytes, through its newline (kept) when that comes
  // first. False when the reading has ended (see `end`); a piece cut short by the end is
  // still given first.
  bool next(std::string& piece, std::size_t limit);

  End end() const { return m_end; }
  // The errno value of a read error.
  int error() const { return m_error; }

 private:
  // The next byte, or EOF with `m_end` set.
  int get();

  std::FILE* m_file;
  StopCheck* m_stop;
  End m_end = End::kNotYet;
  int m_error = 0;
  std::size_t m_since_poll = 0;
};

}  // namespace kvel::platform
