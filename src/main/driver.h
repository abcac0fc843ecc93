// The compile-and-run driver: compiles every line of the script buffer into a command record,
// asks whether to run when there were messages, then runs the records one line at a time.
// It also reads include files for the parser, runs BIGFILE files for the interpreter, and
// gives the installation paths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/run_ports.h"

namespace kvel {

namespace platform {
class FileSystem;
}
class AbortControl;
class Console;
class GraphicsState;
class InstallPaths;
class Interpreter;
class KeyReader;
class Messages;
class Parser;
class ProgramStore;
class StatusLine;
class Subroutines;
class TextBuffer;
class Tokenizer;
class Variables;

// What the driver compiles from, compiles and runs with.
struct DriverServices {
  TextBuffer& buffer;
  platform::FileSystem& files;
  Messages& messages;
  Console& console;
  AbortControl& abort;
  StatusLine& status_line;
  KeyReader& keys;
  Tokenizer& tokenizer;
  Parser& parser;
  ProgramStore& program;
  Subroutines& subroutines;
  Interpreter& interpreter;
  Variables& variables;
  GraphicsState& graphics;
  const InstallPaths& paths;
  // Start-up's trace flag: each source line and each line run is printed.
  const int& trace_flag;
};

class Driver final : public ScriptFiles, private RunTrace {
 public:
  static constexpr int kLineBufferSize = 200;   // a source line, continuation included
  static constexpr int kIncludeSlots = 9;       // include files open at once
  static constexpr int kIncludeLineLength = 190;

  explicit Driver(const DriverServices& services);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  ~Driver();

  // Compiles and runs the script buffer.
  void compile_and_run();

  // The compile pass alone (steps up to the end-of-input check); false when it was stopped by
  // the user. The records stay stored until release_records.
  bool compile_pass();
  void release_records();

  // Called by the parser for INCLUDE: the file's lines are compiled next.
  void open_include(std::string_view name) override;
  // Called by the interpreter for BIGFILE: compiles and runs the file line by line.
  void run_bigfile(std::string_view name) override;

  // The next line to compile, or false at the end; `line_number` is set only for lines of the
  // script buffer (lines of include files keep the number of their INCLUDE line).
  bool next_source_line(int& line_number, std::string& line);

  // The installation paths (kept here for the callers that ask the driver).
  std::string font_path(std::string_view name) const;
  std::string exe_path(std::string_view name) const;
  std::string bgi_path() const;

  // The stored records, 1 to line_count() (kept in the program store).
  int line_count() const;
  // The editor line on which record `record`'s command starts (the line of the INCLUDE for
  // the lines of an included file).
  int source_line(int record) const;
  std::span<const std::uint32_t> record(int index) const;
  int table_capacity() const;

 private:
  bool next_line(int& line_number, std::string_view& text, std::string& read);
  void close_includes();
  void before_line(int line) override;

  DriverServices m_services;
  int m_next_editor_line = 1;
  std::FILE* m_includes[kIncludeSlots + 1] = {};  // slots 1 to 9
  std::string m_include_names[kIncludeSlots + 1];
  int m_include_depth = 0;
};

}  // namespace kvel
