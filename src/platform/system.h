// Operating-system services other than files and the screen: the program's own path, the
// environment, free memory, the system heap, delays, the clock and the command interpreter.
//
// Every service is virtual so that a test can give the program a fixed environment, a clock
// that does not sleep and a heap that fails on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace kvel::platform {

class System {
 public:
  virtual ~System() = default;

  // The program's own path (resolved /proc/self/exe), or `argv0` when /proc cannot tell.
  virtual std::string program_path(const std::string& argv0);

  virtual std::optional<std::string> getenv(const std::string& name);

  // Bytes of memory the operating system reports as available, capped to 32 bits.
  virtual std::int64_t free_memory();

  // The heap the allocator takes its blocks from.
  virtual void* heap_alloc(std::size_t size);
  virtual void* heap_zalloc(std::size_t size);
  virtual void heap_free(void* block);

  virtual void delay_ms(int milliseconds);
  virtual std::time_t now();

  // Runs `program` interactively and waits for it; returns its exit status or -1.
  virtual int run_interactive(const std::string& program);

  // Ends the program with `status`.
  [[noreturn]] virtual void exit_program(int status);
};

}  // namespace kvel::platform
