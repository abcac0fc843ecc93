// The compile-and-run driver: compiles every line of the script buffer into a command record,
// asks whether to run when there were messages, then runs the records one line at a time.
// It also reads include files for the parser, runs BIGFILE files for the interpreter, and
// gives the installation paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvel {

class Context;

class Driver {
 public:
  explicit Driver(Context& context);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  ~Driver();

  // Compiles and runs the script buffer.
  void compile_and_run();
  // Called by the parser for INCLUDE: the file's lines are compiled next.
  void open_include(std::string_view name);
  // Called by the interpreter for BIGFILE: compiles and runs the file line by line.
  void run_bigfile(std::string_view name);

  // program_dir + "font/" + name, program_dir + "exe/" + name.
  std::string font_path(std::string_view name) const;
  std::string exe_path(std::string_view name) const;
  // VEL_BGI when set, else the exe directory.
  std::string bgi_path() const;

 private:
  Context& m_context;
};

}  // namespace kvel
