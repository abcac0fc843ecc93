// Writing a file when the heap may be exhausted, or from a signal handler: no allocation and no
// lock at all, only fixed buffers and the system calls open(2), write(2), fsync(2) and
// close(2). The fatal abort rescues the script through it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvel::platform {

class FileSystem;

class RescueFile {
 public:
  static constexpr std::size_t kMaxPath = 4096;
  static constexpr std::size_t kMaxName = 64;
  // abort.vel, then abort1.vel ... up to this number.
  static constexpr int kMaxNumber = 999;

  // Creates a new file in the file system's root directory, named `stem` and `extension`
  // ("abort", ".vel") or, while that name is taken, `stem`, a number from 1 on and `extension`.
  // An existing file is never opened (so never truncated) and a link is never followed.
  RescueFile(const FileSystem& files, const char* stem, const char* extension);
  RescueFile(const RescueFile&) = delete;
  RescueFile& operator=(const RescueFile&) = delete;
  ~RescueFile();

  bool is_open() const { return m_fd >= 0; }
  // The name made (without the directory); empty when none could be.
  const char* name() const { return m_name; }
  // Writes all of `bytes`; false once any write has failed.
  bool write(std::string_view bytes);
  // Flushes to the disk and closes; true when every write and the close went through.
  bool close();

 private:
  int m_fd = -1;
  bool m_ok = true;
  char m_name[kMaxName] = {};
};

// Writes `text` to a file descriptor (standard error for the abort transcript) with write(2).
void write_all(int fd, std::string_view text);

// Appends the decimal digits of `value` to the text at `out` (room for `size` bytes, kept
// zero-terminated), as a signal handler may: no locale, no allocation.
void append_number(char* out, std::size_t size, long value);
// Appends `text`, cut to the room left.
void append_text(char* out, std::size_t size, std::string_view text);

}  // namespace kvel::platform
