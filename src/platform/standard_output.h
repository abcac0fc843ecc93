// Standard output set aside for a file written there (`velrun -o -`): while it is set aside,
// whatever the program prints on standard output goes to standard error, so that the file's
// bytes are the only ones the real standard output receives. A reader that goes away early (a
// closed pipe) makes the copy fail with its reason instead of ending the program, so that the
// caller can clean up.
#pragma once

#include <cstddef>
#include <string>

namespace kvel::platform {

class StandardOutput {
 public:
  StandardOutput() = default;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;
  // Puts standard output back where it was.
  ~StandardOutput();

  // Sets standard output aside; false (with `error`) when it cannot.
  bool set_aside(int& error);
  // Writes the whole file `path` to the standard output set aside; false (with `error`) when
  // it cannot be read or written.
  bool copy_file(const std::string& path, int& error);

 private:
  int m_saved = -1;  // the descriptor of the real standard output while it is set aside
  void (*m_pipe_handler)(int) = nullptr;  // SIGPIPE's handler before
};

}  // namespace kvel::platform
