// Text p-code: the typesetter's laid-out form of one string. An array of 32-bit words; each
// entry starts with its code word, followed by integer or float32 operands. The table below
// is the one place that says how long each entry is; every reader steps by it.
//
//   char       font x 256 + character code, advance width
//   glue       natural width, stretch, shrink
//   setglue    the three glue values after the line's glue was set
//   move       dx, dy
//   newline    two zeros (a forced line break)
//   rule       width, height
//   color      colour value (reserved)
//   height     new text height
//   font       font number (reserved)
//   paragraph  two zeros (a paragraph break)
//   nop        an entry removed at a line break
//
// Lengths are in drawing units (cm), already multiplied by the text height in force.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace kvel {

enum class TextOp : std::uint32_t {
  Char = 1,
  Glue = 2,
  SetGlue = 3,
  Move = 4,
  Newline = 5,
  Rule = 6,
  Color = 7,
  Height = 8,
  Font = 9,
  Paragraph = 10,
  Nop = 20,
};

struct TextOpInfo {
  TextOp op;
  std::string_view name;
  int words;  // the code word included
};

inline constexpr std::array<TextOpInfo, 11> kTextOps{{
    {TextOp::Char, "char", 3},
    {TextOp::Glue, "glue", 4},
    {TextOp::SetGlue, "setglue", 4},
    {TextOp::Move, "move", 3},
    {TextOp::Newline, "newline", 3},
    {TextOp::Rule, "rule", 3},
    {TextOp::Color, "color", 2},
    {TextOp::Height, "height", 2},
    {TextOp::Font, "font", 2},
    {TextOp::Paragraph, "paragraph", 3},
    {TextOp::Nop, "nop", 1},
}};

// The table entry of code word `code`, null for an invalid code.
constexpr const TextOpInfo* text_op_info(std::uint32_t code) {
  for (const TextOpInfo& info : kTextOps)
    if (static_cast<std::uint32_t>(info.op) == code) return &info;
  return nullptr;
}

// The words of the entry whose code word is `code`; 0 for an invalid code.
constexpr int text_op_words(std::uint32_t code) {
  const TextOpInfo* info = text_op_info(code);
  return info ? info->words : 0;
}

// The character operand of a `char` entry.
constexpr std::uint32_t char_operand(int font, int code) {
  return static_cast<std::uint32_t>(font) * 256u + static_cast<std::uint32_t>(code & 0xFF);
}
constexpr int char_font(std::uint32_t operand) { return static_cast<int>(operand / 256u); }
constexpr int char_code(std::uint32_t operand) { return static_cast<int>(operand % 256u); }

// A text p-code array that grows with the text up to `capacity` words: the typed writer that
// appends entries and the typed accessors through which layout rewrites them in place.
// Nothing is written past the capacity: an entry that does not fit is refused whole and the
// array remembers that it overflowed.
class TextPcode {
 public:
  explicit TextPcode(int capacity) : m_capacity(capacity) {}

  int count() const { return m_count; }
  int capacity() const { return m_capacity; }
  bool overflowed() const { return m_overflow; }
  void clear() {
    m_count = 0;
    m_overflow = false;
  }
  std::span<std::uint32_t> words() {
    return std::span<std::uint32_t>(m_words).first(static_cast<std::size_t>(m_count));
  }
  std::span<const std::uint32_t> words() const {
    return std::span<const std::uint32_t>(m_words).first(static_cast<std::size_t>(m_count));
  }

  // --- Writer: false when the entry did not fit ---
  bool put_char(int font, int code, double width) {
    return put(TextOp::Char, {char_operand(font, code), f(width)});
  }
  bool put_glue(double width, double stretch, double shrink) {
    return put(TextOp::Glue, {f(width), f(stretch), f(shrink)});
  }
  bool put_move(double dx, double dy) { return put(TextOp::Move, {f(dx), f(dy)}); }
  bool put_newline() { return put(TextOp::Newline, {f(0), f(0)}); }
  bool put_paragraph() { return put(TextOp::Paragraph, {f(0), f(0)}); }
  bool put_rule(double width, double height) { return put(TextOp::Rule, {f(width), f(height)}); }
  bool put_height(double height) { return put(TextOp::Height, {f(height)}); }
  // Appends the entries of `other` whole; false (nothing appended) when they do not fit.
  bool append(std::span<const std::uint32_t> other) {
    if (other.size() > static_cast<std::size_t>(capacity() - m_count)) {
      m_overflow = true;
      return false;
    }
    reserve(m_count + static_cast<int>(other.size()));
    for (std::uint32_t w : other) m_words[static_cast<std::size_t>(m_count++)] = w;
    return true;
  }

  // --- Accessors of the entry at word `at` (inside count) ---
  std::uint32_t code(int at) const { return word(at); }
  std::uint32_t int_operand(int at, int operand) const { return word(at + operand); }
  float float_operand(int at, int operand) const {
    return std::bit_cast<float>(word(at + operand));
  }
  void set_code(int at, std::uint32_t code) { set_word(at, code); }
  void set_float(int at, int operand, double value) { set_word(at + operand, f(value)); }
  // Rewrites the entry at `at` as a move (3 words).
  void rewrite_move(int at, double dx, double dy) {
    set_code(at, static_cast<std::uint32_t>(TextOp::Move));
    set_float(at, 1, dx);
    set_float(at, 2, dy);
  }
  // Turns the words from `from` up to (not including) `to` into nop entries.
  void fill_nop(int from, int to) {
    for (int i = from; i < to; ++i) set_code(i, static_cast<std::uint32_t>(TextOp::Nop));
  }

 private:
  static std::uint32_t f(double value) { return std::bit_cast<std::uint32_t>(static_cast<float>(value)); }
  std::uint32_t word(int at) const {
    return at >= 0 && at < m_count ? m_words[static_cast<std::size_t>(at)] : 0u;
  }
  void set_word(int at, std::uint32_t value) {
    if (at >= 0 && at < m_count) m_words[static_cast<std::size_t>(at)] = value;
  }
  bool put(TextOp op, std::initializer_list<std::uint32_t> operands) {
    const int words = text_op_words(static_cast<std::uint32_t>(op));
    if (m_count + words > capacity()) {
      m_overflow = true;
      return false;
    }
    reserve(m_count + words);
    m_words[static_cast<std::size_t>(m_count++)] = static_cast<std::uint32_t>(op);
    for (std::uint32_t w : operands) m_words[static_cast<std::size_t>(m_count++)] = w;
    return true;
  }

  // Makes room for `words` words (within the capacity).
  void reserve(int words) {
    if (static_cast<std::size_t>(words) <= m_words.size()) return;
    std::size_t size = std::max<std::size_t>(m_words.size() * 2, 256);
    m_words.resize(std::min(std::max(size, static_cast<std::size_t>(words)),
                            static_cast<std::size_t>(m_capacity)));
  }

  int m_capacity;
  std::vector<std::uint32_t> m_words;
  int m_count = 0;
  bool m_overflow = false;
};

}  // namespace kvel
