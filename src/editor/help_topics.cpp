// help_topics_for_word: the word under the cursor, the block it stands in, the topics to try.
#include "editor/help_topics.h"

#include <cctype>

namespace kvel {

namespace {

// The kinds of block whose lines are words of their own rather than commands.
enum class Block { None, Graph, Key, Text };

// The help file's topic for each kind of reference entry.
constexpr const char* kCommandTopic = "command";
constexpr const char* kFunctionTopic = "function";
constexpr const char* kSetTopic = "set";
constexpr const char* kTextTopic = "tex";
constexpr const char* kBeginTopic = "begin";
constexpr const char* kSubroutineTopic = "subroutines";

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '_' || c == '@';
}

// The blank-separated words of a line, lower case, up to a comment.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p >= text.size() || text[p] == '!') break;
    std::size_t end = p;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    words.push_back(lower(text.substr(p, end - p)));
    p = end;
  }
  return words;
}

// The block that line `line` stands in: the nearest BEGIN of a graph, key, text or table block
// above it that no END closes before it.
Block block_of(const HelpLines& lines, int line) {
  for (int n = line - 1; n >= 1; --n) {
    std::vector<std::string> w = words_of(lines.line_text(n));
    if (w.size() < 2) continue;
    if (w[0] == "end" && (w[1] == "graph" || w[1] == "key" || w[1] == "text" || w[1] == "table"))
      return Block::None;
    if (w[0] != "begin") continue;
    if (w[1] == "graph") return Block::Graph;
    if (w[1] == "key") return Block::Key;
    if (w[1] == "text" || w[1] == "table") return Block::Text;
  }
  return Block::None;
}

}  // namespace

std::vector<std::string> help_topics_for_word(const HelpLines& lines, int line_count, int line,
                                              int column) {
  std::vector<std::string> topics;
  if (line < 1 || line > line_count) return topics;
  const std::string text = lines.line_text(line);
  std::size_t at = column < 1 ? 0 : static_cast<std::size_t>(column - 1);
  auto in_word = [&](std::size_t i) {
    return i < text.size() && (is_word_char(text[i]) || text[i] == '\\');
  };
  if (!in_word(at)) {
    if (at > 0 && in_word(at - 1)) --at;  // just after the word's end
    else return topics;
  }
  std::size_t start = at;
  while (start > 0 && is_word_char(text[start - 1])) --start;
  if (text[at] == '\\') start = at;
  else if (start > 0 && text[start - 1] == '\\') --start;
  std::size_t end = start + 1;
  if (text[start] == '\\') {
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
  } else {
    while (end < text.size() && is_word_char(text[end])) ++end;
  }
  std::string word = lower(std::string_view(text).substr(start, end - start));
  if (word.empty()) return topics;

  if (word[0] == '\\') {
    const std::string name = word.substr(1);
    if (!name.empty()) topics.push_back(std::string(kTextTopic) + " " + name);
    return topics;
  }
  if (word[0] == '@') {
    topics.push_back(kSubroutineTopic);
    return topics;
  }
  const std::vector<std::string> words = words_of(text);
  const std::string first = words.empty() ? "" : words[0];
  // A block's own BEGIN and END lines stand outside it.
  const Block block = first == "begin" || first == "end" ? Block::None : block_of(lines, line);
  if (block == Block::Graph) {
    if (word != first) topics.push_back(first + " " + word);
    topics.push_back(first);
  } else if (block == Block::Key && word != first) {
    topics.push_back("key " + word);
  } else if (first == "set" && word != first) {
    topics.push_back(std::string(kSetTopic) + " " + word);
  } else if ((first == "begin" || first == "end") && words.size() > 1 && word == words[1]) {
    topics.push_back(std::string(kBeginTopic) + " " + word);
  }
  for (const char* kind : {kCommandTopic, kFunctionTopic, kSetTopic, kTextTopic, kBeginTopic})
    topics.push_back(std::string(kind) + " " + word);
  return topics;
}

}  // namespace kvel
