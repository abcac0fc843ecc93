// The expression p-code: the words a compiled expression consists of, and the only code that
// knows their layout. An expression operand is either a compiled expression (1, length, body)
// or a pre-converted integer (8, value). Body words are codes, some followed by operand words:
//
//   1  len          start of a nested expression (a function argument); skipped when run
//   2  lo hi        numeric constant, the double's low 32 bits first
//   3  index        push numeric variable
//   4  index        push string variable
//   5  text...      string constant: characters, a zero byte, zero bytes to the word end
//   11..23          binary operator on numbers: 10 + operator number
//   31..43          binary operator whose left operand is a string: 30 + operator number
//   61 62 63        prefix plus, prefix minus, ABS
//   64..112         built-in function: 60 + function id
//   201..           call of user subroutine (code - 200) as a function
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/record.h"

namespace kvel {

// Expression types; also the texts used in messages.
constexpr int kTypeNothing = 0;
constexpr int kTypeNumber = 1;
constexpr int kTypeString = 2;
constexpr std::string_view type_name(int type) {
  return type == kTypeNumber ? "Number" : type == kTypeString ? "String" : "Nothing";
}

// Leading words of the two operand forms and the codes of the body.
namespace expr_code {
constexpr std::uint32_t kCompiled = 1;         // also a nested argument's header
constexpr std::uint32_t kNumberConstant = 2;
constexpr std::uint32_t kNumberVariable = 3;
constexpr std::uint32_t kStringVariable = 4;
constexpr std::uint32_t kStringConstant = 5;
constexpr std::uint32_t kPreconverted = 8;
constexpr std::uint32_t kNumberOperatorBase = 10;
constexpr std::uint32_t kStringOperatorBase = 30;
constexpr std::uint32_t kBuiltinBase = 60;     // code of function id 1 (prefix +) is 61
constexpr std::uint32_t kSubroutineBase = 200;
constexpr std::uint32_t kPrefixPlus = 61;
constexpr std::uint32_t kPrefixMinus = 62;
constexpr std::uint32_t kPrefixAbs = 63;
// The words of the longest item that pushes a number (a constant: code, low, high).
constexpr std::uint32_t kLongestNumberItem = 3;
}  // namespace expr_code

// Binary operators, numbered as in the code words.
enum class Operator : int {
  Add = 1, Subtract, Multiply, Divide, Power, Equal, Less, LessEqual, Greater, GreaterEqual,
  NotEqual, And, Or,
};

enum class Associativity { Left, Right };

struct OperatorInfo {
  Operator op;
  std::string_view text;  // as written in a script
  int priority;           // higher binds tighter
  Associativity associativity;
};

// The binary operators, indexed by operator number - 1.
inline constexpr std::array<OperatorInfo, 13> kOperators = {{
    {Operator::Add, "+", 2, Associativity::Left},
    {Operator::Subtract, "-", 2, Associativity::Left},
    {Operator::Multiply, "*", 3, Associativity::Left},
    {Operator::Divide, "/", 3, Associativity::Left},
    {Operator::Power, "^", 4, Associativity::Left},
    {Operator::Equal, "=", 1, Associativity::Left},
    {Operator::Less, "<", 1, Associativity::Left},
    {Operator::LessEqual, "<=", 1, Associativity::Left},
    {Operator::Greater, ">", 1, Associativity::Left},
    {Operator::GreaterEqual, ">=", 1, Associativity::Left},
    {Operator::NotEqual, "<>", 1, Associativity::Left},
    {Operator::And, ".AND.", 1, Associativity::Left},
    {Operator::Or, ".OR.", 1, Associativity::Left},
}};
// The prefix operators (+, -, ABS) bind tighter than every binary operator at the same
// bracket depth and apply to what follows them.
inline constexpr int kPrefixPriority = 10;
inline constexpr Associativity kPrefixAssociativity = Associativity::Right;
// Each open bracket adds this much to the priorities inside it.
inline constexpr int kBracketPriority = 100;

constexpr const OperatorInfo& operator_info(Operator op) {
  return kOperators[static_cast<std::size_t>(static_cast<int>(op) - 1)];
}

// The code of binary operator `op` whose left operand has type `left_type` (types outside
// 1..3 count as 1): 20 * type + operator number - 10.
constexpr std::uint32_t binary_operator_code(Operator op, int left_type) {
  int t = (left_type < 1 || left_type > 3) ? 1 : left_type;
  return static_cast<std::uint32_t>(20 * t + static_cast<int>(op) - 10);
}
constexpr bool is_number_operator_code(std::uint32_t code) { return code >= 11 && code <= 23; }
constexpr bool is_string_operator_code(std::uint32_t code) { return code >= 31 && code <= 43; }
// The operator of a binary operator code (either range).
constexpr Operator operator_of_code(std::uint32_t code) {
  std::uint32_t type = (code + 10) / 20;
  return static_cast<Operator>(static_cast<int>(code + 10 - 20 * type));
}

// Built-in functions (and the prefix operators, ids 1-3).
constexpr std::uint32_t builtin_code(int id) {
  return expr_code::kBuiltinBase + static_cast<std::uint32_t>(id);
}
constexpr bool is_builtin_code(std::uint32_t code) { return code >= 61 && code <= 200; }
constexpr int builtin_id_of_code(std::uint32_t code) {
  return static_cast<int>(code - expr_code::kBuiltinBase);
}

// Calls of user subroutines as functions.
constexpr std::uint32_t subroutine_code(int number) {
  return expr_code::kSubroutineBase + static_cast<std::uint32_t>(number);
}
constexpr bool is_subroutine_code(std::uint32_t code) { return code > expr_code::kSubroutineBase; }
constexpr int subroutine_of_code(std::uint32_t code) {
  return static_cast<int>(code - expr_code::kSubroutineBase);
}

// Numeric constants: the double split into two words, low half first.
struct DoubleWords {
  std::uint32_t low;
  std::uint32_t high;
};
constexpr DoubleWords encode_double(double value) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  return {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
}
constexpr double decode_double(std::uint32_t low, std::uint32_t high) {
  return std::bit_cast<double>((std::uint64_t{high} << 32) | low);
}

// An expression value: 8 bytes holding a double or a packed integer (a 32-bit integer in the
// first 4 bytes, the other 4 bytes zero), in which colours, fills, markers and fonts travel.
struct ExprValue {
  std::uint64_t bits = 0;

