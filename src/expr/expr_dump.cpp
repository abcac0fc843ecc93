/*
 * Renders one expression operand as text without running it. The leading words are classified
 * first, and the forms without a body return at once. Otherwise an ExprBodyReader walks the body
 * in stored order, so the output stays postfix, while a stack of end positions turns nested
 * argument headers into paired braces.
 */
#include "expr/expr_dump.h"

#include <cstdio>
#include <vector>

#include "expr/expr_code.h"
#include "expr/function_table.h"
#include "base/record.h"
#include "platform/c_numbers.h"

namespace kvel {

// dump_expression: the expression operand at `position` as text.
std::string dump_expression(std::span<const std::uint32_t> words, int position) {
  const ExprOperand operand = read_operand(words, position);
  char buffer[64];
  switch (operand.form) {
    case ExprOperand::Form::Missing: return "<none>";
    case ExprOperand::Form::NotExpression: return "<not an expression>";
    case ExprOperand::Form::HeaderCut:
      // A lone leading 1 gives an empty string. A lone leading 8 falls through and prints as
      // packed 0x00000000, because read_operand leaves `value` at 0 when the second word is
      // absent.
      if (operand.head != expr_code::kPreconverted) return "";
      [[fallthrough]];
    case ExprOperand::Form::Preconverted:
      std::snprintf(buffer, sizeof buffer, "packed 0x%08X", operand.value);
      return buffer;
    case ExprOperand::Form::Compiled:
    case ExprOperand::Form::Overrun: break;  // an overrun body is shown up to the record's end
  }
  std::string out;
  std::vector<int> nested_ends;
  auto emit = [&](const std::string& piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  ExprBodyReader reader(words, operand);
  while (reader.more()) {
    const ExprItem item = reader.next();
    // Runs before the item is printed, since an item at `nested_end` already lies outside the
    // argument. A header at word 2 with length 2 ends at 6, so the item at word 6 closes it.
    // Several arguments can end at the same word, hence the loop.
    while (!nested_ends.empty() && nested_ends.back() <= item.at) {
      emit("}");
      nested_ends.pop_back();
    }
    switch (item.kind) {
      case ExprItem::Kind::Nested:
        nested_ends.push_back(item.nested_end);
        emit("{");
        break;
      case ExprItem::Kind::Number: emit(platform::format_c_number(item.number)); break;
      case ExprItem::Kind::NumberVariable:
      case ExprItem::Kind::StringVariable:
        std::snprintf(buffer, sizeof buffer, "%s(%u)",
                      item.kind == ExprItem::Kind::NumberVariable ? "num" : "str",
                      static_cast<unsigned>(item.index));
        emit(buffer);
        break;
      case ExprItem::Kind::String: emit("\"" + std::string(item.text) + "\""); break;
      case ExprItem::Kind::NumberOperator: emit(std::string(operator_info(item.op).text)); break;
      case ExprItem::Kind::StringOperator:
        emit("$" + std::string(operator_info(item.op).text));
        break;
      case ExprItem::Kind::Builtin:
        if (item.code == expr_code::kPrefixPlus) {
          emit("plus");
        } else if (item.code == expr_code::kPrefixMinus) {
          emit("neg");
        } else if (builtin_by_id(item.index).id_number() != 0) {
          emit(std::string(builtin_by_id(item.index).name));
        } else {
          std::snprintf(buffer, sizeof buffer, "?%u", item.code);
          emit(buffer);
        }
        break;
      case ExprItem::Kind::Subroutine:
        std::snprintf(buffer, sizeof buffer, "sub#%d", item.index);
        emit(buffer);
        break;
      case ExprItem::Kind::Unknown:
      // The reader jumps to the body's end after a cut-short item, so its code is the last one
      // printed.
      case ExprItem::Kind::CutShort:
        std::snprintf(buffer, sizeof buffer, "?%u", item.code);
        emit(buffer);
        break;
    }
  }
  // Arguments that reach the body's end have no later item to close them.
  while (!nested_ends.empty()) {
    emit("}");
    nested_ends.pop_back();
  }
  return out;
}

}  // namespace kvel
