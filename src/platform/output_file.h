// A file written in full or not at all: the bytes go to a temporary name beside the final
// one, and only `commit` (everything written, flushed to the disk and closed without an error)
// renames it to the final name. A file abandoned, or one whose writing failed, is removed, so
// a partial file never appears under the final name.
//
// An existing final name is treated as a careful tool treats it: a symbolic link is followed
// (the link stays, the file it stands for gets the new bytes, its temporary made beside that
// file); the file keeps its permission bits (and, where the system allows, owner and group);
// a file the user may not write (also one without any write permission, even for root) or
// that is not a plain file is refused when it is opened, before anything is written. A file
// with other hard links is written in place once the temporary file is complete, so every
// name keeps showing the same file; if that copy fails, the temporary file is kept and the
// reason names it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kvel::platform {

class OutputFile {
 public:
  // The temporary name is the final name, this ending and six characters that make it new;
  // it is created afresh, never through a name or link that was there before.
  static constexpr std::string_view kTemporarySuffix = ".kvel-";

  explicit OutputFile(FileSystem& files) : m_files(files) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // An open file that was never committed is abandoned.
  ~OutputFile();

  // Creates the temporary file for `final_name`; false (with the reason) when it cannot.
  bool open(std::string_view final_name);
  bool is_open() const { return m_file.is_open(); }
  // Appends bytes; after the first failure every write is refused and the file stays failed.
  bool write(const void* data, std::size_t size);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  // The number of bytes written so far (the offset of the next byte).
  std::size_t offset() const { return m_offset; }
  // Writes `text` over the bytes already written at `at` (which must lie inside them) and goes
  // back to the end; used for a header whose value is known only at the end.
  bool overwrite(std::size_t at, std::string_view text);
  // Flushes, closes and renames to the final name; false (file removed) on any failure.
  bool commit();
  // Closes and removes the temporary file.
  void abandon();

  bool failed() const { return !m_error.empty(); }
  // The reason a file the user may not write is refused when it has no write permission.
  static constexpr std::string_view kReadOnly = "read-only file";
  static constexpr std::string_view kNotRegular = "not a regular file";
  // Why the file failed ("" while it has not).
  const std::string& error() const { return m_error; }
  const std::string& final_name() const { return m_final; }

 private:
  void fail(int error_number);
  // Copies the complete temporary file into the target itself (a file with other links).
  bool write_in_place();

  FileSystem& m_files;
  File m_file;
  std::string m_final;
  std::string m_temporary;
  std::string m_target;  // the file the final name stands for, links followed
  FileInfo m_existing;   // what was there before
  std::size_t m_offset = 0;
  std::string m_error;
};

}  // namespace kvel::platform