  static constexpr ExprValue from_number(double value) {
    return {std::bit_cast<std::uint64_t>(value)};
  }
  static constexpr ExprValue from_packed(std::int32_t value) {
    return {static_cast<std::uint32_t>(value)};
  }
  static constexpr ExprValue from_packed_word(std::uint32_t value) { return {value}; }
  constexpr double number() const { return std::bit_cast<double>(bits); }
  constexpr std::int32_t packed() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  }
  constexpr std::uint32_t packed_word() const { return static_cast<std::uint32_t>(bits); }
  friend constexpr bool operator==(ExprValue, ExprValue) = default;
};

// The reader of expression p-code: the evaluator, the dump and the record walker read the
// words of an expression through it and nothing else. It never reads outside the words it is
// given, and an operand whose words run past the expression's end is handed back as cut short.

// The leading words of an expression operand.
struct ExprOperand {
  enum class Form {
    Missing,        // the position lies outside the record
    NotExpression,  // a leading word that starts neither form
    HeaderCut,      // the record ends after the leading word
    Preconverted,   // 8, value
    Compiled,       // 1, length, body
    Overrun,        // 1, length, and a body that runs past the record: `end` is the record's
  };
  Form form = Form::Missing;
  std::uint32_t head = 0;    // the leading word (0 when missing)
  std::uint32_t value = 0;   // a pre-converted operand's value
  std::uint32_t length = 0;  // a compiled operand's body length
  int at = 0;                // the leading word's position
  int body = 0;              // the body's first word
  int end = 0;               // the word just past the operand

  // The words the operand occupies; 0 for none that fits the record.
  int word_count() const {
    return form == Form::Preconverted || form == Form::Compiled ? end - at : 0;
  }
};

