/*
 * Points descriptor 1 at standard error and keeps a duplicate of the original in m_saved, which
 * copy_file writes to directly, past stdio, and the destructor puts back; set_aside has to succeed
 * before copy_file is called.
 */
#include "platform/standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kvel::platform {

StandardOutput::~StandardOutput() {
  if (m_saved < 0) return;
  std::signal(SIGPIPE, m_pipe_handler);
  // Text still buffered has to leave while descriptor 1 is standard error, or it would land in the
  // real output after the file's bytes.
  std::fflush(stdout);
  ::dup2(m_saved, STDOUT_FILENO);
  ::close(m_saved);
}

// set_aside: the real standard output is kept on a descriptor of its own; descriptor 1 then
// writes where standard error does.
bool StandardOutput::set_aside(int& error) {
  std::fflush(stdout);
  m_saved = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (m_saved < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    error = errno;
    return false;
  }
  m_pipe_handler = std::signal(SIGPIPE, SIG_IGN);
  if (m_pipe_handler == SIG_ERR) m_pipe_handler = SIG_DFL;
  error = 0;
  return true;
}

bool StandardOutput::copy_file(const std::string& path, int& error) {
  error = 0;
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = errno;
    return false;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    for (ssize_t done = 0; done < got;) {
      // A pipe may take only part: with 65536 bytes read and 4096 written, the next pass offers
      // the remaining 61440.
      const ssize_t put = ::write(m_saved, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        // A zero return sets no errno, so EIO stands in for the reason.
        error = put < 0 ? errno : EIO;
        ::close(in);
        return false;
      }
      done += put;
    }
  }
  ::close(in);
  return error == 0;
}

}  // namespace kvel::platform
