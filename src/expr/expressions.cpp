#include "expr/expressions.h"

#include <array>
#include <cstdio>

#include "platform/c_numbers.h"

namespace kvel {

// "number %.17g" or "string \"%s\"" (or "error" for a text that did not compile).
std::string EvalResult::formatted() const {
  if (!ok) return "error";
  if (type == kTypeString) return "string \"" + text + "\"";
  return "number " + platform::format_c_number(number, 17);
}

// evaluate_text: compiles `text` with no expected type into a record-sized buffer and
// evaluates it.
EvalResult Expressions::evaluate_text(std::string_view text) {
  std::array<std::uint32_t, kCommandRecordWords> words{};
  RecordBuffer record{words};
  int type = kTypeNothing;
  compiler.polish(text, record, type);
  EvalResult result;
  if (record.length == 0) return result;
  int position = 0;
  ExprValue value;
  int value_type = type;
  evaluator.eval(std::span<const std::uint32_t>(words.data(), static_cast<std::size_t>(record.length)),
                 position, value, result.text, value_type);
  result.ok = true;
  result.type = value_type == kTypeString ? kTypeString : kTypeNumber;
  result.number = value.number();
  result.value = value;
  if (result.type != kTypeString) result.text.clear();
  return result;
}

}  // namespace kvel
