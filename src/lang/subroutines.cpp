#include "lang/subroutines.h"

#include <string>

#include "base/abort.h"
#include "base/memory.h"
#include "base/messages.h"
#include "expr/expr_texts.h"
#include "expr/value_stack.h"
#include "expr/variables.h"
#include "lang/interpreter.h"

namespace kvel {

namespace {

// The subroutines' messages (printf formats, checked against their arguments where they are used).
namespace texts {
constexpr const char* kTooManySubs = "Too many subroutines defined, {%.40s} not added \n";
constexpr const char* kTooManyParameters = "Too many parameters in sub, {%.40s} not added \n";
constexpr const char* kIndexOutOfRange = "idx is out of range \n";
constexpr const char* kNotDefined = "Subroutine %d is not defined \n";
constexpr const char* kTooFewArguments = "parameters in sub_call, not enough **\n";
constexpr const char* kNoEndSub = "SUB {%.40s} has no END SUB, it cannot be called \n";
}  // namespace texts

}  // namespace

// The table starts empty.
Subroutines::Subroutines(const SubroutineServices& services)
    : m_memory(services.memory),
      m_messages(services.messages),
      m_variables(services.variables),
      m_abort(services.abort),
      m_interpreter(services.interpreter) {}

// Releases every record's texts.
Subroutines::~Subroutines() { reset_subroutines(); }

// Frees a record's name and parameter names and empties it.
void Subroutines::release(Record& record) {
  Memory& memory = m_memory;
  memory.mem_free(record.name, "sub name");
  for (char*& parameter : record.parameter_names) memory.mem_free(parameter, "sub parameter");
  record = Record{};
}

// define_subroutine: hides an earlier definition of the name and adds a new record.
int Subroutines::define_subroutine(std::string_view name) {
  for (int i = 1; i <= m_count; ++i) {
    Record& earlier = m_records[static_cast<std::size_t>(i)];
    if (name == earlier.name) {
      m_memory.mem_free(earlier.name, "sub name");
      earlier.name = m_memory.mem_strdup(kHiddenName);
    }
  }
  if (m_count >= kMaxSubroutines) {
    std::string shown(name);
    m_messages.emit_message(texts::kTooManySubs, shown.c_str());
    return 0;
  }
  Record& record = m_records[static_cast<std::size_t>(++m_count)];
  record.name = m_memory.mem_strdup(name);
  return m_count;
}

// add_parameter: the next parameter, created as a local variable.
bool Subroutines::add_parameter(int number, std::string_view name) {
  if (number < 1 || number > m_count) return false;
  Record& record = m_records[static_cast<std::size_t>(number)];
  if (record.parameter_count >= kMaxParameters) {
    std::string shown(name);
    m_messages.emit_message(texts::kTooManyParameters, shown.c_str());
    return false;
  }
  auto index = static_cast<std::size_t>(++record.parameter_count);
  m_memory.mem_free(record.parameter_names[index], "sub parameter");
  record.parameter_names[index] = m_memory.mem_strdup(name);
  record.parameter_types[index] = m_variables.create_variable(name).type;
  return true;
}

// set_subroutine_lines: the SUB and END SUB lines of a definition.
void Subroutines::set_subroutine_lines(int number, int start, int end) {
  if (number < 1 || number > m_count) {
    m_messages.emit_message(texts::kIndexOutOfRange);
    return;
  }
  Record& record = m_records[static_cast<std::size_t>(number)];
  record.start_line = start;
  record.end_line = end;
}

// subroutine_lines: the lines recorded for a definition.
Subroutines::Lines Subroutines::subroutine_lines(int number) const {
  if (number < 1 || number > m_count) return {};
  const Record& record = m_records[static_cast<std::size_t>(number)];
  return {record.start_line, record.end_line};
}

// find_subroutine: the first slot whose name matches, with its signature.
SubroutineSignature Subroutines::find_subroutine(std::string_view name) const {
  SubroutineSignature signature;
  for (int i = 1; i <= m_count; ++i) {
    const Record& record = m_records[static_cast<std::size_t>(i)];
    if (name != record.name) continue;
    signature.number = i;
    signature.result_type = record.result_type;
    signature.parameter_count = record.parameter_count;
    for (int k = 1; k <= record.parameter_count; ++k)
      signature.parameter_types[static_cast<std::size_t>(k)] =
          record.parameter_types[static_cast<std::size_t>(k)];
    break;
  }
  return signature;
}

// reset_subroutines: every record released, the count 0.
void Subroutines::reset_subroutines() {
  for (int i = 1; i <= m_count; ++i) release(m_records[static_cast<std::size_t>(i)]);
  m_count = 0;
}

// record: the record of a defined subroutine.
const Subroutines::Record* Subroutines::record(int number) const {
  if (number < 1 || number > m_count) return nullptr;
  return &m_records[static_cast<std::size_t>(number)];
}

// A defined subroutine takes its parameters off the stack, also when its call is refused.
int Subroutines::call_arguments(int number) const {
  const Record* called = record(number);
  return called ? called->parameter_count : -1;
}

inline double Subroutines::run_called(int number, const Record& called, double caller_value) {
  if (called.end_line == 0) {
    m_messages.emit_message(texts::kNoEndSub, called.name);
  } else {
    // The body's lines run as in the main run loop; a command may move the line (NEXT, a
    // block's end). A loop without end in the body stops at Esc like the main run.
    const Messages::LineMark caller_line = m_messages.line_mark();
    m_interpreter.run_body(number, called.start_line + 1, called.end_line);
    m_messages.restore_line(caller_line);
  }
  const double result = m_return_value;
  m_return_value = caller_value;
  m_variables.pop_local_frame();
  return result;
}

// sub_call: binds the arguments, runs the body's lines, pushes the result.
void Subroutines::sub_call(int number, ValueStack& stack) {
  Messages& messages = m_messages;
  Variables& variables = m_variables;
  const double caller_value = m_return_value;
  auto give_result = [&](double value) {
    if (!stack.push_number(ExprValue::from_number(value)))
      messages.emit_message(expr_texts::kStackFull, ValueStack::kCapacity);
  };
  const Record* called = record(number);
  if (!called) {
    messages.emit_message(texts::kNotDefined, number);
    give_result(caller_value);
    return;
  }
  // The frames bound the depth of calls within calls (a recursion without end stops here).
  // A refused call still takes its arguments off the stack, so the expression around it
  // sees only the call's result.
  if (!variables.push_local_frame()) {
    for (int k = 0; k < called->parameter_count && stack.top() > 0; ++k) stack.pop();
    give_result(caller_value);
    return;
  }
  if (stack.top() < called->parameter_count)
    messages.emit_message(texts::kTooFewArguments);
  // The last argument is on top and goes to the last parameter. A parameter the stack has no
  // value for gets 0 or the empty string.
  for (int k = called->parameter_count; k >= 1; --k) {
    const int local = Variables::kLocalBase - 1 + k;
    if (called->parameter_types[static_cast<std::size_t>(k)] == kTypeNumber)
      variables.set_number(local, stack.number(stack.top()));
    else
      variables.set_string(local, stack.string(stack.top()));
    stack.pop();
  }

  give_result(run_called(number, *called, caller_value));
}

// call_numbers: sub_call with the arguments bound from `arguments`: a number program calls a
// defined subroutine with as many arguments as it takes, so neither "not enough" nor an
// argument taken off the stack by a refused call arises.
double Subroutines::call_numbers(int number, const double* arguments, ValueStack& stack) {
  const Record* called = record(number);
  if (!called) return UserFunctions::call_numbers(number, arguments, stack);
  const double caller_value = m_return_value;
  Variables& variables = m_variables;
  if (!variables.push_local_frame()) return caller_value;
  // A string parameter given a number gets the empty string, as from the stack.
  for (int k = called->parameter_count; k >= 1; --k) {
    const int local = Variables::kLocalBase - 1 + k;
    if (called->parameter_types[static_cast<std::size_t>(k)] == kTypeNumber)
      variables.set_number(local, ExprValue::from_number(arguments[k - 1]));
    else
      variables.set_string(local, "");
  }
  return run_called(number, *called, caller_value);
}


}  // namespace kvel
