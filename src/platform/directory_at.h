// A directory held open and walked down by single names, never following a symbolic link:
// whatever links appear in it or below it, what is made through it lands below it. The
// unpacker writes the destination this way.
#pragma once

#include <string>

namespace kvel::platform {

class DirectoryAt {
 public:
  // What a name in the directory is, the name itself not followed when it is a link.
  enum class Kind { Missing, Directory, RegularFile, Link, Other };

  DirectoryAt() = default;
  DirectoryAt(DirectoryAt&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  DirectoryAt& operator=(DirectoryAt&& other) noexcept;
  DirectoryAt(const DirectoryAt&) = delete;
  DirectoryAt& operator=(const DirectoryAt&) = delete;
  ~DirectoryAt();

  // Opens the directory at `path` (a link there is followed: it is the caller's choice);
  // `error` is 0 or the system's errno value.
  static DirectoryAt open(const std::string& path, int& error);
  bool valid() const { return m_fd >= 0; }

  Kind kind_of(const std::string& name) const;
  // Opens the subdirectory `name`; a link there fails (ELOOP or ENOTDIR).
  DirectoryAt open_directory(const std::string& name, int& error) const;
  // Each 0 or the system's errno value.
  int make_directory(const std::string& name, unsigned mode) const;
  int remove_directory(const std::string& name) const;
  int remove_file(const std::string& name) const;
  // Renames `from` over `to`, both in this directory.
  int rename(const std::string& from, const std::string& to) const;
  // Writes `bytes` into a new file of this directory named after `near` (never an existing
  // name), with `mode` as its permission bits, flushed to the disk; its name goes to `made`.
  // On failure nothing is left.
  int write_new_file(const std::string& near, const std::string& bytes, unsigned mode,
                     std::string& made) const;

 private:
  explicit DirectoryAt(int fd) : m_fd(fd) {}
  int m_fd = -1;
};

}  // namespace kvel::platform
