#include "platform/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kvel::platform {

OutputFile::~OutputFile() {
  if (m_file.is_open()) abandon();
}

// open: the target checked; the temporary name beside it, created afresh.
bool OutputFile::open(std::string_view final_name) {
  if (m_file.is_open()) abandon();
  m_final = std::string(final_name);
  m_temporary.clear();
  m_offset = 0;
  m_error.clear();
  m_target = m_files.link_target(m_final);
  // Still a link after the hops link_target follows: a loop, which is not replaced by a file.
  struct stat link {};
  if (::lstat(m_target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    m_error = std::strerror(ELOOP);
    return false;
  }
  m_existing = m_files.file_info(m_target);
  if (m_existing.exists && !m_existing.regular) {
    struct stat st {};
    const bool directory = ::stat(m_target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    m_error = directory ? std::strerror(EISDIR) : std::string(kNotRegular);
    return false;
  }
  if (m_existing.exists && m_existing.write_error != 0) {
    m_error = (m_existing.mode & 0222) == 0 ? std::string(kReadOnly)
                                             : std::strerror(m_existing.write_error);
    return false;
  }
  int error = 0;
  m_file = m_files.create_unique(m_target + std::string(kTemporarySuffix), m_temporary, error);
  if (!m_file.is_open()) {
    fail(error != 0 ? error : EIO);
    return false;
  }
  return true;
}

// fail: the first reason is kept.
void OutputFile::fail(int error_number) {
  if (m_error.empty()) m_error = std::strerror(error_number != 0 ? error_number : EIO);
}

// write: refused once anything failed.
bool OutputFile::write(const void* data, std::size_t size) {
  if (!m_file.is_open() || failed()) return false;
  if (size == 0) return true;
  errno = 0;
  if (!m_files.write(m_file, data, size)) {
    fail(errno);
    return false;
  }
  m_offset += size;
  return true;
}

// overwrite: seek back, write, seek to the end again.
bool OutputFile::overwrite(std::size_t at, std::string_view text) {
  if (!m_file.is_open() || failed()) return false;
  if (at + text.size() > m_offset) {
    fail(EINVAL);
    return false;
  }
  std::FILE* stream = m_file.stream();
  errno = 0;
  if (std::fseek(stream, static_cast<long>(at), SEEK_SET) != 0 ||
      std::fwrite(text.data(), 1, text.size(), stream) != text.size() ||
      std::fseek(stream, 0, SEEK_END) != 0) {
    fail(errno);
    return false;
  }
  return true;
}

// commit: flush to the disk, close, rename; any failure removes the temporary file.
bool OutputFile::commit() {
  if (!m_file.is_open()) {
    if (m_error.empty()) m_error = "the file was not opened";
    return false;
  }
  if (!failed() && m_existing.exists) {
    FileResult kept = m_files.copy_attributes(m_file, m_existing);
    if (!kept.ok()) fail(kept.error);
  }
  if (!failed()) {
    FileResult flushed = m_files.flush_to_disk(m_file);
    if (!flushed.ok()) fail(flushed.error);
  }
  FileResult closed = m_files.close(m_file);
  if (!closed.ok()) fail(closed.error);
  if (!failed() && m_existing.exists && m_existing.links > 1) return write_in_place();
  if (!failed()) {
    FileResult renamed = m_files.rename(m_temporary, m_target);
    if (!renamed.ok()) fail(renamed.error);
  }
  if (failed()) {
    m_files.remove(m_temporary);
    return false;
  }
  return true;
}

// write_in_place: the temporary file's bytes over the target's, flushed; the temporary file
// is removed when they are all there and kept (its name in the reason) when not.
bool OutputFile::write_in_place() {
  int error = 0;
  File from = m_files.open_read(m_temporary, error);
  File to = from.is_open() ? m_files.create_write(m_target, error) : File();
  bool ok = from.is_open() && to.is_open();
  char buffer[1 << 16];
  while (ok) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, from.stream());
    if (got == 0) {
      if (std::ferror(from.stream())) error = errno != 0 ? errno : EIO, ok = false;
      break;
    }
    errno = 0;
    if (!m_files.write(to, buffer, got)) error = errno, ok = false;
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
    fail(error);
    m_error += "; the picture is kept in " + m_temporary;
    return false;
  }
  m_files.remove(m_temporary);
  return true;
}

// abandon: nothing of the file stays.
void OutputFile::abandon() {
  if (m_file.is_open()) m_files.close(m_file);
  if (!m_temporary.empty()) m_files.remove(m_temporary);
}

}  // namespace kvel::platform
