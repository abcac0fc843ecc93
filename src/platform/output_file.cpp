#include "platform/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kvel::platform {

namespace {

// The reasons for which a file system makes no hard link where a copy can still be made.
bool link_not_possible(int error) {
  return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP ||
         error == EOPNOTSUPP || error == ENOSYS || error == EACCES;
}

constexpr std::size_t kCopyBlock = 64 * 1024;

}  // namespace

OutputFile::~OutputFile() {
  if (m_file.is_open()) abandon();
}

// open: the target checked (links followed, a loop, a directory, a file that is not plain or
// that the user may not write refused); the temporary name beside it, created afresh.
bool OutputFile::open(std::string_view final_name) {
  if (m_file.is_open()) abandon();
  m_final = std::string(final_name);
  m_temporary.clear();
  m_offset = 0;
  m_error.clear();
  m_error_number = 0;
  m_step = Step::kNone;
  m_target = m_files.link_target(m_final);
  // Still a link after the hops link_target follows: a loop, which is not replaced by a file.
  struct stat link {};
  if (::lstat(m_target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    refuse(ELOOP, "");
    return false;
  }
  m_existing = m_files.file_info(m_target);
  if (m_existing.exists && !m_existing.regular) {
    struct stat st {};
    const bool directory = ::stat(m_target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    refuse(directory ? EISDIR : EINVAL, directory ? "" : kNotRegular);
    return false;
  }
  if (m_existing.exists && m_existing.write_error != 0) {
    refuse(m_existing.write_error, (m_existing.mode & 0222) == 0 ? kReadOnly : "");
    return false;
  }
  int error = 0;
  m_file = m_files.create_unique(m_target + std::string(kTemporarySuffix), m_temporary, error);
  if (!m_file.is_open()) {
    m_temporary.clear();
    fail(Step::kCreate, error);
    return false;
  }
  return true;
}

// fail: the first reason is kept.
void OutputFile::fail(Step step, int error_number) {
  if (!m_error.empty()) return;
  m_error_number = error_number != 0 ? error_number : EIO;
  m_error = error_text(m_error_number);
  m_step = step;
}

void OutputFile::refuse(int error_number, std::string_view reason) {
  fail(Step::kCreate, error_number);
  if (!reason.empty()) m_error = std::string(reason);
}

// write: refused once anything failed.
bool OutputFile::write(const void* data, std::size_t size) {
  if (!m_file.is_open() || failed()) return false;
  if (size == 0) return true;
  errno = 0;
  if (!m_files.write(m_file, data, size)) {
    fail(Step::kWrite, errno);
    return false;
  }
  m_offset += size;
  return true;
}

// overwrite: seek back, write, seek to the end again.
bool OutputFile::overwrite(std::size_t at, std::string_view text) {
  if (!m_file.is_open() || failed()) return false;
  if (at + text.size() > m_offset) {
    fail(Step::kWrite, EINVAL);
    return false;
  }
  std::FILE* stream = m_file.stream();
  errno = 0;
  if (std::fseek(stream, static_cast<long>(at), SEEK_SET) != 0 ||
      std::fwrite(text.data(), 1, text.size(), stream) != text.size() ||
      std::fseek(stream, 0, SEEK_END) != 0) {
    fail(Step::kWrite, errno);
    return false;
  }
  return true;
}

// finish: the permissions, the bytes on the disk, the file closed.
FileResult OutputFile::finish() {
  FileResult kept = m_attributes       ? m_files.copy_attributes(m_file, *m_attributes)
                    : m_existing.exists ? m_files.copy_attributes(m_file, m_existing)
                                        : m_files.share(m_file);
  FileResult flushed = kept.ok() ? m_files.flush_to_disk(m_file) : kept;
  FileResult closed = m_files.close(m_file);
  return !flushed.ok() ? flushed : closed;
}

// copy_to_new_file: the final file's bytes in a new private file beside the backup, with the
// final file's permissions.
FileResult OutputFile::copy_to_new_file(std::string& copy) {
  int error = 0;
  File out = m_files.create_unique(m_backup + std::string(kTemporarySuffix), copy, error);
  if (!out.is_open()) return {error != 0 ? error : EIO};
  File in = m_files.open_read(m_target, error);
  FileResult result{error};
  if (in.is_open()) {
    std::string block(kCopyBlock, '\0');
    std::size_t got = 0;
    while (result.ok() && (got = std::fread(block.data(), 1, block.size(), in.stream())) > 0)
      if (!m_files.write(out, block.data(), got)) result = {errno != 0 ? errno : EIO};
    if (result.ok() && std::ferror(in.stream())) result = {EIO};
    m_files.close(in);
  }
  if (result.ok())
    result = m_attributes ? m_files.copy_attributes(out, *m_attributes) : m_files.share(out);
  if (result.ok()) result = m_files.flush_to_disk(out);
  FileResult closed = m_files.close(out);
  if (result.ok()) result = closed;
  if (!result.ok()) {
    m_files.remove(copy);
    copy.clear();
  }
  return result;
}

// replace_backup_with: the new backup takes the backup's name in one rename. Were the old
// backup the same file (a save cut short after its backup), the rename leaves both names, and
// the one made here goes.
FileResult OutputFile::replace_backup_with(std::string& made) {
  FileResult renamed = m_files.rename(made, m_backup);
  if (!renamed.ok() || m_files.exists(made)) m_files.remove(made);
  made.clear();
  return renamed;
}

// make_backup: a hard link to the final file under a new name, or a copy where links cannot be
// made or where the file is written in place (a link would see the new bytes), then renamed
// over the backup's name.
FileResult OutputFile::make_backup() {
  if (m_backup.empty() || !m_files.exists(m_target)) return {};
  std::string made;
  if (in_place()) {
    FileResult copied = copy_to_new_file(made);
    if (!copied.ok()) return copied;
    return replace_backup_with(made);
  }
  FileResult linked =
      m_files.link_unique(m_target, m_backup + std::string(kTemporarySuffix), made);
  if (!linked.ok()) {
    if (!link_not_possible(linked.error)) return linked;
    FileResult copied = copy_to_new_file(made);
    if (!copied.ok()) return copied;
  }
  return replace_backup_with(made);
}

// commit: finish the file, keep the backup, rename; any failure removes the temporary file.
bool OutputFile::commit() {
  if (!m_file.is_open()) {
    if (m_error.empty()) m_error = "the file was not opened";
    return false;
  }
  FileResult finished = finish();
  if (!finished.ok()) fail(Step::kFinish, finished.error);
  if (!failed()) {
    FileResult backup = make_backup();
    if (!backup.ok()) fail(Step::kBackup, backup.error);
  }
  if (!failed() && in_place()) return write_in_place();
  if (!failed()) {
    FileResult renamed = m_files.rename(m_temporary, m_target);
    if (!renamed.ok()) fail(Step::kRename, renamed.error);
  }
  if (failed()) {
    m_files.remove(m_temporary);
    m_temporary.clear();
    return false;
  }
  m_temporary.clear();
  return true;
}

// write_in_place: the temporary file's bytes over the target's, flushed; the temporary file
// is removed when they are all there and kept (its name in the reason) when not.
bool OutputFile::write_in_place() {
  int error = 0;
  File from = m_files.open_read(m_temporary, error);
  File to = from.is_open() ? m_files.create_write(m_target, error) : File();
  bool ok = from.is_open() && to.is_open();
  std::string buffer(kCopyBlock, '\0');
  while (ok) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), from.stream());
    if (got == 0) {
      if (std::ferror(from.stream())) error = errno != 0 ? errno : EIO, ok = false;
      break;
    }
    errno = 0;
    if (!m_files.write(to, buffer.data(), got)) error = errno, ok = false;
  }
  if (ok) {
    FileResult flushed = m_files.flush_to_disk(to);
    if (!flushed.ok()) error = flushed.error, ok = false;
  }
  if (to.is_open()) {
    FileResult closed = m_files.close(to);
    if (ok && !closed.ok()) error = closed.error, ok = false;
  }
  if (from.is_open()) m_files.close(from);
  if (!ok) {
    fail(Step::kRename, error);
    m_error += "; the new file is kept in " + m_temporary;
    m_temporary.clear();
    return false;
  }
  m_files.remove(m_temporary);
  m_temporary.clear();
  return true;
}

// abandon: nothing of the file stays.
void OutputFile::abandon() {
  if (m_file.is_open()) m_files.close(m_file);
  if (!m_temporary.empty()) m_files.remove(m_temporary);
  m_temporary.clear();
}

}  // namespace kvel::platform
