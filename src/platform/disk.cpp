/*
 * Carries out the installer's file operations on paths through POSIX calls. replace_file and
 * copy_file share one course: fill a temporary file beside the target, set its permission bits,
 * close it, and rename it over the target last, removing it if a step failed. The class holds no
 * state, and its two _at methods pass their work to the DirectoryAt given.
 */
#include "platform/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kvel::platform {

namespace {

// Writes all of `bytes` to `fd`; 0 or errno.
int write_all(int fd, const char* bytes, std::size_t size) {
  // write may take fewer bytes than asked, so the loop continues with the rest; a call interrupted
  // by a signal is repeated.
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The parent directory of `path`, "" when it has none.
std::string parent_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/a/b/" gives "/a" and "/a" gives "/"; "/" itself gives "", which ends the climb in
  // free_bytes.
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || path == "/") return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a new temporary file beside `path`; its name goes to `temp_path`.
int open_temporary_beside(const std::string& path, std::string& temp_path) {
  // In the target's own directory, because rename cannot move a file to another file system.
  std::string pattern = path + ".XXXXXX";
  // mkstemp writes the chosen letters over the X's, so it needs a writable, terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  temp_path = name.data();
  return fd;
}

}  // namespace

bool Disk::is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Disk::is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int Disk::make_directory(const std::string& path) {
  // The umask narrows these bits: with 022 the directory gets 0755.
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

std::vector<std::string> Disk::entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* d = ::opendir(directory.c_str());
  if (!d) return names;
  while (dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

std::vector<std::string> Disk::regular_files(const std::string& directory) {
  std::vector<std::string> files;
  std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  for (const std::string& name : entries(directory)) {
    struct stat st {};
    // lstat looks at the entry itself, so a link to a regular file is left out here though
    // is_regular_file accepts it.
    if (::lstat((prefix + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(name);
  }
  return files;
}

int Disk::remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int Disk::remove_directory(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }

std::int64_t Disk::free_bytes(const std::string& path) {
  std::string probe = path.empty() ? "." : path;
  struct statvfs vfs {};
  // Climbs until a path answers: for /opt/new/app with only /opt present, the third call succeeds.
  while (::statvfs(probe.c_str(), &vfs) != 0) {
    probe = parent_of(probe);
    if (probe.empty()) return 0;
  }
  // f_bavail leaves out blocks reserved for root and counts units of f_frsize: 1000 blocks of 4096
  // bytes are 4096000 bytes.
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::optional<std::string> Disk::read_file(const std::string& path, std::size_t limit, int& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // Tested before the append, so the string stays within the limit; a file of exactly limit
    // bytes still passes.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      error = EFBIG;
      ::close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  error = 0;
  return bytes;
}

int Disk::replace_file(const std::string& path, const std::string& bytes, unsigned mode) {
  std::string temp;
  int fd = open_temporary_beside(path, temp);
  if (fd < 0) return errno;
  int error = write_all(fd, bytes.data(), bytes.size());
  // mkstemp made the file 0600; fchmod sets the wanted bits without regard to the umask.
  if (error == 0 && ::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) error = errno;
  // Synced before the rename, so that after a crash path does not name a file whose contents were
  // not yet stored. EINVAL and EROFS only mean that syncing is not supported there.
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  // close can report a late write error, which must stop the rename; an earlier error is kept in
  // preference.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

int Disk::copy_file(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return errno;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  std::string temp;
  int out = open_temporary_beside(to, temp);
  if (out < 0) {
    // Saved first, since close may change errno.
    int error = errno;
    ::close(in);
    return error;
  }
  int error = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    error = write_all(out, buffer, static_cast<std::size_t>(n));
    if (error != 0) break;
  }
  ::close(in);
  // Set after the writing, because a write can clear the set-user-ID and set-group-ID bits.
  if (error == 0 && ::fchmod(out, st.st_mode & 07777) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), to.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

std::optional<unsigned> Disk::file_mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

std::optional<std::string> Disk::real_path(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it has to be freed here.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string Disk::current_directory() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return "/";
  return buffer;
}

int Disk::make_directory_at(const DirectoryAt& directory, const std::string& name) {
  return directory.make_directory(name, 0755);
}

int Disk::write_new_file_at(const DirectoryAt& directory, const std::string& near,
                            const std::string& bytes, unsigned mode, std::string& made) {
  return directory.write_new_file(near, bytes, mode, made);
}

std::string Disk::reason(int error) { return std::strerror(error); }

}  // namespace kvel::platform
