/*
 * Answers its queries from /proc and the C library, and starts child programs in two ways.
 * `run_interactive` forks a child that shares our standard streams, while `run_program` spawns one
 * that reads /dev/null and can have its output gathered through a pipe. Both flush stdio first and
 * block until the child ends, waiting again when a signal interrupts them. The class keeps no
 * state between calls.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace kvel::platform {

std::string System::program_path(const std::string& argv0) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return argv0;
  // readlink writes no terminator; the byte held back from its size leaves room for this one.
  buffer[n] = '\0';
  return buffer;
}

std::optional<std::string> System::getenv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::int64_t System::free_memory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") {
      std::int64_t bytes = kilobytes * 1024;
      // 2097152 kB is 2147483648 bytes, one above INT32_MAX, so it is capped; 2097151 kB passes
      // unchanged.
      return bytes > INT32_MAX ? INT32_MAX : bytes;
    }
  }
  return INT32_MAX;
}

void* System::heap_alloc(std::size_t size) { return std::malloc(size); }
void* System::heap_zalloc(std::size_t size) { return std::calloc(1, size); }
void System::heap_free(void* block) { std::free(block); }

void System::delay_ms(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::time_t System::now() { return std::time(nullptr); }

int System::run_interactive(const std::string& program) {
  // Text still buffered here would be copied into the child by fork and could be printed twice.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails; the caller then gets 127, not -1.
    std::fprintf(stderr, "Unable to run %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

System::ProgramRun System::run_program(const std::vector<std::string>& arguments,
                                       const std::string& directory, std::string* output) {
  ProgramRun run;
  if (arguments.empty()) {
    run.start_error = EINVAL;
    return run;
  }
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the new program; the copies dup2 makes
  // for its output stay open.
  if (output && ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    run.start_error = errno;
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  }
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::fflush(nullptr);
  pid_t pid = 0;
  int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While our copy of the write end is open, the read loop below would never see end of file.
  if (output) ::close(pipe_fds[1]);
  if (error != 0) {
    if (output) ::close(pipe_fds[0]);
    run.start_error = error;
    return run;
  }
  if (output) {
    char buffer[4096];
    // Drain the pipe before waiting: a child that fills it blocks until someone reads, and would
    // never exit.
    for (;;) {
      ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (n > 0) {
        output->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(pipe_fds[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      run.exit_status = -1;
      return run;
    }
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void System::exit_program(int status) { std::exit(status); }

}  // namespace kvel::platform
