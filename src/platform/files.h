// File services with DOS file-name semantics on a case-sensitive file system.
//
// Names may use `\` or `/` as separators and may start with a drive letter and a colon, which
// is ignored. Opening, renaming or deleting an existing file matches each path component
// case-insensitively when the exact name does not exist; a file created new keeps the name as
// given unless one whose name matches it case-insensitively already exists.
//
// Every operation is virtual so that tests can force failures (a create, a write, a close or a
// rename that fails) without touching the real disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvel::platform {

// An open file. Closed by `FileSystem::close` or, failing that, by the destructor.
class File {
 public:
  File() = default;
  explicit File(std::FILE* stream) : m_stream(stream) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : m_stream(other.m_stream) { other.m_stream = nullptr; }
  File& operator=(File&& other) noexcept;
  ~File();

  bool is_open() const { return m_stream != nullptr; }
  std::FILE* stream() const { return m_stream; }
  std::FILE* release() {
    std::FILE* s = m_stream;
    m_stream = nullptr;
    return s;
  }

 private:
  std::FILE* m_stream = nullptr;
};

// The reason given for a name that is not a regular file where only one will do (a directory
// gives EISDIR); beyond the system's errno values.
constexpr int kNotRegularFile = 0x4e52;
// The text of an errno value, or of kNotRegularFile.
const char* error_text(int error);

// The result of an operation that can fail: 0 for success, else the system's errno value.
struct FileResult {
  int error = 0;
  bool ok() const { return error == 0; }
};

// What a name refers to on disk, symbolic links followed.
struct FileInfo {
  bool exists = false;
  bool regular = false;   // a plain file (not a directory, device, pipe, ...)
  int write_error = 0;    // 0 when the user may write it, else the reason (errno)
  unsigned mode = 0;      // permission bits
  unsigned owner = 0, group = 0;
  unsigned links = 0;     // names the file has (hard links)
};

class FileSystem {
 public:
  // Symbolic links followed in a row before a name counts as a loop.
  static constexpr int kMaxLinks = 40;

  // `root` is the directory that relative names are taken from; empty means the process's
  // current directory.
  explicit FileSystem(std::string root = "");
  virtual ~FileSystem() = default;

  // The path on disk that `name` refers to: separators made `/`, a drive prefix dropped, and
  // each component that does not exist as written replaced by one that matches it
  // case-insensitively. Components that match nothing are kept as written.
  std::string resolve(std::string_view name) const;
  bool exists(std::string_view name) const;

  // The kind, permissions and owner of what `name` refers to. A file without any write
  // permission counts as not writable even for a user the system would let write it.
  virtual FileInfo file_info(std::string_view name) const;
  // The path of the file that `name` finally stands for: `name` resolved, and each symbolic
  // link on the way replaced by the path it points to (a link's own directory for a relative
  // one), at most kMaxLinks of them.
  std::string link_target(std::string_view name) const;
  // Gives an open file the permission bits of `info` and, where the system allows it, its
  // owner and group.
  virtual FileResult copy_attributes(File& file, const FileInfo& info);

  // Opens a regular file for reading; anything else (a directory, a device, a pipe, a socket)
  // is refused without being opened for long (kNotRegularFile, EISDIR), so that reading never
  // blocks on a pipe nor runs on for ever on a device.
  virtual File open_read(std::string_view name, int& error);
  // Creates (or truncates) a file for writing; reuses an existing file whose name matches
  // case-insensitively.
  virtual File create_write(std::string_view name, int& error);
  // Creates a file that did not exist, named `prefix` and six characters chosen to make the
  // name new, never through an existing name or link; `created` is the path made. Only the
  // owner may read or write it until `share` (or copy_attributes) says otherwise.
  virtual File create_unique(std::string_view prefix, std::string& created, int& error);
  // Gives a file made by create_unique the permissions a new file gets (the umask's).
  virtual FileResult share(File& file);
  // Makes a new hard link to the file `existing`, named `prefix` and six characters that make
  // the name new; `created` is the path made.
  virtual FileResult link_unique(std::string_view existing, std::string_view prefix,
                                 std::string& created);
  // Writes `size` bytes; false on failure with errno left set.
  virtual bool write(File& file, const void* data, std::size_t size);
  // Flushes the file's data to the disk itself (fflush and fsync).
  virtual FileResult flush_to_disk(File& file);
  virtual FileResult close(File& file);
  virtual FileResult rename(std::string_view from, std::string_view to);
  virtual FileResult remove(std::string_view name);

  // The directory search: the names of the normal files (regular files whose names do not
  // start with a dot) in the directory that `where` names before its last separator (`\`, `/`
  // or `:`), whose names match the last component (DOS wildcards `*` and `?`, letters in
  // either case; "*.*" matches every name). At most `limit` names, in the order the
  // directory gives them. A directory that cannot be read gives no names and its reason.
  virtual std::vector<std::string> find_files(std::string_view where, std::size_t limit,
                                              int& error);
  // The same search for the subdirectories of that directory (every name but "." and names
  // starting with a dot; ".." is listed unless the directory is the root), whatever the
  // pattern.
  virtual std::vector<std::string> find_directories(std::string_view where, std::size_t limit,
                                                    int& error);
  // Makes the directory `name` current: relative names are taken from it from now on.
  virtual FileResult change_directory(std::string_view name);

  const std::string& root() const { return m_root; }

 private:
  std::string m_root;
};

// Converts a DOS-style name to a path below `root`: `\` to `/`, a leading "X:" removed.
std::string dos_to_unix_path(std::string_view name);

// The directory part of a path with its final '/' ("" when there is none).
std::string directory_part(std::string_view path);

// Whether `name` matches the DOS wildcard `pattern` (`*` any run, `?` one character), letters
// compared in either case; a pattern ending in ".*" also matches a name without a dot.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// Case-insensitive ASCII comparison of two names.
bool names_equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace kvel::platform
