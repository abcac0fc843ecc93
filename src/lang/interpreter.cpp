#include "lang/interpreter.h"

#include "main/context.h"

namespace kvel {

void Interpreter::do_pcode(int& line, std::span<const std::uint32_t> record, int& stop_index) {
  m_context.messages.message_line = line;
  ++records_run;
  stop_index = 0;
  if (record.empty() || record[0] == 0) return;
  stop_index = 1;
}

void Interpreter::reset() { records_run = 0; }

}  // namespace kvel
