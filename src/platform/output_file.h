// A file written in full or not at all: the bytes go to a private temporary name beside the
// final one, and only `commit` (everything written, flushed to the disk and closed without an
// error) renames it over the final name, in one step, so the final name always holds either
// the file that was there or the new one. The file that was there can be kept as a backup,
// made (by a hard link, or a copy where links cannot be made) before the rename. A file
// abandoned, or one whose writing failed, is removed; nothing else is ever removed.
//
// An existing final name is treated as a careful tool treats it: a symbolic link is followed
// (the link stays, the file it stands for gets the new bytes, its temporary made beside that
// file); the file keeps its permission bits (and, where the system allows, owner and group);
// a file the user may not write (also one without any write permission, even for root) or
// that is not a plain file is refused when it is opened, before anything is written. A file
// with other hard links is written in place once the temporary file is complete, so every
// name keeps showing the same file; if that copy fails, the temporary file is kept and the
// reason names it (a backup of such a file is always a copy).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kvel::platform {

class OutputFile {
 public:
  // The temporary name is the final name, this ending and six characters that make it new;
  // it is created afresh, never through a name or link that was there before, and only its
  // owner may read it until it is complete.
  static constexpr std::string_view kTemporarySuffix = ".kvel-";

  // The step at which the file failed.
  enum class Step { kNone, kCreate, kWrite, kFinish, kBackup, kRename };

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

  // At commit the file takes the permissions and owner of `info` (the file it replaces);
  // without this call it gets those of a new file.
  void keep_attributes_of(const FileInfo& info) { m_attributes = info; }
  // At commit, before the rename, the file then under the final name becomes `backup` (an
  // earlier backup of that name is replaced in one rename). A final name that holds no file
  // yet makes no backup.
  void keep_backup_as(std::string backup) { m_backup = std::move(backup); }

  // Flushes, closes, makes the backup and renames to the final name; false (the temporary
  // file removed) on any failure.
  bool commit();
  // Closes and removes the temporary file.
  void abandon();

  bool failed() const { return !m_error.empty(); }
  // The reason a file the user may not write is refused when it has no write permission.
  static constexpr std::string_view kReadOnly = "read-only file";
  static constexpr std::string_view kNotRegular = "not a regular file";
  // Why the file failed ("" while it has not), the errno value and the step.
  const std::string& error() const { return m_error; }
  int error_number() const { return m_error_number; }
  Step failed_step() const { return m_step; }
  const std::string& final_name() const { return m_final; }

 private:
  void fail(Step step, int error_number);
  // Refuses the file at open with `reason` (a text of its own, or the errno's).
  void refuse(int error_number, std::string_view reason);
  FileResult finish();
  FileResult make_backup();
  FileResult copy_to_new_file(std::string& copy);
  FileResult replace_backup_with(std::string& made);
  // Copies the complete temporary file into the target itself (a file with other links).
  bool write_in_place();
  // Whether the target has other names, so that it is written in place.
  bool in_place() const { return m_existing.exists && m_existing.links > 1; }

  FileSystem& m_files;
  File m_file;
  std::string m_final;
  std::string m_temporary;
  std::optional<FileInfo> m_attributes;
  std::string m_backup;
  std::string m_target;  // the file the final name stands for, links followed
  FileInfo m_existing;   // what was there before
  std::size_t m_offset = 0;
  std::string m_error;
  int m_error_number = 0;
  Step m_step = Step::kNone;
};

}  // namespace kvel::platform
