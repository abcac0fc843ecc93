#include "platform/system.h"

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
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "Unable to run %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void System::exit_program(int status) { std::exit(status); }

}  // namespace kvel::platform
