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
#include <string_view>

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

}  // namespace kvel
