#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

namespace kvel::platform {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (m_stream) std::fclose(m_stream);
    m_stream = other.m_stream;
    other.m_stream = nullptr;
  }
  return *this;
}

File::~File() {
  if (m_stream) std::fclose(m_stream);
}

std::string dos_to_unix_path(std::string_view name) {
  std::string path(name);
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

bool names_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

FileSystem::FileSystem(std::string root) : m_root(std::move(root)) {
  if (!m_root.empty() && m_root.back() != '/') m_root += '/';
}

namespace {

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name matches `component` case-insensitively, if there is one.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& component) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = ::readdir(d)) {
    if (names_equal_ignoring_case(entry->d_name, component)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string FileSystem::resolve(std::string_view name) const {
  std::string path = dos_to_unix_path(name);
  std::string result;
  std::size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    result = "/";
    pos = 1;
  } else {
    result = m_root;
  }
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    std::size_t end = slash == std::string::npos ? path.size() : slash;
    std::string component = path.substr(pos, end - pos);
    if (!component.empty()) {
      std::string candidate = result + component;
      if (!path_exists(candidate) && component != "." && component != "..") {
        if (auto match = find_ignoring_case(result, component)) candidate = result + *match;
      }
      result = candidate;
      if (slash != std::string::npos) result += '/';
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return result;
}

bool FileSystem::exists(std::string_view name) const { return path_exists(resolve(name)); }

std::string directory_part(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

FileInfo FileSystem::file_info(std::string_view name) const {
  std::string path = resolve(name);
  FileInfo info;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return info;
  info.exists = true;
  info.regular = S_ISREG(st.st_mode);
  info.mode = static_cast<unsigned>(st.st_mode & 07777);
  info.owner = st.st_uid;
  info.group = st.st_gid;
  if (::access(path.c_str(), W_OK) != 0)
    info.write_error = errno;
  else if ((st.st_mode & 0222) == 0)
    info.write_error = EACCES;
  return info;
}

std::string FileSystem::link_target(std::string_view name) const {
  std::string path = resolve(name);
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) break;
    std::string pointed(buffer.data(), static_cast<std::size_t>(length));
    path = pointed[0] == '/' ? pointed : directory_part(path) + pointed;
  }
  return path;
}

FileResult FileSystem::copy_attributes(File& file, const FileInfo& info) {
  if (!file.is_open()) return {EBADF};
  int fd = ::fileno(file.stream());
  // Another user's file keeps the saver as its owner: that change is not ours to make.
  if (::fchown(fd, info.owner, info.group) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), info.group);
  if (::fchmod(fd, static_cast<mode_t>(info.mode)) != 0) return {errno};
  return {};
}

File FileSystem::open_read(std::string_view name, int& error) {
  std::string path = resolve(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = EISDIR;
    return {};
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  error = f ? 0 : errno;
  return File(f);
}

File FileSystem::create_write(std::string_view name, int& error) {
  std::FILE* f = std::fopen(resolve(name).c_str(), "wb");
  error = f ? 0 : errno;
  return File(f);
}

bool FileSystem::write(File& file, const void* data, std::size_t size) {
  if (!file.is_open()) {
    errno = EBADF;
    return false;
  }
  return size == 0 || std::fwrite(data, 1, size, file.stream()) == size;
}

FileResult FileSystem::flush_to_disk(File& file) {
  if (!file.is_open()) return {EBADF};
  if (std::fflush(file.stream()) != 0) return {errno};
  if (::fsync(::fileno(file.stream())) != 0 && errno != EINVAL && errno != EROFS) return {errno};
  return {};
}

FileResult FileSystem::close(File& file) {
  std::FILE* f = file.release();
  if (!f) return {EBADF};
  return {std::fclose(f) == 0 ? 0 : errno};
}

FileResult FileSystem::rename(std::string_view from, std::string_view to) {
  if (std::rename(resolve(from).c_str(), resolve(to).c_str()) != 0) return {errno};
  return {};
}

FileResult FileSystem::remove(std::string_view name) {
  if (std::remove(resolve(name).c_str()) != 0) return {errno};
  return {};
}

}  // namespace kvel::platform
