// Numbers read and written the same way under every locale: a script says 1.5 and prints 1.5
// whatever decimal separator the user's language has. These stand in for strtod and printf's
// %g, which follow LC_NUMERIC.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace kvel::platform {

// The number at the start of `text` as strtod reads it in the C locale: blanks skipped, an
// optional sign, a decimal or 0x hexadecimal number, inf or nan; 0 when there is none.
// `used`, when given, receives the count of characters read (0 when there is no number).
// The common short number, read without from_chars: at most kShortDigits digits with a
// point among them or none, and no exponent. Its digits w and 10^k are both exact doubles, so
// w / 10^k is the correctly rounded value from_chars gives. False when the number at `at` is
// not such a number (`value` and `end` are then left alone).
inline constexpr int kShortDigits = 15;  // 10^15 < 2^53: every such w is exact
inline bool parse_short_decimal(std::string_view text, std::size_t at, double& value,
                                std::size_t& end) {
  static constexpr double kPowersOfTen[kShortDigits + 1] = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t digits = 0;
  int count = 0;
  int after_point = -1;  // digits after the point, -1 before it
  std::size_t q = at;
  for (; q < text.size(); ++q) {
    const char c = text[q];
    if (c >= '0' && c <= '9') {
      if (count == kShortDigits) return false;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      ++count;
      if (after_point >= 0) ++after_point;
    } else if (c == '.' && after_point < 0) {
      after_point = 0;
    } else {
      if (c == 'e' || c == 'E') return false;  // an exponent may follow
      break;
    }
  }
  if (count == 0) return false;
  value = static_cast<double>(digits);
  if (after_point > 0) value /= kPowersOfTen[after_point];
  end = q;
  return true;
}

inline double parse_c_number(std::string_view text, std::size_t* used = nullptr) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const bool hex_prefix = at + 1 < text.size() && text[at] == '0' &&
                          (text[at + 1] == 'x' || text[at + 1] == 'X');
  if (!hex_prefix) {
    double value = 0;
    std::size_t end = 0;
    if (parse_short_decimal(text, at, value, end)) {
      if (used) *used = end;
      return negative ? -value : value;
    }
  }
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
