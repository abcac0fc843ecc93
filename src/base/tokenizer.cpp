#include "base/tokenizer.h"

#include <algorithm>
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

// The characters of a refused token that its message shows (its %.30s).
constexpr std::size_t kShownTokenLength = 30;

// The token text of `raw`: upper-cased outside double quotes, written to `out`.
void upper_outside_quotes(std::string_view raw, char* out) {
  bool quoted = false;
  for (char c : raw) {
    *out++ = quoted ? c : ascii_upper(c);
    if (c == '"') quoted = !quoted;
  }
}

// The word text of `raw`: upper-cased, written to `out`.
void upper(std::string_view raw, char* out) {
  std::transform(raw.begin(), raw.end(), out, [](char c) { return ascii_upper(c); });
}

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

// Room for a token of `length` bytes and its zero byte; refused when the slots or the text
// area are full.
char* TokenTable::add_space(std::size_t length) {
  if (m_count >= m_slots || length >= m_text.size() - static_cast<std::size_t>(m_used))
    return nullptr;
  ++m_count;
  auto i = static_cast<std::size_t>(m_count);
  m_start[i] = m_used;
  m_length[i] = static_cast<int>(length);
  char* text = m_text.data() + m_used;
  text[length] = '\0';
  m_used += static_cast<int>(length) + 1;
  return text;
}

// Appends a token with its zero byte; refused when the slots or the text area are full.
bool TokenTable::add(std::string_view text) {
  char* place = add_space(text.size());
  if (place) text.copy(place, text.size());
  return place != nullptr;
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

// The end (one past the last character) of the token that starts at `p`: the first separator
// outside double quotes ends it. A separator at `p` itself is a one-character token, unless it
// is a blank, a tab or the end of the text (an empty token).
std::size_t Tokenizer::find_token_end(std::string_view line, std::size_t p) const {
  std::size_t q = p;
  for (;;) {
    if (q < line.size() && line[q] == '"') {
      ++q;
      while (q < line.size() && line[q] != '"' && line[q] != '\0') ++q;
    }
    if (q >= line.size() || is_separator(line[q])) break;
    ++q;
  }
  if (q > p) return q;
  if (p >= line.size() || is_blank(line[p])) return p;
  return p + 1;
}

// tokenize: line -> tokens under the current separator set, upper-cased outside quotes,
// ended by `!` outside quotes. The text ends at its first zero byte.
bool Tokenizer::tokenize(std::string_view line, TokenTable& table) {
  table.clear();
  bool complete = true;
  std::size_t p = 0;
  // A zero byte separates like the end of the text (a quote ends there too), and ends it.
  while (p < line.size()) {
    if (is_blank(line[p])) {
      ++p;
      continue;
    }
    if (line[p] == '!' || line[p] == '\0') break;
    std::size_t end = find_token_end(line, p);
    if (end == p) break;
    const std::string_view raw = line.substr(p, end - p);
    char* place = table.add_space(raw.size());
    if (!place) {
      // The message shows the start of the token as it would have been.
      char shown[kShownTokenLength + 1] = {};
      upper_outside_quotes(raw.substr(0, kShownTokenLength), shown);
      m_messages.emit_message(texts::kTooManyTokens, shown);
      complete = false;
      break;
    }
    upper_outside_quotes(raw, place);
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
    const std::string_view raw = text.substr(p, end - p);
    char* place = table.add_space(raw.size());
    if (!place) {
      char shown[kShownTokenLength + 1] = {};
      upper(raw.substr(0, kShownTokenLength), shown);
      m_messages.emit_message(texts::kTooManyWords, shown);
      return std::nullopt;
    }
    upper(raw, place);
    p = end;
  }
}

}  // namespace kvel
