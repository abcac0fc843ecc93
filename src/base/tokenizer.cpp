#include "base/tokenizer.h"

#include <string>

#include "base/ascii.h"
#include "base/messages.h"

namespace kvel {

namespace {

// The characters of the two separator sets (the end of the text separates as well). A
// carriage return counts as a blank, so scripts with DOS line ends (kept as they are in the
// script buffer) compile like any other.
constexpr std::string_view kCommandSeparators = " \t\r!";
constexpr std::string_view kExpressionSeparators = " \t\r,-+*)(<>=/!^@";
// Where the graph splitter cuts words, and the first characters at which it stops.
constexpr std::string_view kWordSeparators = " ,=\t\n\r";
constexpr std::string_view kWordStoppers = "\"!;";

// What the tokenizer says.
namespace texts {
constexpr const char* kTooManyTokens = "Too many tokens in line, the rest is ignored {%.30s} \n";
constexpr const char* kLongLine = "Subscript out of range in tokenizer (use shorter lines) \n";
constexpr const char* kTooManyWords = "Too many words in line, the rest is ignored {%.30s} \n";
}  // namespace texts

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The text up to its first zero byte: the end of the text for the tokenizer.
std::string_view until_zero(std::string_view text) {
  std::size_t end = text.find('\0');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace

// An empty table with `slots` token slots and `text_bytes` bytes of token text.
TokenTable::TokenTable(int slots, int text_bytes)
    : m_slots(slots),
      m_text(static_cast<std::size_t>(text_bytes)),
      m_start(static_cast<std::size_t>(slots) + 1),
      m_length(static_cast<std::size_t>(slots) + 1) {}

// Token `index`, or a single blank outside 1..count().
std::string_view TokenTable::token(int index) const {
  if (index < 1 || index > m_count) return " ";
  auto i = static_cast<std::size_t>(index);
  return {m_text.data() + m_start[i], static_cast<std::size_t>(m_length[i])};
}

// Token `index` as a zero-terminated text (the blank outside 1..count()).
const char* TokenTable::c_str(int index) const {
  if (index < 1 || index > m_count) return " ";
  return m_text.data() + m_start[static_cast<std::size_t>(index)];
}

// Appends a token with its zero byte; refused when the slots or the text area are full.
bool TokenTable::add(std::string_view text) {
  int needed = static_cast<int>(text.size()) + 1;
  if (m_count >= m_slots || needed > static_cast<int>(m_text.size()) - m_used) return false;
  ++m_count;
  auto i = static_cast<std::size_t>(m_count);
  m_start[i] = m_used;
  m_length[i] = static_cast<int>(text.size());
  text.copy(m_text.data() + m_used, text.size());
  m_text[static_cast<std::size_t>(m_used) + text.size()] = '\0';
  m_used += needed;
  return true;
}

// Removes the last token and gives its text back to the area.
void TokenTable::drop_last() {
  if (m_count == 0) return;
  m_used = m_start[static_cast<std::size_t>(m_count)];
  --m_count;
}

// Cuts the last character off the last token.
void TokenTable::shorten_last() {
  if (m_count == 0) return;
  auto i = static_cast<std::size_t>(m_count);
  if (m_length[i] == 0) return;
  --m_length[i];
  m_text[static_cast<std::size_t>(m_start[i] + m_length[i])] = '\0';
}

// Builds the two separator tables; the expression set is the current one until the driver
// selects the command set.
Tokenizer::Tokenizer(Messages& messages) : m_messages(messages) {
  for (char c : kCommandSeparators) m_command[static_cast<unsigned char>(c)] = true;
  for (char c : kExpressionSeparators) m_expression[static_cast<unsigned char>(c)] = true;
  m_command[0] = m_expression[0] = true;  // the end of the text
}

// Whether `c` separates tokens under the current set (bytes 128-255 never do).
bool Tokenizer::is_separator(char c) const {
  auto byte = static_cast<unsigned char>(c);
  return m_current == SeparatorSet::Command ? m_command[byte] : m_expression[byte];
}

// The end (one past the last character) of the token that starts at `p`: the first separator
// outside double quotes ends it. A separator at `p` itself is a one-character token, unless it
// is a blank, a tab or the end of the text (an empty token).
std::size_t Tokenizer::find_token_end(std::string_view line, std::size_t p) const {
  std::size_t q = p;
  for (;;) {
    if (q < line.size() && line[q] == '"') {
      ++q;
      while (q < line.size() && line[q] != '"') ++q;
    }
    if (q >= line.size() || is_separator(line[q])) break;
    ++q;
  }
  if (q > p) return q;
  if (p >= line.size() || is_blank(line[p])) return p;
  return p + 1;
}

// tokenize: line -> tokens under the current separator set, upper-cased outside quotes,
// ended by `!` outside quotes.
bool Tokenizer::tokenize(std::string_view line, TokenTable& table) {
  table.clear();
  line = until_zero(line);
  bool complete = true;
  std::size_t p = 0;
  while (p < line.size() && is_blank(line[p])) ++p;
  while (p < line.size()) {
    if (is_blank(line[p])) {
      while (p < line.size() && is_blank(line[p])) ++p;
      continue;
    }
    if (line[p] == '!') break;
    std::size_t end = find_token_end(line, p);
    if (end == p) break;
    std::string token;
    token.reserve(end - p);
    bool quoted = false;
    for (std::size_t i = p; i < end; ++i) {
      char c = line[i];
      token.push_back(quoted ? c : ascii_upper(c));
      if (c == '"') quoted = !quoted;
    }
    if (!table.add(token)) {
      m_messages.emit_message(texts::kTooManyTokens, token.c_str());
      complete = false;
      break;
    }
    if (table.count() > kTokenWarningCount)
      m_messages.emit_message("%s", texts::kLongLine);
    p = end;
  }
  // Tidy the end: a trailing newline token, a trailing blank, a newline ending the last token.
  if (table.count() > 0 && table.token(table.count()).starts_with('\n')) table.drop_last();
  if (table.count() > 0 && table.token(table.count()) == " ") table.drop_last();
  if (table.count() > 0 && table.token(table.count()).ends_with('\n')) table.shorten_last();
  return complete;
}

std::vector<Tokenizer::Span> Tokenizer::token_spans(std::string_view line) const {
  std::vector<Span> spans;
  line = until_zero(line);
  std::size_t p = 0;
  while (p < line.size()) {
    if (is_blank(line[p])) {
      ++p;
      continue;
    }
    if (line[p] == '!') break;
    std::size_t end = find_token_end(line, p);
    if (end == p) break;
    spans.push_back({p, end});
    p = end;
  }
  return spans;
}

// split_words: text -> upper-cased words, cut at blanks, commas, `=`, tabs and newlines; stops
// at a word starting with a double quote, `!` or `;` and returns where that word starts.
std::optional<std::size_t> Tokenizer::split_words(std::string_view text, TokenTable& table) {
  table.clear();
  text = until_zero(text);
  std::size_t p = 0;
  for (;;) {
    while (p < text.size() && kWordSeparators.find(text[p]) != std::string_view::npos) ++p;
    if (p >= text.size()) return std::nullopt;
    if (kWordStoppers.find(text[p]) != std::string_view::npos) return p;
    std::size_t end = p;
    while (end < text.size() && kWordSeparators.find(text[end]) == std::string_view::npos) ++end;
    std::string word;
    for (std::size_t i = p; i < end; ++i) word.push_back(ascii_upper(text[i]));
    if (!table.add(word)) {
      m_messages.emit_message(texts::kTooManyWords, word.c_str());
      return std::nullopt;
    }
    p = end;
  }
}

}  // namespace kvel
