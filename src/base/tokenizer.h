// The tokenizer: cuts a line into tokens, either at blanks only (command lines) or also at the
// operators of an expression. Text outside double quotes is upper-cased, a `!` outside quotes
// ends the line. A simpler splitter serves the graph block parser.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kvel {

class Messages;

// Sizes of the token tables of the compile-and-run driver and the expression compiler.
constexpr int kCommandTokenSlots = 500;  // token pointers for a command line
constexpr int kCommandTokenText = 500;   // bytes of token text for a command line
constexpr int kBigfileTokenSlots = 300;  // the same for a line of a BIGFILE file
constexpr int kBigfileTokenText = 300;
constexpr int kTokenWarningCount = 280;  // more tokens than this in one line are reported

// A token table: tokens numbered from 1 to count(), their texts copied one after another
// (each ended by a zero byte) into a text area of fixed size. A token that would not fit in
// the slots or the text area is refused.
class TokenTable {
 public:
  TokenTable(int slots = kCommandTokenSlots, int text_bytes = kCommandTokenText);

  int count() const { return m_count; }
  int slots() const { return m_slots; }
  // Token `index` (1-based). Indices outside 1..count() give a single blank, the text the
  // table's entries held before the first line was tokenized.
  std::string_view token(int index) const;
  std::string_view operator[](int index) const { return token(index); }
  // The token's text as a zero-terminated string (same rule for indices out of range).
  const char* c_str(int index) const;

  // Empties the table.
  void clear() { m_count = 0; m_used = 0; }
  // Appends a token; false when the slots or the text area are full.
  bool add(std::string_view text);
  // Appends a token of `length` bytes whose text the caller writes at the place returned
  // (its zero byte is in place already); null, and nothing appended, when the slots or the
  // text area are full.
  char* add_space(std::size_t length);
  // Removes the last token.
  void drop_last();
  // Shortens the last token by one character.
  void shorten_last();

 private:
  int m_slots;
  int m_count = 0;
  int m_used = 0;                 // bytes of the text area in use
  std::vector<char> m_text;       // the text area
  std::vector<int> m_start;       // m_start[i]: offset of token i's text (index 0 unused)
  std::vector<int> m_length;      // m_length[i]: its length
};

// Which characters separate tokens.
enum class SeparatorSet { Command, Expression };

class Tokenizer {
 public:
  explicit Tokenizer(Messages& messages);

  // Cuts `line` into tokens into `table` (which is emptied first) under the current separator
  // set. Reports "Subscript out of range in tokenizer (use shorter lines) " for every token
  // beyond the 280th; when the table is full the rest of the line is reported and dropped.
  // Returns false in that case, true when the whole line fitted.
  bool tokenize(std::string_view line, TokenTable& table);

  // Where each token that `tokenize` would give stands in `line`: the offsets of its first
  // character and one past its last, token 1 first (as written: quotes and case kept).
  struct Span {
    std::size_t begin = 0, end = 0;
  };
  std::vector<Span> token_spans(std::string_view line) const;

  // Select the current separator set.
  void use_command_separators() {
    m_current = SeparatorSet::Command;
    m_separators = &m_command;
  }
  void use_expression_separators() {
    m_current = SeparatorSet::Expression;
    m_separators = &m_expression;
  }
  SeparatorSet current_separators() const { return m_current; }

  // The graph splitter: cuts `text` at blanks, commas, `=`, tabs and newlines into upper-cased
  // words in `table` (emptied first), stopping at a word that starts with a double quote, `!`
  // or `;`. Returns the offset in `text` of that word, or none when the text ended.
  std::optional<std::size_t> split_words(std::string_view text, TokenTable& table);

 private:
  bool is_separator(char c) const { return (*m_separators)[static_cast<unsigned char>(c)]; }
  std::size_t find_token_end(std::string_view line, std::size_t p) const;

  Messages& m_messages;
  SeparatorSet m_current = SeparatorSet::Expression;  // building the tables selects this set
  std::array<bool, 256> m_command{};
  std::array<bool, 256> m_expression{};
  const std::array<bool, 256>* m_separators = &m_expression;  // the current set's table
};

}  // namespace kvel
