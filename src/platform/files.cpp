/*
 * Turns DOS-style names into paths on disk and does the file work on them. A name first goes
 * through resolve, which starts relative ones at m_root and corrects each component's case against
 * the directory's real entries; POSIX or stdio calls then act on the resulting path. The
 * constructor and change_directory keep m_root either empty or ending in '/', because resolve
 * joins by plain concatenation. Open files travel as File objects owning their stream: the open
 * and create methods hand one out, write and flush_to_disk use it, close empties it. Failures are
 * reported as errno values, plus kNotRegularFile from open_read.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kvel::platform {

// kNotRegularFile is tested first because strerror has no text for it. Use or copy the text soon:
// a later strerror call may overwrite it.
const char* error_text(int error) {
  if (error == kNotRegularFile) return "Not a regular file";
  return std::strerror(error);
}

File& File::operator=(File&& other) noexcept {
  // Moving a File onto itself must do nothing; without the test the stream would be closed and the
  // pointer lost.
  if (this != &other) {
    if (m_stream) std::fclose(m_stream);
    m_stream = other.m_stream;
    other.m_stream = nullptr;
  }
  return *this;
}

File::~File() {
  // A failed last write goes unnoticed here, so a caller that must know whether its data was
  // written has to use FileSystem::close.
  if (m_stream) std::fclose(m_stream);
}

// "C:\DATA\PLAN.DAT" becomes "/DATA/PLAN.DAT", an absolute path, while "C:PLAN.DAT" becomes the
// relative "PLAN.DAT". The casts to unsigned char matter because isalpha is undefined for negative
// char values.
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
  // An empty root stays empty: adding the slash would turn the process's current directory into
  // "/".
  if (!m_root.empty() && m_root.back() != '/') m_root += '/';
}

namespace {

bool path_exists(const std::string& path) {
  struct stat st {};
  // lstat rather than stat, so that a symbolic link whose target is gone still counts as an
  // existing name and resolve keeps it.
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name matches `component` case-insensitively, if there is one.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& component) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  // Where several entries differ only in case, the first one the directory lists wins.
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

// Walks the path from left to right, so each component is looked up in the directory already
// corrected before it. With root "/d/" and an entry "Data" on disk, "data\new.txt" gives
// "/d/Data/new.txt", the last part as typed if nothing matches. Empty components vanish, so "a//b"
// equals "a/b", and a final slash is kept.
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
      // The exact spelling wins over a case-insensitive match, and the directory is read only when
      // that spelling is absent.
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
  info.links = static_cast<unsigned>(st.st_nlink);
  // access answers for the actual user, and root passes it even on a read-only file; the mode test
  // after it catches that case.
  if (::access(path.c_str(), W_OK) != 0)
    info.write_error = errno;
  else if ((st.st_mode & 0222) == 0)
    info.write_error = EACCES;
  return info;
}

std::string FileSystem::link_target(std::string_view name) const {
  std::string path = resolve(name);
  // The hop limit ends a loop of links; the path reached by then is returned as it stands.
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    // One byte more than the link's reported size: a 5-character target gets 6 bytes, so a result
    // of 6 shows that the text may be cut off and the walk stops. Some file systems report size 0,
    // hence the fallback of 255.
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
  // The mode comes after the owner because changing the owner can clear the set-user-ID and
  // set-group-ID bits. Only a failure here is reported; a refused change of owner or group is not.
  if (::fchmod(fd, static_cast<mode_t>(info.mode)) != 0) return {errno};
  return {};
}

// open_read: the name is looked at first, so that a device or a pipe is never opened; then
// opened without waiting (a pipe swapped in meanwhile would block the open) and looked at
// again through the open file, which is what is read.
File FileSystem::open_read(std::string_view name, int& error) {
  std::string path = resolve(name);
  auto refusal = [](const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (error = refusal(st)) != 0) return {};
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return {};
  }
  // The check is repeated on the descriptor, since the name may have come to mean another file
  // after the first look. O_NONBLOCK served only the open, so it is removed before reading.
  if (::fstat(fd, &st) != 0 || (error = refusal(st)) != 0 ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    if (error == 0) error = errno;
    ::close(fd);
    return {};
  }
  // From here the stream owns the descriptor; only when fdopen fails must it be closed by hand.
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    error = errno;
    ::close(fd);
    return {};
  }
  error = 0;
  return File(f);
}

File FileSystem::create_write(std::string_view name, int& error) {
  std::FILE* f = std::fopen(resolve(name).c_str(), "wb");
  error = f ? 0 : errno;
  return File(f);
}

// create_unique: mkstemp, which makes the file with the owner's permissions only.
File FileSystem::create_unique(std::string_view prefix, std::string& created, int& error) {
  std::string path = resolve(prefix) + "XXXXXX";
  // mkostemp writes the chosen characters over the X's, so it needs a writable, zero-terminated
  // copy.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return File();
  }
  std::FILE* stream = ::fdopen(fd, "wb");
  if (!stream) {
    error = errno;
    ::close(fd);
    ::unlink(name.data());
    return File();
  }
  created = name.data();
  error = 0;
  return File(stream);
}

FileResult FileSystem::share(File& file) {
  if (!file.is_open()) return {EBADF};
  // The mask can be read only by setting it, so it is replaced and put back at once. A mask of 022
  // gives mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(::fileno(file.stream()), 0666 & ~mask) != 0) return {errno};
  return {};
}

namespace {

// Six characters for a new name, different at each call.
std::string unique_ending() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned long long state = 0;
  // Clock and process number are mixed into a state kept between calls, so two calls at the same
  // clock reading still start from different values. Unsigned overflow simply wraps.
  state += static_cast<unsigned long long>(
               std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<unsigned long long>(::getpid()) << 32);
  std::string ending;
  unsigned long long bits = state * 6364136223846793005ULL + 1442695040888963407ULL;
  state = bits;
  for (int i = 0; i < 6; ++i) {
    // Takes the number's digits in base 62; the -1 leaves out the array's terminating zero.
    ending += kLetters[bits % (sizeof kLetters - 1)];
    bits /= sizeof kLetters - 1;
  }
  return ending;
}

}  // namespace

// link_unique: link(2) never replaces a name, so a name taken meanwhile is only tried again.
FileResult FileSystem::link_unique(std::string_view existing, std::string_view prefix,
                                   std::string& created) {
  const std::string from = resolve(existing);
  const std::string base = resolve(prefix);
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = base + unique_ending();
    if (::link(from.c_str(), name.c_str()) == 0) {
      created = name;
      return {};
    }
    // Only a name already taken is worth another try; other errors would just repeat.
    if (errno != EEXIST) return {errno};
  }
  return {EEXIST};
}

bool FileSystem::write(File& file, const void* data, std::size_t size) {
  if (!file.is_open()) {
    errno = EBADF;
    return false;
  }
  // stdio buffers the bytes, so true does not mean they reached the disk: a full disk may show
  // only in flush_to_disk or close.
  return size == 0 || std::fwrite(data, 1, size, file.stream()) == size;
}

FileResult FileSystem::flush_to_disk(File& file) {
  if (!file.is_open()) return {EBADF};
  // fflush must come first, since fsync knows nothing of bytes still in the stream's buffer.
  // EINVAL and EROFS mean that the descriptor cannot be synced, and count as success.
  if (std::fflush(file.stream()) != 0) return {errno};
  if (::fsync(::fileno(file.stream())) != 0 && errno != EINVAL && errno != EROFS) return {errno};
  return {};
}

FileResult FileSystem::close(File& file) {
  // The File gives up its stream before fclose, which invalidates it even on failure, so the
  // destructor cannot close it twice.
  std::FILE* f = file.release();
  if (!f) return {EBADF};
  return {std::fclose(f) == 0 ? 0 : errno};
}

FileResult FileSystem::rename(std::string_view from, std::string_view to) {
  // The target is resolved too: renaming to "PLAN.DAT" replaces an existing "plan.dat" instead of
  // adding a second file beside it.
  if (std::rename(resolve(from).c_str(), resolve(to).c_str()) != 0) return {errno};
  return {};
}

FileResult FileSystem::remove(std::string_view name) {
  if (std::remove(resolve(name).c_str()) != 0) return {errno};
  return {};
}

namespace {

bool same_letter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Matching with backtracking over the last `*` only, so a long name never takes more than
// pattern length x name length steps.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || same_letter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last `*` swallows one more character and matching restarts behind it.
      // "*ab" against "aab" fails at the second 'a', resumes from there and then matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

constexpr std::string_view kPatternSeparators = "\\/:";

}  // namespace

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  // The second try drops the final ".*" for names without a dot: "R*.*" becomes "R*", which
  // matches "README".
  if (wildcard_match(pattern, name)) return true;
  // DOS names always have an extension, if an empty one: "*.*" and "A*.*" match "README".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return wildcard_match(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

namespace {

// The directory a search names (before the last separator of `where`) and its pattern.
struct SearchPlace {
  std::string directory;
  std::string_view pattern;
};

// "C:\DATA\*.DAT" splits into the directory "/DATA/" and the pattern "*.DAT". The pattern is a
// view into `where`, so that text must outlive the result.
SearchPlace search_place(const FileSystem& files, std::string_view where) {
  std::size_t cut = where.find_last_of(kPatternSeparators);
  SearchPlace place;
  place.pattern = cut == std::string_view::npos ? where : where.substr(cut + 1);
  if (cut != std::string_view::npos) {
    // "C:*.DAT" and "C:" name the current directory of the drive; "\*.DAT" the root.
    std::string head(where.substr(0, cut + 1));
    if (head.size() == 2 && head[1] == ':') head.clear();
    place.directory = files.resolve(head);
  } else {
    place.directory = files.resolve("");
  }
  return place;
}

// The names of the directory's entries that `keep` takes (given the name and its status).
template <class Keep>
std::vector<std::string> search_directory(std::string directory, std::size_t limit, int& error,
                                          Keep keep) {
  error = 0;
  std::vector<std::string> names;
  DIR* d = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!d) {
    error = errno;
    return names;
  }
  // An empty directory stays empty, as a slash would make the names below refer to "/".
  if (!directory.empty() && directory.back() != '/') directory += '/';
  while (names.size() < limit) {
    dirent* entry = ::readdir(d);
    if (!entry) break;
    std::string_view name = entry->d_name;
    if (name.empty()) continue;
    struct stat st {};
    // stat follows links, so a link is judged by its target, and a dangling one is skipped.
    if (::stat((directory + entry->d_name).c_str(), &st) != 0) continue;
    if (keep(name, st)) names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

}  // namespace

std::vector<std::string> FileSystem::find_files(std::string_view where, std::size_t limit,
                                                int& error) {
  SearchPlace place = search_place(*this, where);
  return search_directory(place.directory, limit, error,
                          [&](std::string_view name, const struct stat& st) {
                            return name[0] != '.' && dos_wildcard_match(place.pattern, name) &&
                                   S_ISREG(st.st_mode);
                          });
}

std::vector<std::string> FileSystem::find_directories(std::string_view where, std::size_t limit,
                                                      int& error) {
  SearchPlace place = search_place(*this, where);
  struct stat here {}, root {};
  // Device and inode identify the root however the path is spelled, for instance through "..".
  bool at_root = ::stat(place.directory.empty() ? "." : place.directory.c_str(), &here) == 0 &&
                 ::stat("/", &root) == 0 && here.st_dev == root.st_dev && here.st_ino == root.st_ino;
  return search_directory(place.directory, limit, error,
                          [&](std::string_view name, const struct stat& st) {
                            if (!S_ISDIR(st.st_mode)) return false;
                            // Tested before the dot rule, which would otherwise reject "..".
                            if (name == "..") return !at_root;
                            return name[0] != '.';
                          });
}

FileResult FileSystem::change_directory(std::string_view name) {
  std::string path = resolve(name);
  if (path.empty()) path = ".";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {errno};
  if (!S_ISDIR(st.st_mode)) return {ENOTDIR};
  if (path.back() != '/') path += '/';
  // Set only after the checks, so a failure leaves the old directory in force. The process's own
  // current directory does not change.
  m_root = path;
  return {};
}

}  // namespace kvel::platform
