// The subroutine table, as the compiler fills it: every SUB line defines a subroutine by name
// with its parameters (local variables 200, 201, ...) and its END SUB closes it with the lines
// it spans. The expression compiler finds subroutines here by name; subroutine numbers are
// slot numbers and appear in p-code (expression code 200 + number, the SUB record).
//
// At run time `sub_call` runs a subroutine as a function: the arguments are bound to the
// parameters in a fresh local frame, the body's stored lines run through the interpreter, and
// the value of the return cell (which RETURN writes and every call gives back to its caller
// afterwards) is the call's result.
#pragma once

#include <array>
#include <string_view>

#include "expr/expression_ports.h"

namespace kvel {

class AbortControl;
class Interpreter;
class Memory;
class Messages;
class Variables;

// What the subroutine table uses: the allocator for its names, the variable store for the
// parameters and the local frames, the abort test, and the interpreter that runs a called
// body's lines.
struct SubroutineServices {
  Memory& memory;
  Messages& messages;
  Variables& variables;
  AbortControl& abort;
  Interpreter& interpreter;
};

class Subroutines final : public UserFunctions {
 public:
  static constexpr int kMaxSubroutines = 99;  // slots 1..99
  static constexpr int kMaxParameters = SubroutineSignature::kMaxParameters;  // 19
  // The name an earlier definition gets when its name is defined again: no token matches it.
  static constexpr std::string_view kHiddenName = "^";

  struct Record {
    char* name = nullptr;  // as upper-cased by the tokenizer; owned
    int result_type = 0;   // 0 for every subroutine
    int parameter_count = 0;
    std::array<int, kMaxParameters + 1> parameter_types{};        // index 1..count
    std::array<char*, kMaxParameters + 1> parameter_names{};      // index 1..count; owned
    int start_line = 0;  // record index of the SUB line
    int end_line = 0;    // record index of the END SUB line; 0 while the definition is open
  };

  struct Lines {
    int start = 0;
    int end = 0;
  };

  explicit Subroutines(const SubroutineServices& services);
  Subroutines(const Subroutines&) = delete;
  Subroutines& operator=(const Subroutines&) = delete;
  ~Subroutines();

  // A new subroutine at count + 1; an earlier one of the same name is renamed "^". Returns
  // its number, or 0 (reported) when the table is full.
  int define_subroutine(std::string_view name);
  // The next parameter of subroutine `number`: a local variable of that name (local naming is
  // on) whose type becomes the parameter's type. False (reported) beyond 19 parameters or for
  // a number that is not defined.
  bool add_parameter(int number, std::string_view name);
  // Records the lines a definition spans; "idx is out of range " for an undefined number.
  void set_subroutine_lines(int number, int start, int end);
  // The lines of subroutine `number` (both 0 for an undefined number).
  Lines subroutine_lines(int number) const;
  // The subroutine of that name (exact), searched from slot 1 upward; number 0 when absent.
  SubroutineSignature find_subroutine(std::string_view name) const override;
  // Empties the table (the start of every compile). The return cell keeps its value.
  void reset_subroutines();

  // Runs subroutine `number` as a function: pops its arguments from `stack` (the last one on
  // top) into its parameters and pushes the return cell's value after the body has run.
  // RETURN does not leave the body; a body that runs no RETURN gives the value the cell held
  // when the call began. The caller's return cell is put back afterwards.
  void sub_call(int number, ValueStack& stack) override;
  int call_arguments(int number) const override;
  double call_numbers(int number, const double* arguments, ValueStack& stack) override;
  // The return cell: RETURN writes it; 0 when the program starts, never reset.
  void set_return_value(double value) { m_return_value = value; }
  double return_value() const { return m_return_value; }

  int count() const { return m_count; }
  // The record of subroutine `number` (1..count()), or none.
  const Record* record(int number) const;

 private:
  void release(Record& record);
  // The body of a call whose arguments are bound in its new frame: gives the return cell's
  // value after it, puts the caller's back and drops the frame.
  double run_called(int number, const Record& called, double caller_value);

  Memory& m_memory;
  Messages& m_messages;
  Variables& m_variables;
  AbortControl& m_abort;
  Interpreter& m_interpreter;
  std::array<Record, kMaxSubroutines + 1> m_records{};  // slot 0 unused
  int m_count = 0;
  double m_return_value = 0;
};

}  // namespace kvel
