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
  const int size = static_cast<int>(words.size());
  auto word = [&](int at) { return at >= 0 && at < size ? words[static_cast<std::size_t>(at)] : 0u; };
  char buffer[64];
  if (position < 0 || position >= size) return "<none>";
  if (word(position) == expr_code::kPreconverted) {
    std::snprintf(buffer, sizeof buffer, "packed 0x%08X", word(position + 1));
    return buffer;
  }
  if (word(position) != expr_code::kCompiled) return "<not an expression>";
  int end = std::min(size, position + 2 + static_cast<int>(word(position + 1)));
  std::string out;
  std::vector<int> nested_ends;
  auto emit = [&](const std::string& piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  for (int pc = position + 2; pc < end;) {
    while (!nested_ends.empty() && nested_ends.back() <= pc) {
      emit("}");
      nested_ends.pop_back();
    }
    std::uint32_t c = word(pc++);
    if (c == expr_code::kCompiled) {
      nested_ends.push_back(pc + 1 + static_cast<int>(word(pc)));
      ++pc;
      emit("{");
    } else if (c == expr_code::kNumberConstant) {
      std::string number = platform::format_c_number(decode_double(word(pc), word(pc + 1)));
      pc += 2;
      emit(number.c_str());
    } else if (c == expr_code::kNumberVariable || c == expr_code::kStringVariable) {
      std::snprintf(buffer, sizeof buffer, "%s(%u)",
                    c == expr_code::kNumberVariable ? "num" : "str", word(pc++));
      emit(buffer);
    } else if (c == expr_code::kStringConstant) {
      int count = 0;
      std::string_view text = read_text(words.subspan(static_cast<std::size_t>(pc),
                                                      static_cast<std::size_t>(end - pc)),
                                        0, &count);
      pc += count;
      emit("\"" + std::string(text) + "\"");
    } else if (is_number_operator_code(c)) {
      emit(std::string(operator_info(operator_of_code(c)).text));
    } else if (is_string_operator_code(c)) {
      emit("$" + std::string(operator_info(operator_of_code(c)).text));
    } else if (c == expr_code::kPrefixPlus) {
      emit("plus");
    } else if (c == expr_code::kPrefixMinus) {
      emit("neg");
    } else if (is_builtin_code(c) && builtin_by_id(builtin_id_of_code(c)).id_number() != 0) {
      emit(std::string(builtin_by_id(builtin_id_of_code(c)).name));
    } else if (is_subroutine_code(c)) {
      std::snprintf(buffer, sizeof buffer, "sub#%d", subroutine_of_code(c));
      emit(buffer);
    } else {
      std::snprintf(buffer, sizeof buffer, "?%u", c);
      emit(buffer);
    }
  }
  while (!nested_ends.empty()) {
    emit("}");
    nested_ends.pop_back();
  }
  return out;
}

}  // namespace kvel
