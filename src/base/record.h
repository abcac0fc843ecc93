// A bounded buffer of 32-bit words in which a command record (or a compiled expression) is
// built. Nothing is ever written past the end of `words`: an append that does not fit sets
// `overflowed` and is refused, and the writer reports it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kvel {

// The fixed sizes of the record buffers of the compile-and-run driver.
constexpr int kCommandRecordWords = 500;  // one script line
constexpr int kBigfileRecordWords = 300;  // one line of a BIGFILE file

// Number of words a text operand of `length` characters occupies: the characters, one zero
// byte, then zero bytes up to the next multiple of 4.
constexpr int text_word_count(std::size_t length) { return static_cast<int>(length / 4 + 1); }

struct RecordBuffer {
  std::span<std::uint32_t> words;
  int length = 0;           // words in use; the next append goes to words[length]
  bool overflowed = false;  // set when an append was refused for lack of room

  // Number of words still free.
  int room() const { return static_cast<int>(words.size()) - length; }

  // Appends one word; false (and `overflowed` set) when the buffer is full.
  bool append(std::uint32_t word) {
    if (length < 0 || length >= static_cast<int>(words.size())) {
      overflowed = true;
      return false;
    }
    words[static_cast<std::size_t>(length++)] = word;
    return true;
  }

  // Appends `more` whole; nothing is appended (and `overflowed` is set) when it does not fit.
  bool append_words(std::span<const std::uint32_t> more) {
    if (length < 0 || more.size() > static_cast<std::size_t>(room())) {
      overflowed = true;
      return false;
    }
    std::copy(more.begin(), more.end(), words.begin() + length);
    length += static_cast<int>(more.size());
    return true;
  }

  // Appends a text operand: the bytes of `text` packed little-endian into words, a zero byte
  // after them and zero bytes up to the word boundary. The text is cut at its first zero byte.
  // Nothing is appended (and `overflowed` is set) when it does not fit.
  bool append_text(std::string_view text) {
    std::size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    int count = text_word_count(text.size());
    if (count > room()) {
      overflowed = true;
      return false;
    }
    for (int w = 0; w < count; ++w) {
      std::uint32_t word = 0;
      for (int b = 0; b < 4; ++b) {
        std::size_t i = static_cast<std::size_t>(w) * 4 + static_cast<std::size_t>(b);
        if (i < text.size()) word |= std::uint32_t{static_cast<unsigned char>(text[i])} << (8 * b);
      }
      words[static_cast<std::size_t>(length++)] = word;
    }
    return true;
  }
};

// The text operand that starts at word `index` of `words`, read up to its zero byte and never
// past the end of `words` (a text without its zero byte ends at the end of the words).
// `word_count`, when given, receives the number of words the text occupies.
inline std::string_view read_text(std::span<const std::uint32_t> words, int index,
                                  int* word_count = nullptr) {
  if (index < 0 || index >= static_cast<int>(words.size())) {
    if (word_count) *word_count = 0;
    return {};
  }
  // Words are stored little-endian, so on the little-endian targets the bytes can be viewed
  // in place; the checked loop below keeps the scan inside the words.
  const auto* bytes = reinterpret_cast<const char*>(words.data() + index);
  std::size_t limit = (words.size() - static_cast<std::size_t>(index)) * 4;
  std::size_t n = 0;
  while (n < limit && bytes[n] != '\0') ++n;
  if (word_count) *word_count = n < limit ? text_word_count(n) : static_cast<int>(limit / 4);
  return {bytes, n};
}

static_assert(std::endian::native == std::endian::little,
              "records are little-endian words read in place");

}  // namespace kvel
