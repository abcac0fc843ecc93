/*
 * Keeps a directory as an open descriptor and hands it to the *at system calls, so names are
 * looked up from that directory itself, even if its path is renamed meanwhile. open starts from a
 * path, open_directory steps down from there, and each object closes the descriptor it owns.
 * Failures come back as errno values.
 */
#include "platform/directory_at.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kvel::platform {

namespace {

constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// New names tried for a file before giving up (each is taken only when no file has it).
constexpr int kNewNameTries = 100;

// Shared by all threads; together with the process id it gives each attempt a name of its own.
std::atomic<unsigned> g_new_names{0};

int write_all(int fd, const std::string& bytes) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

DirectoryAt& DirectoryAt::operator=(DirectoryAt&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first; other is then set to -1 so that its destructor
    // does not close the one taken over.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

DirectoryAt::~DirectoryAt() {
  if (m_fd >= 0) ::close(m_fd);
}

DirectoryAt DirectoryAt::open(const std::string& path, int& error) {
  int fd = ::open(path.c_str(), kOpenDirectory);
  error = fd < 0 ? errno : 0;
  return DirectoryAt(fd);
}

DirectoryAt::Kind DirectoryAt::kind_of(const std::string& name) const {
  struct stat st {};
  // Only ENOENT means the name is free; a failure such as EACCES gives Other.
  if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? Kind::Missing : Kind::Other;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  if (S_ISREG(st.st_mode)) return Kind::RegularFile;
  return Kind::Other;
}

DirectoryAt DirectoryAt::open_directory(const std::string& name, int& error) const {
  int fd = ::openat(m_fd, name.c_str(), kOpenDirectory | O_NOFOLLOW);
  error = fd < 0 ? errno : 0;
  return DirectoryAt(fd);
}

int DirectoryAt::make_directory(const std::string& name, unsigned mode) const {
  return ::mkdirat(m_fd, name.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int DirectoryAt::remove_directory(const std::string& name) const {
  return ::unlinkat(m_fd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int DirectoryAt::remove_file(const std::string& name) const {
  return ::unlinkat(m_fd, name.c_str(), 0) == 0 ? 0 : errno;
}

int DirectoryAt::rename(const std::string& from, const std::string& to) const {
  return ::renameat(m_fd, from.c_str(), m_fd, to.c_str()) == 0 ? 0 : errno;
}

int DirectoryAt::write_new_file(const std::string& near, const std::string& bytes, unsigned mode,
                                std::string& made) const {
  int fd = -1;
  std::string name;
  for (int tries = 0; fd < 0 && tries < kNewNameTries; ++tries) {
    // Short enough that a name of 255 bytes still leaves room for the mark.
    name = near.substr(0, 200) + ".unz" + std::to_string(::getpid()) + "-" + std::to_string(g_new_names++);
    // O_EXCL fails on an existing name, even a dangling link, and the loop then tries the next
    // number. The file starts as 0600, so other users cannot open it before fchmod sets the final
    // bits.
    fd = ::openat(m_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int error = write_all(fd, bytes);
  if (error == 0 && ::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) error = errno;
  // EINVAL and EROFS say that this kind of file cannot be synced, which does not count as a failed
  // write.
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlinkat(m_fd, name.c_str(), 0);
    return error;
  }
  made = name;
  return 0;
}

}  // namespace kvel::platform
