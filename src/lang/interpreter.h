// The p-code interpreter: runs one command record per call and keeps the run state of the
// language's control flow. The commands' actions come with the graphics core; until then a
// record is visited and its line number set, and nothing is drawn.
#pragma once

#include <cstdint>
#include <span>

namespace kvel {

class Context;

class Interpreter {
 public:
  explicit Interpreter(Context& context) : m_context(context) {}

  // Runs `record`; may change `line` to move the run to another line (the caller continues
  // with the line after it). `stop_index` receives the read index at which the command ended.
  void do_pcode(int& line, std::span<const std::uint32_t> record, int& stop_index);

  // Clears the per-compile run state (not size_seen, which the driver clears).
  void reset();

  int size_seen = 0;
  int records_run = 0;  // records handed to do_pcode since the last reset

 private:
  Context& m_context;
};

}  // namespace kvel