// The operand starting at word `at` of `words`.
inline ExprOperand read_operand(std::span<const std::uint32_t> words, int at) {
  const int size = static_cast<int>(words.size());
  ExprOperand operand;
  operand.at = at;
  // The common case first: a compiled expression that fits its record.
  if (at >= 0 && at + 1 < size && words[static_cast<std::size_t>(at)] == expr_code::kCompiled) {
    const std::uint32_t length = words[static_cast<std::size_t>(at) + 1];
    if (length <= static_cast<std::uint32_t>(size - at - 2)) {
      operand.form = ExprOperand::Form::Compiled;
      operand.head = expr_code::kCompiled;
      operand.length = length;
      operand.body = at + 2;
      operand.end = at + 2 + static_cast<int>(length);
      return operand;
    }
  }
  if (at < 0 || at >= size) return operand;
  operand.head = words[static_cast<std::size_t>(at)];
  if (operand.head != expr_code::kPreconverted && operand.head != expr_code::kCompiled) {
    operand.form = ExprOperand::Form::NotExpression;
    return operand;
  }
  if (at + 1 >= size) {
    operand.form = ExprOperand::Form::HeaderCut;
    return operand;
  }
  const std::uint32_t second = words[static_cast<std::size_t>(at) + 1];
  operand.body = at + 2;
  if (operand.head == expr_code::kPreconverted) {
    operand.form = ExprOperand::Form::Preconverted;
    operand.value = second;
    operand.end = at + 2;
    return operand;
  }
  operand.length = second;
  if (second > static_cast<std::uint32_t>(size - at - 2)) {
    operand.form = ExprOperand::Form::Overrun;
    operand.end = size;
    return operand;
  }
  operand.form = ExprOperand::Form::Compiled;
  operand.end = at + 2 + static_cast<int>(second);
  return operand;
}

// A compiled operand whose whole body is one numeric constant (1, 3, 2, low, high) or one
// numeric variable (1, 2, 3, index): the commonest operand, told apart from its first words
// without walking the body.
struct LoneNumber {
  enum class Kind { None, Constant, Variable };
  Kind kind = Kind::None;
  double number = 0;  // a constant's value
  int index = 0;      // a variable's index
  int end = 0;        // the word just past the operand
};

[[gnu::always_inline]] inline LoneNumber read_lone_number(std::span<const std::uint32_t> words,
                                                          int at) {
  constexpr std::size_t kHeaderWords = 2;                      // 1, length
  constexpr std::size_t kConstantBody = 1 + 2;                 // code, the double's halves
  constexpr std::size_t kVariableBody = 1 + 1;                 // code, index
  static_assert(kConstantBody <= expr_code::kLongestNumberItem);
  LoneNumber lone;
  if (at < 0) return lone;
  const std::size_t first = static_cast<std::size_t>(at);
  if (words.size() < first + kHeaderWords + kVariableBody) return lone;
  const std::uint32_t* w = words.data() + first;
  if (w[0] != expr_code::kCompiled) return lone;
  if (w[1] == kConstantBody && w[2] == expr_code::kNumberConstant &&
      words.size() >= first + kHeaderWords + kConstantBody) {
    lone.kind = LoneNumber::Kind::Constant;
    lone.number = decode_double(w[3], w[4]);
    lone.end = at + static_cast<int>(kHeaderWords + kConstantBody);
  } else if (w[1] == kVariableBody && w[2] == expr_code::kNumberVariable) {
    lone.kind = LoneNumber::Kind::Variable;
    lone.index = static_cast<int>(w[3]);
    lone.end = at + static_cast<int>(kHeaderWords + kVariableBody);
  }
  return lone;
}

// One item of an expression body: a code and what its operand words say.
struct ExprItem {
  enum class Kind {
    Nested,          // a nested argument's header; `nested_end` is the word past its body
    Number,          // a numeric constant, `number`
    NumberVariable,  // `index`
    StringVariable,  // `index`
    String,          // a string constant, `text`
    NumberOperator,  // `op`
    StringOperator,  // `op`
    Builtin,         // built-in function `index` (its id; may lie past the table)
    Subroutine,      // call of user subroutine `index`
    Unknown,         // a code of no meaning
    CutShort,        // a code whose operand words run past the body's end
  };
  Kind kind = Kind::Unknown;
  std::uint32_t code = 0;
  int at = 0;  // the word of the code
  int index = 0;
  int nested_end = 0;
  Operator op = Operator::Add;
  double number = 0;
  std::string_view text;
};

