// UTF-8 sequences: where a valid one starts in a byte string and how long it is, and the
// bytes of a character. Bytes that start no valid sequence stand for themselves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvel::platform {

struct Utf8Char {
  std::size_t length = 0;  // 0: no valid sequence starts here
  char32_t code = 0;
};

// The valid UTF-8 sequence of two to four bytes at `text[i]` (shortest form, no surrogates,
// at most U+10FFFF), or length 0. ASCII bytes are not sequences here: they are themselves.
inline Utf8Char utf8_char_at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return {};
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return {};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return {};
  return {length, code};
}

// The bytes of the character that starts at `i`: its sequence, else the one byte.
inline std::size_t char_length_at(std::string_view text, std::size_t i) {
  std::size_t length = utf8_char_at(text, i).length;
  return length ? length : 1;
}

// Where the character that ends just before `i` starts.
inline std::size_t char_start_before(std::string_view text, std::size_t i) {
  if (i == 0) return 0;
  for (std::size_t back = 2; back <= 4 && back <= i; ++back)
    if (utf8_char_at(text, i - back).length == back) return i - back;
  return i - 1;
}

inline std::string utf8_bytes(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace kvel::platform
