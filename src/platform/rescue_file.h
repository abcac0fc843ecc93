// Writing a file when the heap may be exhausted: no allocation at all, only a fixed path
// buffer and the system calls open(2), write(2), fsync(2) and close(2). The fatal abort rescues
// the script through it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvel::platform {

class FileSystem;

class RescueFile {
 public:
  static constexpr std::size_t kMaxPath = 4096;

  // Creates (or truncates) `name` relative to the file system's root directory.
  RescueFile(const FileSystem& files, const char* name);
  RescueFile(const RescueFile&) = delete;
  RescueFile& operator=(const RescueFile&) = delete;
  ~RescueFile();

  bool is_open() const { return m_fd >= 0; }
  // Writes all of `bytes`; false once any write has failed.
  bool write(std::string_view bytes);
  // Flushes to the disk and closes; true when every write and the close went through.
  bool close();

 private:
  int m_fd = -1;
  bool m_ok = true;
};

// Writes `text` to a file descriptor (standard error for the abort transcript) with write(2).
void write_all(int fd, std::string_view text);

}  // namespace kvel::platform
