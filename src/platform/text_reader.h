// Reading a text file that the user names (a data file, an EPS picture, an included script)
// a piece at a time: lines of at most a given length, a longer line coming as several pieces.
// Every kPollBytes bytes the reader asks whether to stop (the abort key), so that reading a
// large file never keeps the user waiting; and it stops at the first zero byte, which no text
// file holds: a binary or sparse file given as text is reported, not read to its end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace kvel::platform {

class TextReader {
 public:
  // Bytes read between two questions whether to stop (well under a millisecond of reading).
  static constexpr std::size_t kPollBytes = 64 * 1024;

  // Why the reading ended.
  enum class End { kNotYet, kEndOfFile, kZeroByte, kStopped, kError };

  // Whether a zero byte ends the reading (text) or is read as any other byte (a file such as
  // an EPS picture, which may hold binary sections).
  enum class ZeroBytes { kEnd, kKept };

  // `stop` (may be empty) is asked every kPollBytes bytes; true ends the reading.
  explicit TextReader(std::FILE* file, std::function<bool()> stop = {},
                      ZeroBytes zero_bytes = ZeroBytes::kEnd)
      : m_file(file), m_stop(std::move(stop)), m_zero_ends(zero_bytes == ZeroBytes::kEnd) {}

  // The next piece of at most `limit` bytes, through its newline (kept) when that comes
  // first. False when the reading has ended (see `end`); a piece cut short by the end is
  // still given first.
  bool next(std::string& piece, std::size_t limit);
  // The same into `buffer` of `size` bytes (at most size - 1 and a terminating zero), as
  // fgets reads.
  bool next(char* buffer, std::size_t size);

  End end() const { return m_end; }
  // The errno value of a read error.
  int error() const { return m_error; }
  // The number of the line being read (1 for the first), the line of a zero byte at the end.
  long long line() const { return m_line; }
  // Reading again from the start of the file (after a rewind).
  void restart();

 private:
  // The next byte, or EOF with `m_end` set.
  int get();

  std::FILE* m_file;
  std::function<bool()> m_stop;
  bool m_zero_ends = true;
  End m_end = End::kNotYet;
  int m_error = 0;
  long long m_line = 1;
  std::size_t m_since_poll = 0;
};

}  // namespace kvel::platform
