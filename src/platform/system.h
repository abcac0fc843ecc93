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
#include <vector>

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

  // How a program run with `run_program` went: `start_error` is the system's errno value when
  // it could not be started (0 when it ran), `exit_status` its exit status (-1 when it was
  // killed by a signal).
  struct ProgramRun {
    int start_error = 0;
    int exit_status = -1;
    bool succeeded() const { return start_error == 0 && exit_status == 0; }
  };
  // Runs `arguments[0]` (looked up on PATH when it has no `/`) with exactly these arguments,
  // never through a shell, in the directory `directory` (the current one when empty), with
  // standard input from /dev/null, and waits for it. Its standard output and standard error
  // are collected in `output` when it is given, else they go to ours.
  virtual ProgramRun run_program(const std::vector<std::string>& arguments,
                                 const std::string& directory, std::string* output);

  // Ends the program with `status`.
  [[noreturn]] virtual void exit_program(int status);
};

}  // namespace kvel::platform
