/*
 * Writes rescue data through one descriptor, continuing after short or interrupted writes. The
 * first failure stays recorded in a flag, which stops later writes and makes the final close
 * return false.
 */
#include "platform/rescue_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace kvel::platform {

RescueFile::RescueFile(const FileSystem& files, const char* name) {
  char path[kMaxPath];
  const std::string& root = files.root();
  std::size_t root_length = root.size();
  std::size_t name_length = std::strlen(name);
  // The extra 1 is the terminating NUL: a 4000-byte root leaves room for a 95-byte name. A longer
  // path leaves the descriptor at -1, so write and close return false.
  if (root_length + name_length + 1 > sizeof path) return;
  std::memcpy(path, root.data(), root_length);
  std::memcpy(path + root_length, name, name_length + 1);
  m_fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
  // EINVAL means the target cannot be synced, as with a pipe, so it is no failure.
  if (::fsync(m_fd) != 0 && errno != EINVAL) m_ok = false;
  if (::close(m_fd) != 0) m_ok = false;
  // Keeps the destructor from closing the descriptor again.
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
