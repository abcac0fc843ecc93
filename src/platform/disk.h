// Directory and disk services for the installer: directories, the regular files in one, free
// space, copying a file with its permission bits, and replacing a file through a temporary
// one. Paths are Linux paths; the caller has already mapped any DOS form onto them.
//
// Every operation is virtual so that tests can make one fail (a full or read-only disk)
// without touching the real one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory_at.h"

namespace kvel::platform {

class Disk {
 public:
  virtual ~Disk() = default;

  virtual bool is_directory(const std::string& path);
  // True for a regular file (a symbolic link to one counts).
  virtual bool is_regular_file(const std::string& path);
  // Makes one directory (its parent must exist); 0 or the system's errno value.
  virtual int make_directory(const std::string& path);
  // The names of the regular files directly in `directory` (not following links, not
  // descending), in no particular order.
  virtual std::vector<std::string> regular_files(const std::string& directory);
  // The names of every entry of `directory`; empty when it cannot be read.
  virtual std::vector<std::string> entries(const std::string& directory);
  virtual int remove_file(const std::string& path);
  // Removes an empty directory; 0 or the system's errno value.
  virtual int remove_directory(const std::string& path);
  // Bytes free to an ordinary user on the file system holding `path` (or its nearest
  // existing parent).
  virtual std::int64_t free_bytes(const std::string& path);
  // Copies `from` to `to` with `from`'s permission bits, through a temporary file beside
  // `to` that is renamed into place; 0 or the system's errno value.
  virtual int copy_file(const std::string& from, const std::string& to);
  // Reads a whole file of at most `limit` bytes; the errno value (EFBIG when it is larger)
  // in `error` on failure.
  virtual std::optional<std::string> read_file(const std::string& path, std::size_t limit,
                                               int& error);
  // Replaces (or creates) `path` with `bytes`: written to a temporary file beside it with
  // `mode` as its permission bits, flushed to the disk and renamed over `path`, so a
  // failure leaves the old file as it was. 0 or the system's errno value.
  virtual int replace_file(const std::string& path, const std::string& bytes, unsigned mode);
  // The permission bits of an existing file, if it exists.
  virtual std::optional<unsigned> file_mode(const std::string& path);
  // The path with every symbolic link resolved, when it exists.
  virtual std::optional<std::string> real_path(const std::string& path);
  virtual std::string current_directory();
  // The unpacker's writes, below a directory it holds open (see DirectoryAt).
  virtual int make_directory_at(const DirectoryAt& directory, const std::string& name);
  virtual int write_new_file_at(const DirectoryAt& directory, const std::string& near,
                                const std::string& bytes, unsigned mode, std::string& made);
  // The system's text for an errno value.
  static std::string reason(int error);
};

}  // namespace kvel::platform
