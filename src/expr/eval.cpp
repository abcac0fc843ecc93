#include "expr/eval.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/ascii.h"
#include "expr/function_table.h"
#include "base/record.h"
#include "base/messages.h"
#include "expr/expression_ports.h"
#include "expr/variables.h"
#include "expr/expr_texts.h"
#include "platform/c_numbers.h"

namespace kvel {

namespace {

// Reports a math function's argument outside its domain (or its result out of range) as the
// math library does, and gives the substitute result.
double math_error(Messages& messages, const char* function, const char* kind, double substitute) {
  messages.emit_message(expr_texts::kMathError, function, kind);
  return substitute;
}

}  // namespace

// A division by zero is reported and gives the left operand.
double Evaluator::divide_by_zero(double below, double top) {
  m_messages.emit_message(expr_texts::kDivideByZero, platform::format_c_number(below).c_str(),
                          platform::format_c_number(top).c_str());
  return below;
}

// run_body: the body of a compiled expression, its result in `value`, `text` and `type`.
inline void Evaluator::run_body(std::span<const std::uint32_t> code, const ExprOperand& operand,
                         ExprValue& value, std::string& text, int& type) {
  Messages& messages = m_messages;
  const int base = m_stack.top();  // this evaluation's items start above here
  ExprBodyReader reader(code, operand);
  ExprItem item;

  // The commonest bodies hold numbers and number operators only: they run on a stack of
  // their own, without the shared stack's checks and type marks. The first item of another
  // kind (or one the shared stack would refuse) hands the numbers over to the shared stack,
  // and the general loop below goes on from that item.
  {
    std::uint64_t numbers[ValueStack::kCapacity];  // the values' bits, left uninitialised
    const int room = ValueStack::kCapacity - base;
    int count = 0;
    bool handed_over = false;
    while (reader.more()) {
      int index = 0;
      double number = 0;
      Operator op = Operator::Add;
      if (count < room && reader.take_number_variable(index)) {
        numbers[count++] = m_variables.get_number(index).bits;
        continue;
      }
      if (count < room && reader.take_number_constant(number)) {
        numbers[count++] = ExprValue::from_number(number).bits;
        continue;
      }
      if (count >= 2 && reader.take_number_operator(op)) {
        --count;
        numbers[count - 1] = ExprValue::from_number(
            number_operator(op, ExprValue{numbers[count - 1]}.number(),
                            ExprValue{numbers[count]}.number())).bits;
        continue;
      }
      item = reader.next();
      if (item.kind == ExprItem::Kind::Number && count < room) {
        numbers[count++] = ExprValue::from_number(item.number).bits;
      } else if (item.kind == ExprItem::Kind::NumberVariable && count < room) {
        numbers[count++] = m_variables.get_number(item.index).bits;
      } else if (item.kind == ExprItem::Kind::NumberOperator && count >= 2) {
        --count;
        numbers[count - 1] = ExprValue::from_number(
            number_operator(item.op, ExprValue{numbers[count - 1]}.number(),
                            ExprValue{numbers[count]}.number())).bits;
      } else if (item.kind != ExprItem::Kind::Nested) {
        handed_over = true;
        break;
      }
    }
    if (count > 0) type = kTypeNumber;
    if (!handed_over && count == 1) {
      value = ExprValue{numbers[0]};
      text.clear();
      return;
    }
    for (int i = 0; i < count; ++i) m_stack.push_number(ExprValue{numbers[i]});
    if (!handed_over) item.kind = ExprItem::Kind::Nested;  // nothing left to run
  }

  bool ok = true;
  bool halted = false;  // stopped by a missing operand, no further report
  for (bool first = true; ok && (first || reader.more()); first = false) {
    if (!first) item = reader.next();
    const int sp = m_stack.top();
    switch (item.kind) {
      case ExprItem::Kind::Nested: break;  // a nested argument's body simply follows
      case ExprItem::Kind::Number:
        ok = m_stack.push_number(ExprValue::from_number(item.number));
        type = kTypeNumber;
        break;
      case ExprItem::Kind::NumberVariable:
        ok = m_stack.push_number(m_variables.get_number(item.index));
        type = kTypeNumber;
        break;
      case ExprItem::Kind::StringVariable:
        m_work.clear();
        m_variables.get_string(item.index, m_work);
        ok = m_stack.push_string(m_work);
        type = kTypeString;
        break;
      case ExprItem::Kind::String:
        ok = m_stack.push_string(item.text);
        type = kTypeString;
        break;
      case ExprItem::Kind::NumberOperator:
        if (!(ok = check_operands(2, base, item.code))) {
          halted = true;
          break;
        }
        {
          const double result = number_operator(item.op, m_stack.number(sp - 1).number(),
                                                m_stack.number(sp).number());
          m_stack.pop();
          m_stack.set_number(sp - 1, ExprValue::from_number(result));
        }
        break;
      case ExprItem::Kind::StringOperator:
        if (!(ok = check_operands(2, base, item.code))) {
          halted = true;
          break;
        }
        string_operator(item.op, sp, type);
        break;
      case ExprItem::Kind::Builtin:
        if (item.index <= kHighestBuiltinId)
          ok = run_builtin(item.index, base, type);
        else
          messages.emit_message(expr_texts::kUnknownPrimitive,
                                static_cast<int>(item.code), item.at);
        break;
      case ExprItem::Kind::Subroutine:
        m_ports.functions->sub_call(item.index, m_stack);
        type = kTypeNumber;
        break;
      case ExprItem::Kind::Unknown:
        messages.emit_message(expr_texts::kUnknownPrimitive,
                              static_cast<int>(item.code), item.at);
        break;
      case ExprItem::Kind::CutShort:
        messages.emit_message(expr_texts::kCodeCutShort, item.at);
        ok = false;
        halted = true;
        break;
    }
    if (!ok && !halted && m_stack.full())
      messages.emit_message(expr_texts::kStackFull,
                            ValueStack::kCapacity);
  }

  if (!ok) {
    m_stack.set_top(base);
    value = ExprValue::from_number(0);
    text.clear();
    type = kTypeNumber;
    return;
  }
  const int top = m_stack.top();
  if (top != base + 1)
    messages.emit_message(expr_texts::kStackStuffedUp, top - base - 1);
  if (top <= base) {
    value = ExprValue::from_number(0);
    text.clear();
    return;
  }
  value = m_stack.number(top);
  text.clear();
  if (type == kTypeString) text.assign(m_stack.string(top));
  m_stack.set_top(base);
}

// A binary operator whose left operand is the string at `sp - 1`: + joins, the comparisons
// give a number, the others keep the left string.
void Evaluator::string_operator(Operator op, int sp, int& type) {
  std::string_view below = m_stack.string(sp - 1);
  std::string_view top = m_stack.string(sp);
  if (op == Operator::Add) {
    // The joined text is built in a string of its own, because its target is the slot that the
    // left operand is read from.
    std::string joined;
    joined.reserve(below.size() + top.size());
    joined.append(below).append(top);
    m_stack.pop();
    set_result_string(sp - 1, std::move(joined));
    type = kTypeString;
  } else if (op >= Operator::Equal && op <= Operator::NotEqual) {
    // The range test above relies on the six comparisons standing together in Operator, from Equal
    // to NotEqual. The order is by character code, so "Z" comes before "a", and "ab" before "abc".
    int order = below.compare(top);
    bool holds = false;
    switch (op) {
      case Operator::Equal: holds = order == 0; break;
      case Operator::Less: holds = order < 0; break;
      case Operator::LessEqual: holds = order <= 0; break;
      case Operator::Greater: holds = order > 0; break;
      case Operator::GreaterEqual: holds = order >= 0; break;
      default: holds = order != 0; break;
    }
    m_stack.pop();
    m_stack.set_number(sp - 1, ExprValue::from_number(holds ? 1.0 : 0.0));
    type = kTypeNumber;
  } else {
    // -, *, /, ^, .AND., .OR. have no meaning for strings: the left string is the result.
    m_messages.emit_message(expr_texts::kStringOperator,
                            operator_info(op).text.data());
    m_stack.pop();
  }
}

// eval_operand: eval for every operand but a lone number.
void Evaluator::eval_operand(std::span<const std::uint32_t> code, const ExprOperand& operand,
                             int& position, ExprValue& value, std::string& text, int& type) {
  Messages& messages = m_messages;
  // Compiled and Overrun go on to the length check below. The other forms are finished inside the
  // switch.
  switch (operand.form) {
    case ExprOperand::Form::Compiled:
    case ExprOperand::Form::Overrun: break;
    case ExprOperand::Form::Preconverted:
      // Only the value and the position are set, so the caller must have given `text` and `type`
      // their starting values.
      value = ExprValue::from_packed_word(operand.value);
      position = operand.end;
      return;
    case ExprOperand::Form::Missing:
    case ExprOperand::Form::NotExpression:
      // The position is not moved and the value is left alone, so the caller must not count on
      // having passed this operand.
      messages.emit_message(expr_texts::kNotAnExpression,
                            static_cast<long>(operand.head), position);
      return;
    case ExprOperand::Form::HeaderCut:
      messages.emit_message(expr_texts::kPastRecord, position);
      // Setting the position to the end of the code keeps the caller from reading on in a record
      // that is cut short.
      position = static_cast<int>(code.size());
      return;
  }
  // The length only brings a message, and the body is still run. An overrunning operand can
  // therefore give two messages.
  if (operand.length > static_cast<std::uint32_t>(kLongExpression))
    messages.emit_message(expr_texts::kSuspiciouslyLong, static_cast<int>(operand.length));
  if (operand.form == ExprOperand::Form::Overrun) {
    messages.emit_message(expr_texts::kPastRecord, position);
    position = static_cast<int>(code.size());
    value = ExprValue{};
    text.clear();
    type = kTypeNumber;
    return;
  }
  // The position is moved before the body runs, so the caller stands behind the operand even when
  // the evaluation fails.
  position = operand.end;
  run_body(code, operand, value, text, type);
}

static_assert(NumberProgram::kGlobalVariables == Variables::kGlobalSlots,
              "a number program reads the globals unchecked");

// The steps run with the top value in `top` and the values below it in `t`, bottom first from
// t[1] (a push moves the top down, so the first push puts nothing of use in t[0]).
bool Evaluator::run_steps(const NumberProgram& program, ExprValue& value) {
  using Kind = NumberProgram::Step::Kind;
  double t[NumberProgram::kSteps + 1];
  int n = 0;  // the values held, the top among them
  double top = 0;
  const std::span<const NumberProgram::Step> steps = program.steps();
  for (const NumberProgram::Step* step = steps.data(), *last = step + steps.size(); step != last;
       ++step) {
    switch (step->kind) {
      case Kind::Constant:
        t[n++] = top;
        top = step->constant;
        break;
      case Kind::Global:
        t[n++] = top;
        top = step->global->number();
        break;
      case Kind::Variable:
        t[n++] = top;
        top = m_variables.get_number(step->index).number();
        break;
      case Kind::Product:
        t[n++] = top;
        top = step->global->number() * step->factor;
        break;
      case Kind::GlobalConstant:
        t[n++] = top;
        top = number_operator(step->op, step->global->number(), step->factor);
        break;
      case Kind::VariableConstant:
        t[n++] = top;
        top = number_operator(step->op, m_variables.get_number(step->index).number(),
                              step->factor);
        break;
      case Kind::Operator: top = number_operator(step->op, t[--n], top); break;
      case Kind::Add: top = t[--n] + top; break;
      case Kind::Subtract: top = t[--n] - top; break;
      case Kind::Multiply: top = t[--n] * top; break;
      case Kind::ConstantOperator: top = number_operator(step->op, top, step->constant); break;
      case Kind::ConstantAdd: top = top + step->constant; break;
      case Kind::ConstantSubtract: top = top - step->constant; break;
      case Kind::ConstantMultiply: top = top * step->constant; break;
      case Kind::GlobalOperator:
        top = number_operator(step->op, top, step->global->number());
        break;
      case Kind::GlobalAdd: top = top + step->global->number(); break;
      case Kind::GlobalSubtract: top = top - step->global->number(); break;
      case Kind::GlobalMultiply: top = top * step->global->number(); break;
      case Kind::VariableOperator:
        top = number_operator(step->op, top, m_variables.get_number(step->index).number());
        break;
      case Kind::AddProduct: top = top + step->global->number() * step->factor; break;
      case Kind::SubtractProduct: top = top - step->global->number() * step->factor; break;
      case Kind::Call:
        // The values are t[1] to t[n] while the call runs; with no arguments the top moves
        // down under the result.
        t[n] = top;
        top = call_step(*step, t, n);
        n = n - step->arguments + 1;
        break;
    }
  }
  value = ExprValue::from_number(top);
  return true;
}

// A call among the steps, the values t[1] to t[n]: those below the arguments go onto the
// shared stack, as the words' run has them there while the call runs, and the arguments go to
// the call, whose result is given. The stack is left as it was.
double Evaluator::call_step(const NumberProgram::Step& step, const double* t, int n) {
  const int base = m_stack.top();
  const int below = n - step.arguments;
  for (int i = 1; i <= below; ++i) m_stack.push_number(ExprValue::from_number(t[i]));
  const double result = m_ports.functions->call_numbers(step.index, t + below + 1, m_stack);
  m_stack.set_top(base);
  return result;
}

double UserFunctions::call_numbers(int number, const double* arguments, ValueStack& stack) {
  const int base = stack.top();
  for (int i = 0; i < call_arguments(number); ++i)
    stack.push_number(ExprValue::from_number(arguments[i]));
  sub_call(number, stack);
  const double result = stack.number(base + 1).number();
  stack.set_top(base);
  return result;
}

double Evaluator::eval_number_body(std::span<const std::uint32_t> code, int& position) {
  ExprValue value;
  std::string text;
  // The type is preset because some operand forms return without setting it.
  int type = kTypeNumber;
  const ExprOperand operand = read_operand(code, position);
  eval_operand(code, operand, position, value, text, type);
  // A string result counts as 0, and its text is dropped.
  return type == kTypeNumber ? value.number() : 0;
}

// Whether the `needed` operands of code `code` are on the stack above `base`; reported when
// they are not.
bool Evaluator::check_operands(int needed, int base, std::uint32_t code) {
  // Items at or below `base` belong to an enclosing evaluation and do not count: with base 5 and
  // top 6, an operator that needs two operands fails although six items are on the stack.
  if (m_stack.top() - base >= needed) return true;
  m_messages.emit_message(expr_texts::kStackUnderflow,
                                  static_cast<int>(code));
  return false;
}

// Stores a string result at `position`, cut to the longest string result.
void Evaluator::set_result_string(int position, std::string text) {
  // The length is checked before storing, so the joined strings and the string functions keep to
  // the same limit.
  if (static_cast<int>(text.size()) > kStringResult) {
    m_messages.emit_message(expr_texts::kStringCut, kStringResult);
    text.resize(static_cast<std::size_t>(kStringResult));
  }
  m_stack.set_string(position, text);
}

// below ^ top, with the math library's error reports.
double Evaluator::power(double below, double top) {
  // These cases are caught before std::pow so that the message and the substitute are fixed here:
  // 0 ^ -1 gives DBL_MAX and -8 ^ 0.5 gives 0. A negative base with a whole exponent passes, so -2
  // ^ 3 gives -8.
  if (below == 0 && top < 0) return math_error(m_messages, "pow", expr_texts::kSingular, DBL_MAX);
  if (below < 0 && top != std::floor(top))
    return math_error(m_messages, "pow", expr_texts::kDomain, 0.0);
  double result = std::pow(below, top);
  // An infinite result counts as overflow only when both operands were finite. 10 ^ 400 gives
  // DBL_MAX, and the sign of the result is kept for a negative base.
  if (std::isinf(result) && std::isfinite(below) && std::isfinite(top))
    return math_error(m_messages, "pow", expr_texts::kOverflow, result > 0 ? DBL_MAX : -DBL_MAX);
  return result;
}

// Runs built-in function `id`: its operands (last on top) are replaced by its result at the
// position of the first; a function without operands pushes its result.
bool Evaluator::run_builtin(int id, int base, int& type) {
  const BuiltinFunction& row = builtin_by_id(id);
  if (!check_operands(row.operands, base, builtin_code(id))) return false;
  type = row.result_type;
  if (!row.run) {  // a row without its function: reported as a code not known
    m_messages.emit_message(expr_texts::kUnknownPrimitive, static_cast<int>(builtin_code(id)), 0);
    return true;
  }
  BuiltinCall call(*this, m_stack.top() - row.operands + 1);
  return row.run(call);
}

bool BuiltinCall::give_number(double x) {
  m_evaluator.m_stack.set_top(m_first - 1);
  return m_evaluator.m_stack.push_number(ExprValue::from_number(x));
}

bool BuiltinCall::give_packed(std::int32_t value) {
  m_evaluator.m_stack.set_top(m_first - 1);
  return m_evaluator.m_stack.push_number(ExprValue::from_packed(value));
}

bool BuiltinCall::give_string(std::string text) {
  m_evaluator.m_stack.set_top(m_first - 1);
  if (!m_evaluator.m_stack.push_string("")) return false;
  m_evaluator.set_result_string(m_first, std::move(text));
  return true;
}

double BuiltinCall::math_error(const char* function, const char* kind, double substitute) {
  return kvel::math_error(m_evaluator.m_messages, function, kind, substitute);
}

double BuiltinCall::random_unit() {
  std::minstd_rand& random = m_evaluator.m_random;
  return static_cast<double>(random() - std::minstd_rand::min()) /
         (static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min()) + 1);
}

}  // namespace kvel