// The items of the body of a compiled expression, in order.
class ExprBodyReader {
 public:
  ExprBodyReader(std::span<const std::uint32_t> words, const ExprOperand& operand)
      : m_words(words.data()), m_pc(operand.body), m_end(operand.end) {}

  bool more() const { return m_pc < m_end; }

  // The commonest items of a number run, taken without building an ExprItem: each is taken
  // only while more(), when the next item is of its kind and its operand words lie inside the
  // body; otherwise nothing moves and next() reads the item.
  bool take_number_variable(int& index) {
    if (m_words[m_pc] != expr_code::kNumberVariable || m_pc + 2 > m_end) return false;
    index = static_cast<int>(m_words[m_pc + 1]);
    m_pc += 2;
    return true;
  }
  bool take_number_constant(double& number) {
    if (m_words[m_pc] != expr_code::kNumberConstant || m_pc + 3 > m_end) return false;
    number = decode_double(m_words[m_pc + 1], m_words[m_pc + 2]);
    m_pc += 3;
    return true;
  }
  bool take_number_operator(Operator& op) {
    const std::uint32_t c = m_words[m_pc];
    if (!is_number_operator_code(c)) return false;
    op = operator_of_code(c);
    ++m_pc;
    return true;
  }

  // The next item; only while more(). Inlined into each walk: the evaluator's loop runs it
  // for every code of every expression.
  [[gnu::always_inline]] ExprItem next() {
    ExprItem item;
    item.at = m_pc;
    const std::uint32_t c = m_words[m_pc++];
    item.code = c;
    if (c == expr_code::kNumberVariable || c == expr_code::kStringVariable) {
      if (m_pc + 1 > m_end) return cut_short(item);
      item.kind = c == expr_code::kNumberVariable ? ExprItem::Kind::NumberVariable
                                                  : ExprItem::Kind::StringVariable;
      item.index = static_cast<int>(m_words[m_pc++]);
    } else if (c == expr_code::kNumberConstant) {
      if (m_pc + 2 > m_end) return cut_short(item);
      item.kind = ExprItem::Kind::Number;
      item.number = decode_double(m_words[m_pc], m_words[m_pc + 1]);
      m_pc += 2;
    } else if (is_number_operator_code(c) || is_string_operator_code(c)) {
      item.kind = c < expr_code::kStringOperatorBase ? ExprItem::Kind::NumberOperator
                                                     : ExprItem::Kind::StringOperator;
      item.op = operator_of_code(c);
    } else if (c == expr_code::kCompiled) {
      // The length word is read only inside the body; the nested body simply follows.
      item.kind = ExprItem::Kind::Nested;
      const std::uint32_t length = m_pc < m_end ? m_words[m_pc] : 0u;
      item.nested_end = m_pc + 1 + static_cast<int>(length);
      ++m_pc;
    } else if (c == expr_code::kStringConstant) {
      int count = 0;
      item.kind = ExprItem::Kind::String;
      item.text = read_text(std::span<const std::uint32_t>(
                                m_words + m_pc, static_cast<std::size_t>(m_end - m_pc)),
                            0, &count);
      m_pc += count;
    } else if (is_builtin_code(c)) {
      item.kind = ExprItem::Kind::Builtin;
      item.index = builtin_id_of_code(c);
    } else if (is_subroutine_code(c)) {
      item.kind = ExprItem::Kind::Subroutine;
      item.index = subroutine_of_code(c);
    }
    return item;
  }

 private:
  ExprItem cut_short(ExprItem& item) {
    item.kind = ExprItem::Kind::CutShort;
    m_pc = m_end;
    return item;
  }

  const std::uint32_t* m_words;
  int m_pc;
  int m_end;
};

}  // namespace kvel
