// ASCII letter case. Names of the system (table words, font, colour, marker and box names,
// options, DOS paths) are upper-cased letter by letter from a to z, whatever the user's
// locale: every other byte, the upper half of the code page included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace kvel {

constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr unsigned char ascii_upper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// A copy of `text` with its ASCII letters upper-cased.
inline std::string ascii_upper(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) c = ascii_upper(c);
  return copy;
}

}  // namespace kvel
