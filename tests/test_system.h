// A whole kvel system for tests, built in one line: a scripted keyboard, the in-memory text
// screen, a fake clock and environment, a heap that can be made to fail, and files in a
// scratch directory of their own.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "main/batch_session.h"
#include "main/context.h"
#include "platform/files.h"
#include "platform/graphics_presenter.h"
#include "platform/keyboard.h"
#include "platform/scripted_pointer.h"
#include "platform/system.h"
#include "platform/text_screen.h"

namespace kvel::testing {

// System services with a fixed environment, a clock that records delays instead of sleeping,
// a settable amount of free memory and a heap whose failures tests choose.
class FakeSystem : public platform::System {
 public:
  std::string program_path(const std::string&) override { return program; }
  std::optional<std::string> getenv(const std::string& name) override;
  std::int64_t free_memory() override { return free_bytes; }
  void* heap_alloc(std::size_t size) override;
  void* heap_zalloc(std::size_t size) override;
  void delay_ms(int milliseconds) override { delays.push_back(milliseconds); }
  int run_interactive(const std::string& command) override {
    shell_runs.push_back(command);
    return 0;
  }

  std::string program = "/opt/kvel/kvel";
  std::map<std::string, std::string> environment;
  std::int64_t free_bytes = 1 << 30;
  std::vector<int> delays;
  std::vector<std::string> shell_runs;
  // The next `failing_allocations` heap requests fail.
  int failing_allocations = 0;
  // Heap requests counted from 1; from number `fail_from_allocation` on (when not 0) all fail.
  long allocations = 0;
  long fail_from_allocation = 0;

  // With `exit_throws`, the end of the program throws ProgramExit instead of exiting, so that
  // a test can look at what the fatal abort left behind without a child process.
  struct ProgramExit {
    int status;
  };
  bool exit_throws = false;
  [[noreturn]] void exit_program(int status) override {
    if (exit_throws) throw ProgramExit{status};
    System::exit_program(status);
  }
};

// The disk, with failures that a test switches on: each counter, when positive, makes that
// many of the next operations of its kind fail with `error`.
class FaultyFileSystem : public platform::FileSystem {
 public:
  using FileSystem::FileSystem;
  platform::File open_read(std::string_view name, int& error) override;
  platform::File create_write(std::string_view name, int& error) override;
  platform::File create_unique(std::string_view prefix, std::string& created, int& error) override;
  bool write(platform::File& file, const void* data, std::size_t size) override;
  platform::FileResult flush_to_disk(platform::File& file) override;
  platform::FileResult close(platform::File& file) override;
  platform::FileResult rename(std::string_view from, std::string_view to) override;
  platform::FileResult remove(std::string_view name) override;
  platform::FileResult share(platform::File& file) override;
  platform::FileResult copy_attributes(platform::File& file, const platform::FileInfo& info) override;
  platform::FileResult link_unique(std::string_view existing, std::string_view prefix,
                                   std::string& created) override;
  std::vector<std::string> find_files(std::string_view where, std::size_t limit,
                                      int& error) override;
  std::vector<std::string> find_directories(std::string_view where, std::size_t limit,
                                            int& error) override;

  int fail_opens = 0;
  int fail_creates = 0;
  int fail_writes = 0;
  int writes_before_failure = 0;  // successful writes before fail_writes starts to count
  int fail_flushes = 0;
  int fail_closes = 0;
  int fail_renames = 0;
  int renames_before_failure = 0;
  int fail_links = 0;   // with link_error: a file system without hard links
  int link_error = 1;   // EPERM
  // Directory searches fail with `error` while this is set (a directory root cannot be kept
  // out of, as tests run as root).
  bool searches_fail = false;
  int error = 28;  // ENOSPC
  // Every operation above counted from 1; operation number `fail_operation` (when not 0)
  // fails, whatever its kind.
  int operations = 0;
  int fail_operation = 0;
  // Called after each operation above has been done (or failed), with its number and its
  // kind ("write", "rename", ...): a test stops or ends the process there.
  std::function<void(int operation, std::string_view kind)> after_operation;

 private:
  bool operation_fails() { return ++operations == fail_operation; }
  template <typename Result>
  Result done(std::string_view kind, Result result) {
    if (after_operation) after_operation(operations, kind);
    return result;
  }
};

// A directory of its own under the system's temporary directory, removed at the end.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names in the directory (or in its subdirectory `sub`), sorted.
  std::vector<std::string> names(const std::string& sub = "") const;

 private:
  std::string m_path;
};

// Everything below a directory, links not followed: each path (from below `root`) with its
// kind and contents, a link with its target, so that two snapshots differ when anything
// below was written, made, removed or replaced.
std::map<std::string, std::string> tree_snapshot(const std::string& root);

// Appends what is written to it to `text`, up to `limit` bytes (the piece that reaches the
// limit whole).
class StringSink final : public platform::TextSink {
 public:
  explicit StringSink(std::string& text, std::size_t limit = std::string::npos)
      : m_text(text), m_limit(limit) {}
  void write(std::string_view piece) override {
    if (m_text.size() < m_limit) m_text += piece;
  }

 private:
  std::string& m_text;
  std::size_t m_limit;
};

struct TestSystem {
  TestSystem();
  // The characters of screen row `row` (1-based), trailing blanks removed.
  std::string row(int row) const;
  // The stored message lines of the last compile without the "=== " source echoes.
  std::vector<std::string> messages() const;
  // The end of a drawing runs the interactive drawing mode, as in kvel. Without this call it
  // only waits for RETURN or ESC, so that a keyboard that answers RETURN when it is empty
  // ends every drawing.
  void use_interactive_mode();

  ScratchDirectory scratch;
  FakeSystem system;
  FaultyFileSystem files{scratch.path()};
  platform::ScriptedKeyboard keyboard;
  platform::TextScreen screen;
  // The graphics screen stays off screen; its mouse is scripted (and absent until a test
  // makes it present).
  platform::ScriptedPresenter presenter;

 private:
  // Drawings end with the plain wait unless a test asks for the drawing mode.
  BatchDrawingSession m_batch_session;

 public:
  Context context;
  // The console output printed so far.
  std::string console;

 private:
  StringSink m_console_sink{console};
};

// The interpreter's drawing commands with MARKER handed to `marker` (POSTSCRIPT and PLOTTER
// do nothing), for tests that look at what reaches a marker:
// `MarkerSpy spy(...); ctx.interpreter.connect({.commands = &spy});`.
struct MarkerSpy final : DrawingCommands {
  explicit MarkerSpy(std::function<void(int number, double size)> take) : marker(std::move(take)) {}
  void draw_marker(int number, double size) override { marker(number, size); }
  void include_eps(std::string_view, double, double) override {}
  void use_plotter_fonts() override {}
  std::function<void(int number, double size)> marker;
};

}  // namespace kvel::testing
