/*
 * Works out how to put a directory on PATH in the text of a shell start-up file, on strings alone
 * and without touching the disk. add_to_path() copies the text line by line, extends the
 * unindented PATH assignments whose value is one plain word, and leaves other lines as they are.
 * If no line was extended and none names the directory, it appends an export line. Callers check
 * the directory with fits_on_path() first, since add_to_path() does not.
 */
#include "install/startup_file.h"

#include <vector>

namespace kvel::install {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the one plain shell word starting at `pos` ends, when it is followed by nothing but
// blanks (and a carriage return); nothing when the rest of the line is more than one word,
// has a command substitution, or is empty.
std::optional<std::size_t> plain_word_end(std::string_view line, std::size_t pos) {
  // Quoted, escaped and bare pieces may touch within one word, so `"$PATH":'/a b'` is accepted
  // whole, while `$PATH; export PATH` is refused at the semicolon.
  std::size_t i = pos;
  while (i < line.size() && !is_blank(line[i]) && line[i] != '\r') {
    char c = line[i];
    if (c == '\'') {
      std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 1;
    } else if (c == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '`' || (line[i] == '$' && i + 1 < line.size() && line[i + 1] == '('))
          return std::nullopt;
        // A backslash skips the next character too, so an escaped quote does not end the string.
        // This may step past the end of the line, which the check after the loop treats as an
        // unclosed quote.
        i += line[i] == '\\' ? 2 : 1;
      }
      if (i >= line.size()) return std::nullopt;
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= line.size()) return std::nullopt;
      i += 2;
    } else if (c == '`' || c == ';' || c == '&' || c == '|' || c == '<' || c == '>' ||
               c == '(' || c == ')' || (c == '$' && i + 1 < line.size() && line[i + 1] == '(')) {
      return std::nullopt;
    } else {
      ++i;
    }
  }
  if (i == pos) return std::nullopt;
  for (std::size_t j = i; j < line.size(); ++j)
    if (!is_blank(line[j]) && !(line[j] == '\r' && j + 1 == line.size())) return std::nullopt;
  return i;
}

// Where the value of a PATH assignment starts, `export` allowed, leading blanks allowed only
// when `indented_ok`.
std::optional<std::size_t> path_value_start(std::string_view line, bool indented_ok) {
  std::size_t i = 0;
  if (indented_ok)
    while (i < line.size() && is_blank(line[i])) ++i;
  // The word counts only when a blank follows it. `export PATH=/bin` gives 12, the index of the
  // first slash.
  if (line.substr(i, 6) == "export" && i + 6 < line.size() && is_blank(line[i + 6])) {
    i += 6;
    while (i < line.size() && is_blank(line[i])) ++i;
  }
  if (line.substr(i, 5) != "PATH=") return std::nullopt;
  return i + 5;
}

bool ends_path_entry(char c) {
  return c == ':' || c == '\'' || c == '"' || is_blank(c) || c == ';' || c == '\r';
}
bool starts_path_entry(char c) { return c == ':' || c == '=' || c == '\'' || c == '"'; }

// Whether `line` names `directory` as a whole PATH entry.
bool holds_directory(std::string_view line, std::string_view directory) {
  // A match inside a longer name is passed over and the search goes on: for `/c/vel`, the line
  // `PATH=/c/vel2:/c/vel` fails at the first match and succeeds at the second.
  for (std::size_t at = line.find(directory); at != std::string_view::npos;
       at = line.find(directory, at + 1)) {
    std::size_t end = at + directory.size();
    bool starts = at == 0 || starts_path_entry(line[at - 1]);
    bool ends = end == line.size() || ends_path_entry(line[end]);
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

// Within single quotes the shell treats only the single quote specially, so each one closes the
// string, adds an escaped quote and opens it again: `it's` becomes `'it'\''s'`.
std::string shell_quote(std::string_view directory) {
  std::string quoted = "'";
  for (char c : directory) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

bool fits_on_path(std::string_view directory) {
  // A colon would split the directory into two PATH entries, and a line break would split the
  // assignment.
  return !directory.empty() && directory.find_first_of(":\n\r") == std::string_view::npos;
}

StartupEdit add_to_path(std::string_view text, std::string_view directory) {
  StartupEdit edit;
  bool already_there = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t newline = text.find('\n', pos);
    std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    std::string_view line = text.substr(pos, end - pos);
    // Empty for a last line without a newline, so untouched lines are copied exactly.
    std::string_view ending = text.substr(end, newline == std::string_view::npos ? 0 : 1);
    pos = end + ending.size();

    // Indented assignments are searched but not extended, as they may sit in a branch that does
    // not always run.
    if (path_value_start(line, true) && holds_directory(line, directory)) {
      already_there = true;
    } else if (auto value = path_value_start(line, false)) {
      if (auto word_end = plain_word_end(line, *value)) {
        std::string changed(line.substr(0, *word_end));
        changed += ":" + shell_quote(directory);
        changed += line.substr(*word_end);
        edit.text += changed;
        edit.text += ending;
        edit.changed = true;
        // If several lines are extended, the last one is kept. `PATH=/bin` with `/c/vel` becomes
        // `PATH=/bin:'/c/vel'`.
        edit.changed_line = changed;
        if (!edit.changed_line.empty() && edit.changed_line.back() == '\r')
          edit.changed_line.pop_back();
        continue;
      }
    }
    edit.text += line;
    edit.text += ending;
  }
  if (!edit.changed && !already_there) {
    // Without this the new line would run on from an unfinished last line.
    if (!edit.text.empty() && edit.text.back() != '\n') edit.text += '\n';
    edit.changed_line = "export PATH=\"$PATH\":" + shell_quote(directory);
    edit.text += edit.changed_line + "\n";
    edit.changed = true;
  }
  return edit;
}

}  // namespace kvel::install
