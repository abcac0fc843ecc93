#include "platform/output_file.h"

#include <cerrno>
#include <cstring>

namespace kvel::platform {

OutputFile::~OutputFile() {
  if (m_file.is_open()) abandon();
}

// open: the temporary name beside the final one, created afresh.
bool OutputFile::open(std::string_view final_name) {
  if (m_file.is_open()) abandon();
  m_final = std::string(final_name);
  m_temporary.clear();
  m_offset = 0;
  m_error.clear();
  int error = 0;
  m_file = m_files.create_unique(m_final + std::string(kTemporarySuffix), m_temporary, error);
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
  if (!failed()) {
    FileResult flushed = m_files.flush_to_disk(m_file);
    if (!flushed.ok()) fail(flushed.error);
  }
  FileResult closed = m_files.close(m_file);
  if (!closed.ok()) fail(closed.error);
  if (!failed()) {
    FileResult renamed = m_files.rename(m_temporary, m_final);
    if (!renamed.ok()) fail(renamed.error);
  }
  if (failed()) {
    m_files.remove(m_temporary);
    return false;
  }
  return true;
}

// abandon: nothing of the file stays.
void OutputFile::abandon() {
  if (m_file.is_open()) m_files.close(m_file);
  if (!m_temporary.empty()) m_files.remove(m_temporary);
}

}  // namespace kvel::platform
