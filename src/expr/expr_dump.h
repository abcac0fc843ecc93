// A readable text of compiled expression p-code, for traces and tests: the postfix body with
// numbers, "strings", variables as num(index) / str(index), operators as written (a `$` in
// front for a string left operand), prefix operators as plus / neg / ABS, built-ins by name,
// user functions as sub#n and nested arguments in braces. A pre-converted integer is shown
// as "packed 0x%08X".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kvel {

std::string dump_expression(std::span<const std::uint32_t> words, int position = 0);

}  // namespace kvel
