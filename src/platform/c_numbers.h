// Numbers read and written the same way under every locale: a script says 1.5 and prints 1.5
// whatever decimal separator the user's language has. These stand in for strtod and printf's
// %g, which follow LC_NUMERIC.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace kvel::platform {

// The number at the start of `text` as strtod reads it in the C locale: blanks skipped, an
// optional sign, a decimal or 0x hexadecimal number, inf or nan; 0 when there is none.
// `used`, when given, receives the count of characters read (0 when there is no number).
inline double parse_c_number(std::string_view text, std::size_t* used = nullptr) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  auto format = std::chars_format::general;
  if (at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    format = std::chars_format::hex;
    at += 2;
  }
  double value = 0;
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  // A leading '+' or '-' after the sign already read is not a number.
  std::from_chars_result result{first, std::errc::invalid_argument};
  if (first != last && *first != '+' && *first != '-')
    result = std::from_chars(first, last, value, format);
  if (result.ec == std::errc::invalid_argument) {
    if (used) *used = 0;
    return 0;
  }
  // Out of range: strtod's huge value or zero, with the sign.
  if (result.ec == std::errc::result_out_of_range) {
    std::string_view digits(first, static_cast<std::size_t>(result.ptr - first));
    std::size_t exponent = digits.find_first_of("eE");
    bool tiny = exponent != std::string_view::npos && exponent + 1 < digits.size() &&
                digits[exponent + 1] == '-';
    value = tiny ? 0.0 : __builtin_huge_val();
  }
  if (used) *used = static_cast<std::size_t>(result.ptr - text.data());
  return negative ? -value : value;
}

// `value` as printf's %.<precision>g gives it in the C locale.
inline std::string format_c_number(double value, int precision = 6) {
  char buffer[64];
  std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  return std::string(buffer, result.ptr);
}

}  // namespace kvel::platform
