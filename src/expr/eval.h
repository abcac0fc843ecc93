// The expression evaluator `eval`: runs one compiled expression (or returns a pre-converted
// integer) and hands back its value, and gives every built-in function its meaning.
#pragma once

#include <cstdint>
#include <ctime>
#include <random>
#include <span>
#include <string>

#include "expr/expr_code.h"
#include "expr/number_program.h"
#include "expr/value_stack.h"
#include "expr/variables.h"

#include "platform/system.h"

namespace kvel {

class Messages;
struct ExpressionPorts;
class BuiltinCall;

class Evaluator {
 public:
  static constexpr int kLongExpression = 1000;  // longer expressions are reported
  static constexpr int kStringResult = 511;     // characters of one string result

  Evaluator(Messages& messages, Variables& variables, platform::System& system,
            const ExpressionPorts& ports)
      : m_messages(messages), m_variables(variables), m_system(system), m_ports(ports) {}

  // Evaluates the expression operand at word `position` of `code` and leaves `position` just
  // past it. `value` receives the 8 bytes of the result (a double or a packed integer),
  // `text` the string of a String result (else ""), `type` the result type. A pre-converted
  // integer (8, value) sets `value` only.
  void eval(std::span<const std::uint32_t> code, int& position, ExprValue& value,
            std::string& text, int& type) {
    if (lone_number(code, position, value)) {
      text.clear();
      type = kTypeNumber;
      return;
    }
    const ExprOperand operand = read_operand(code, position);
    eval_operand(code, operand, position, value, text, type);
  }
  // The value of a numeric operand; 0 when it gave a string.
  [[gnu::always_inline]] double eval_number(std::span<const std::uint32_t> code, int& position) {
    ExprValue value;
    if (lone_number(code, position, value)) return value.number();
    return eval_number_body(code, position);
  }

  // Runs a decoded number operand as eval would run its words, the value in `value`; false
  // (nothing run) while the stack has no room for it, when eval must run the words and report.
  [[gnu::always_inline]] bool run_number_program(const NumberProgram& program,
                                                 ExprValue& value) {
    // A lone constant or variable is read straight off, as lone_number does.
    if (program.steps().size() == 1 && !m_stack.full()) {
      const NumberProgram::Step& step = program.steps().front();
      using Kind = NumberProgram::Step::Kind;
      switch (step.kind) {
        case Kind::Constant: value = ExprValue::from_number(step.constant); return true;
        case Kind::Global: value = *step.global; return true;
        case Kind::Variable: value = m_variables.get_number(step.index); return true;
        case Kind::VariableConstant:  // `n<2`, `n-1`
          value = ExprValue::from_number(number_operator(
              step.op, m_variables.get_number(step.index).number(), step.factor));
          return true;
        default: break;
      }
    }
    // An empty program (one that did not decode) has depth 0.
    if (program.depth() == 0 || program.depth() > ValueStack::kCapacity - m_stack.top())
      return false;
    return run_steps(program, value);
  }

  ValueStack& stack() { return m_stack; }

  // A lone constant or numeric variable, the commonest operand, is read straight off: `value`
  // is set and `position` moves past it. False for any other operand, and while the stack is
  // full (the body's run reports that).
  [[gnu::always_inline]] bool lone_number(std::span<const std::uint32_t> code, int& position,
                                          ExprValue& value) {
    const LoneNumber lone = read_lone_number(code, position);
    if (lone.kind == LoneNumber::Kind::None || m_stack.full()) return false;
    value = lone.kind == LoneNumber::Kind::Constant ? ExprValue::from_number(lone.number)
                                                    : m_variables.get_number(lone.index);
    position = lone.end;
    return true;
  }

 private:
  friend class BuiltinCall;

  void eval_operand(std::span<const std::uint32_t> code, const ExprOperand& operand,
                    int& position, ExprValue& value, std::string& text, int& type);
  bool run_steps(const NumberProgram& program, ExprValue& value);
  double call_step(const NumberProgram::Step& step, const double* t, int n);
  // eval_number past the lone numbers: the operand's body runs.
  double eval_number_body(std::span<const std::uint32_t> code, int& position);
  [[gnu::always_inline]] void run_body(std::span<const std::uint32_t> code,
                                       const ExprOperand& operand, ExprValue& value,
                                       std::string& text, int& type);
  // A binary operator on two numbers.
  [[gnu::always_inline]] double number_operator(Operator op, double below, double top) {
    switch (op) {
      case Operator::Add: return below + top;
      case Operator::Subtract: return below - top;
      case Operator::Multiply: return below * top;
      case Operator::Divide: return top == 0 ? divide_by_zero(below, top) : below / top;
      case Operator::Power: return power(below, top);
      case Operator::Equal: return below == top;
      case Operator::Less: return below < top;
      case Operator::LessEqual: return below <= top;
      case Operator::Greater: return below > top;
      case Operator::GreaterEqual: return below >= top;
      case Operator::NotEqual: return below != top;
      case Operator::And: return below == 0 ? 0 : (top != 0);
      case Operator::Or: return below != 0 ? 1 : (top != 0);
    }
    return 0;
  }
  [[gnu::cold, gnu::noinline]] double divide_by_zero(double below, double top);
  void string_operator(Operator op, int sp, int& type);
  bool run_builtin(int id, int base, int& type);
  bool check_operands(int needed, int base, std::uint32_t code);
  void set_result_string(int position, std::string text);
  double power(double below, double top);

  Messages& m_messages;
  Variables& m_variables;
  platform::System& m_system;
  const ExpressionPorts& m_ports;
  ValueStack m_stack;
  std::string m_work;  // a string variable's text on its way to the stack
  std::minstd_rand m_random{1};
};

// One call of a built-in function as the function of its row sees it: the operands (from 0,
// the last one on top of the stack), the result, which takes the place of the first operand,
// and what the functions use of the evaluator.
class BuiltinCall {
 public:
  BuiltinCall(Evaluator& evaluator, int first) : m_evaluator(evaluator), m_first(first) {}

  double number(int k) const { return m_evaluator.m_stack.number(m_first + k).number(); }
  std::string_view string(int k) const { return m_evaluator.m_stack.string(m_first + k); }

  // The result, in place of the operands; false when it does not fit on the stack.
  bool give_number(double x);
  bool give_packed(std::int32_t value);
  bool give_string(std::string text);  // cut to the longest string result

  // Reports a math function's argument outside its domain (or its result out of range) as
  // the math library does, and gives the substitute result.
  double math_error(const char* function, const char* kind, double substitute);
  double power(double below, double top) { return m_evaluator.power(below, top); }
  // RND's next number in [0, 1).
  double random_unit();
  std::time_t now() { return m_evaluator.m_system.now(); }
  const ExpressionPorts& ports() const { return m_evaluator.m_ports; }

 private:
  Evaluator& m_evaluator;
  int m_first;
};

}  // namespace kvel
