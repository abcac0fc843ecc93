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
#include "expr/expression_hooks.h"
#include "expr/variables.h"
#include "expr/expr_texts.h"
#include "platform/c_numbers.h"

namespace kvel {

namespace {

// A double truncated toward zero into the 32-bit range (NaN gives 0).
std::int32_t to_int(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(x);
}

// A colour intensity 0-255 from a fraction: floor(x * 255) reduced to its low 8 bits.
std::uint32_t intensity(double x) {
  return static_cast<std::uint32_t>(to_int(std::floor(x * 255.0))) & 0xFFu;
}

// The 24-character local time text without its newline: "Wed Jun 30 21:49:08 1993", in
// English whatever the user's language.
std::string time_text(std::time_t now) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d",
                kDays[static_cast<std::size_t>(parts.tm_wday) % std::size(kDays)],
                kMonths[static_cast<std::size_t>(parts.tm_mon) % std::size(kMonths)],
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
  return text;
}

// Reports a math function's argument outside its domain (or its result out of range) as the
// math library does, and gives the substitute result.
double math_error(Messages& messages, const char* function, const char* kind, double substitute) {
  messages.emit_message(expr_texts::kMathError, function, kind);
  return substitute;
}

}  // namespace

// A binary operator on two numbers.
inline double Evaluator::number_operator(Operator op, double below, double top) {
  switch (op) {
    case Operator::Add: return below + top;
    case Operator::Subtract: return below - top;
    case Operator::Multiply: return below * top;
    case Operator::Divide:
      if (top == 0) {
        m_messages.emit_message(expr_texts::kDivideByZero,
                                platform::format_c_number(below).c_str(),
                                platform::format_c_number(top).c_str());
        return below;
      }
      return below / top;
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
        m_hooks.sub_call(item.index, m_stack);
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
    std::string joined;
    joined.reserve(below.size() + top.size());
    joined.append(below).append(top);
    m_stack.pop();
    set_result_string(sp - 1, std::move(joined));
    type = kTypeString;
  } else if (op >= Operator::Equal && op <= Operator::NotEqual) {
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
  switch (operand.form) {
    case ExprOperand::Form::Compiled:
    case ExprOperand::Form::Overrun: break;
    case ExprOperand::Form::Preconverted:
      value = ExprValue::from_packed_word(operand.value);
      position = operand.end;
      return;
    case ExprOperand::Form::Missing:
    case ExprOperand::Form::NotExpression:
      messages.emit_message(expr_texts::kNotAnExpression,
                            static_cast<long>(operand.head), position);
      return;
    case ExprOperand::Form::HeaderCut:
      messages.emit_message(expr_texts::kPastRecord, position);
      position = static_cast<int>(code.size());
      return;
  }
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
  position = operand.end;
  run_body(code, operand, value, text, type);
}

bool Evaluator::run_number_steps(const NumberProgram& program, ExprValue& value) {
  // An empty program (one that did not decode) has depth 0.
  if (program.depth() == 0 || program.depth() > ValueStack::kCapacity - m_stack.top())
    return false;
  std::uint64_t numbers[NumberProgram::kSteps];  // the values' bits, as the body's run keeps them
  int count = 0;
  for (const NumberProgram::Step& step : program.steps()) {
    switch (step.kind) {
      case NumberProgram::Step::Kind::Constant: numbers[count++] = step.bits; break;
      case NumberProgram::Step::Kind::Variable:
        numbers[count++] = m_variables.get_number(step.index).bits;
        break;
      case NumberProgram::Step::Kind::Operator:
        --count;
        numbers[count - 1] = ExprValue::from_number(
            number_operator(step.op, ExprValue{numbers[count - 1]}.number(),
                            ExprValue{numbers[count]}.number())).bits;
        break;
      case NumberProgram::Step::Kind::ConstantOperator:
        numbers[count - 1] = ExprValue::from_number(
            number_operator(step.op, ExprValue{numbers[count - 1]}.number(),
                            ExprValue{step.bits}.number())).bits;
        break;
      case NumberProgram::Step::Kind::VariableOperator:
        numbers[count - 1] = ExprValue::from_number(
            number_operator(step.op, ExprValue{numbers[count - 1]}.number(),
                            m_variables.get_number(step.index).number())).bits;
        break;
    }
  }
  value = ExprValue{numbers[0]};
  return true;
}

double Evaluator::eval_number_body(std::span<const std::uint32_t> code, int& position) {
  ExprValue value;
  std::string text;
  int type = kTypeNumber;
  const ExprOperand operand = read_operand(code, position);
  eval_operand(code, operand, position, value, text, type);
  return type == kTypeNumber ? value.number() : 0;
}

// Whether the `needed` operands of code `code` are on the stack above `base`; reported when
// they are not.
bool Evaluator::check_operands(int needed, int base, std::uint32_t code) {
  if (m_stack.top() - base >= needed) return true;
  m_messages.emit_message(expr_texts::kStackUnderflow,
                                  static_cast<int>(code));
  return false;
}

// Stores a string result at `position`, cut to the longest string result.
void Evaluator::set_result_string(int position, std::string text) {
  if (static_cast<int>(text.size()) > kStringResult) {
    m_messages.emit_message(expr_texts::kStringCut, kStringResult);
    text.resize(static_cast<std::size_t>(kStringResult));
  }
  m_stack.set_string(position, text);
}

// below ^ top, with the math library's error reports.
double Evaluator::power(double below, double top) {
  if (below == 0 && top < 0) return math_error(m_messages, "pow", expr_texts::kSingular, DBL_MAX);
  if (below < 0 && top != std::floor(top))
    return math_error(m_messages, "pow", expr_texts::kDomain, 0.0);
  double result = std::pow(below, top);
  if (std::isinf(result) && std::isfinite(below) && std::isfinite(top))
    return math_error(m_messages, "pow", expr_texts::kOverflow, result > 0 ? DBL_MAX : -DBL_MAX);
  return result;
}

// Runs built-in function `id`: its operands (last on top) are replaced by its result at the
// position of the first; a function without operands pushes its result.
bool Evaluator::run_builtin(int id, int base, int& type) {
  const BuiltinFunction& row = builtin_by_id(id);
  const int operands = row.operands;
  if (!check_operands(operands, base, builtin_code(id))) return false;
  ExpressionHooks& hooks = m_hooks;
  const int first = m_stack.top() - operands + 1;
  auto number = [&](int k) { return m_stack.number(first + k).number(); };
  auto string = [&](int k) { return m_stack.string(first + k); };
  auto give_number = [&](double x) {
    m_stack.set_top(first - 1);
    return m_stack.push_number(ExprValue::from_number(x));
  };
  auto give_packed = [&](std::int32_t v) {
    m_stack.set_top(first - 1);
    return m_stack.push_number(ExprValue::from_packed(v));
  };
  auto give_string = [&](std::string s) {
    m_stack.set_top(first - 1);
    if (!m_stack.push_string("")) return false;
    set_result_string(first, std::move(s));
    return true;
  };
  auto named = [&](auto pick) {
    std::optional<NamedRect> rect = hooks.find_name(string(0));
    return give_number(rect ? pick(*rect) : 0.0);
  };
  type = row.result_type;

  switch (static_cast<Builtin>(id)) {
    case Builtin::None: return true;
    case Builtin::PrefixPlus: return true;
    case Builtin::PrefixMinus: return give_number(-number(0));
    case Builtin::Abs: return give_number(std::fabs(number(0)));
    case Builtin::Atn: return give_number(std::atan(number(0)));
    case Builtin::Cos: return give_number(std::cos(number(0)));
    case Builtin::Sin: return give_number(std::sin(number(0)));
    case Builtin::Tan: return give_number(std::tan(number(0)));
    case Builtin::Exp: {
      double x = number(0), result = std::exp(x);
      if (std::isinf(result) && std::isfinite(x))
        result = math_error(m_messages, "exp", expr_texts::kOverflow, DBL_MAX);
      return give_number(result);
    }
    case Builtin::Log:
    case Builtin::Log10: {
      double x = number(0);
      const char* name = id == static_cast<int>(Builtin::Log) ? "log" : "log10";
      if (x < 0) return give_number(math_error(m_messages, name, expr_texts::kDomain, 0.0));
      if (x == 0) return give_number(math_error(m_messages, name, expr_texts::kSingular, -DBL_MAX));
      return give_number(id == static_cast<int>(Builtin::Log) ? std::log(x) : std::log10(x));
    }
    case Builtin::Sqrt: {
      double x = number(0);
      if (x < 0) return give_number(math_error(m_messages, "sqrt", expr_texts::kDomain, 0.0));
      return give_number(std::sqrt(x));
    }
    case Builtin::Sqr: return give_number(power(number(0), 2.0));
    case Builtin::Fix: return give_number(std::floor(number(0)));
    case Builtin::Int: return give_number(std::trunc(number(0)));
    case Builtin::Not: return give_number(number(0) == 0 ? 1.0 : 0.0);
    case Builtin::Sgn: {
      double x = number(0);
      return give_number(x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0);
    }
    case Builtin::Rnd: {
      double unit = static_cast<double>(m_random() - std::minstd_rand::min()) /
                    (static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min()) + 1);
      return give_number(unit * number(0));
    }
    case Builtin::Val: {
      return give_number(platform::parse_c_number(string(0)));
    }
    case Builtin::Len: return give_number(static_cast<double>(string(0).size()));
    case Builtin::Left: {
      std::string_view s = string(0);
      std::int32_t n = to_int(number(1));
      std::size_t count = n < 0 ? 0 : std::min(s.size(), static_cast<std::size_t>(n));
      return give_string(std::string(s.substr(0, count)));
    }
    case Builtin::Right: {
      std::string_view s = string(0);
      std::int32_t n = std::max(to_int(number(1)), 1);
      std::size_t from = static_cast<std::size_t>(n) - 1;
      return give_string(from >= s.size() ? std::string() : std::string(s.substr(from)));
    }
    case Builtin::Seg: {
      std::string_view s = string(0);
      double a = number(1);
      std::int64_t count = to_int(static_cast<double>(to_int(number(2))) - a + 1);
      std::int64_t start = to_int(a);
      if (start < 1) {
        count -= 1 - start;
        start = 1;
      }
      std::size_t from = static_cast<std::size_t>(start - 1);
      if (count <= 0 || from >= s.size()) return give_string(std::string());
      return give_string(std::string(s.substr(from, static_cast<std::size_t>(count))));
    }
    case Builtin::Pos: {
      std::string_view s = string(0), t = string(1);
      std::int32_t n = std::max(to_int(number(2)), 1);
      std::size_t from = static_cast<std::size_t>(n) - 1;
      std::size_t found = from > s.size() ? std::string_view::npos : s.find(t, from);
      return give_number(found == std::string_view::npos ? 0.0 : static_cast<double>(found + 1));
    }
    case Builtin::Num:
    case Builtin::Num1: {
      std::string text = platform::format_c_number(number(0));
      if (id == static_cast<int>(Builtin::Num)) text += ' ';
      return give_string(text);
    }
    case Builtin::Chr: {
      char c = static_cast<char>(to_int(number(0)) & 0xFF);
      return give_string(c == '\0' ? std::string() : std::string(1, c));
    }
    case Builtin::Date: {
      std::string now = time_text(m_system.now());
      return give_string(now.substr(0, 11) + now.substr(20, 4));
    }
    case Builtin::Time: return give_string(time_text(m_system.now()).substr(11, 8) + " ");
    case Builtin::Device: return give_string(hooks.device_name());
    case Builtin::XPos: return give_number(hooks.current_point().x);
    case Builtin::YPos: return give_number(hooks.current_point().y);
    case Builtin::XEnd: return give_number(hooks.text_end_point().x);
    case Builtin::YEnd: return give_number(hooks.text_end_point().y);
    case Builtin::TWidth: {
      Box box = hooks.measure_text(string(0));
      return give_number(box.xmax - box.xmin);
    }
    case Builtin::THeight: return give_number(hooks.measure_text(string(0)).ymax);
    case Builtin::TDepth: return give_number(hooks.measure_text(string(0)).ymin);
    case Builtin::XGraph: return give_number(hooks.graph_xg(number(0)));
    case Builtin::YGraph: return give_number(hooks.graph_yg(number(0)));
    case Builtin::PageWidth: return give_number(hooks.page_size().x);
    case Builtin::PageHeight: return give_number(hooks.page_size().y);
    case Builtin::Width: return named([](const NamedRect& r) { return r.x2 - r.x1; });
    case Builtin::Height: return named([](const NamedRect& r) { return r.y2 - r.y1; });
    case Builtin::XMin: return named([](const NamedRect& r) { return r.x1; });
    case Builtin::XMax: return named([](const NamedRect& r) { return r.x2; });
    case Builtin::YMin: return named([](const NamedRect& r) { return r.y1; });
    case Builtin::YMax: return named([](const NamedRect& r) { return r.y2; });
    case Builtin::CvtInt: return give_packed(to_int(std::floor(number(0))));
    case Builtin::CvtGrey: {
      std::uint32_t g = intensity(number(0));
      return give_packed(static_cast<std::int32_t>(0x01000000u | g << 16 | g << 8 | g));
    }
    case Builtin::CvtRgb: {
      std::uint32_t r = intensity(number(0)), g = intensity(number(1)), b = intensity(number(2));
      return give_packed(static_cast<std::int32_t>(0x01000000u | r << 16 | g << 8 | b));
    }
    case Builtin::CvtColor: return give_packed(hooks.cvtcolor(ascii_upper(string(0))));
    case Builtin::CvtMarker: return give_packed(hooks.cvtmarker(ascii_upper(string(0))));
    case Builtin::CvtFont: return give_packed(hooks.cvtfont(ascii_upper(string(0))));
  }
  m_messages.emit_message(expr_texts::kUnknownPrimitive,
                                  static_cast<int>(builtin_code(id)), 0);
  return true;
}

}  // namespace kvel
