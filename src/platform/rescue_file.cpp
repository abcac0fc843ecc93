/*
 * Builds file names in fixed buffers, creates the file exclusively and writes to it through raw
 * system calls. The constructor tries names until one is free. After that, write() and close()
 * share the descriptor and a sticky flag, so one failed write makes every later result false.
 */
#include "platform/rescue_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace kvel::platform {

void append_text(char* out, std::size_t size, std::string_view text) {
  if (size == 0) return;
  std::size_t used = std::strlen(out);
  // One byte stays reserved for the terminator: with size 8 and "abort" in place, 2 more
  // characters fit. `out` must already be terminated within `size`, or the subtraction wraps.
  std::size_t n = std::min(text.size(), size - 1 - used);
  std::memcpy(out + used, text.data(), n);
  out[used + n] = '\0';
}

void append_number(char* out, std::size_t size, long value) {
  char digits[24];
  std::size_t n = 0;
  // Negating as unsigned avoids overflow for the lowest long, which has no positive counterpart.
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  do {
    digits[sizeof digits - 1 - n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && n < sizeof digits - 1);
  if (value < 0) digits[sizeof digits - 1 - n++] = '-';
  append_text(out, size, std::string_view(digits + sizeof digits - n, n));
}

RescueFile::RescueFile(const FileSystem& files, const char* stem, const char* extension) {
  char path[kMaxPath];
  const std::string& root = files.root();
  for (int number = 0; number <= kMaxNumber; ++number) {
    m_name[0] = '\0';
    append_text(m_name, sizeof m_name, stem);
    if (number > 0) append_number(m_name, sizeof m_name, number);
    append_text(m_name, sizeof m_name, extension);
    if (root.size() + std::strlen(m_name) + 1 > sizeof path) break;
    std::memcpy(path, root.data(), root.size());
    std::memcpy(path + root.size(), m_name, std::strlen(m_name) + 1);
    m_fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd >= 0) return;
    // Only a taken name is worth trying the next number; any other error ends the search with an
    // empty name.
    if (errno != EEXIST) break;
  }
  m_name[0] = '\0';
}

RescueFile::~RescueFile() { close(); }

bool RescueFile::write(std::string_view bytes) {
  if (m_fd < 0 || !m_ok) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_ok = false;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool RescueFile::close() {
  if (m_fd < 0) return false;
  // EINVAL means the file does not support syncing, so it does not count as a failure.
  if (::fsync(m_fd) != 0 && errno != EINVAL) m_ok = false;
  if (::close(m_fd) != 0) m_ok = false;
  m_fd = -1;
  return m_ok;
}

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace kvel::platform
