// graph_forms, read_graph_block and write_graph_block.
#include "editor/graph_forms.h"

#include <cstdio>
#include <string_view>

#include "editor/file_chooser.h"
#include "editor/form_host.h"
#include "editor/forms_texts.h"
#include "editor/graph_help.h"
#include "editor/graph_wizard.h"
#include "base/text_buffer.h"
#include "platform/text_screen.h"

namespace kvel {

namespace texts = forms_texts;

namespace {

constexpr int kChoiceColumn = 10, kFirstChoiceRow = 6, kChoiceRowStep = 2;
constexpr int kChoiceColumnStep = 25;
constexpr int kSelectLabelRow = 1, kExitLabelRow = 22, kSelectLabelColumn = 2;
constexpr std::size_t kPrintfBufferSize = 200;
constexpr const char* kDataPattern = "*.dat";
constexpr const char* kXtraWord = "xtra";

std::string lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A value that begins with a double quote loses it, and its closing quote when it has one.
std::string unquote(std::string_view token) {
  if (token.empty() || token[0] != '"') return std::string(token);
  token.remove_prefix(1);
  if (!token.empty() && token.back() == '"') token.remove_suffix(1);
  return std::string(token);
}

// The line after its first word: leading blanks and tabs, the word and the blanks and tabs
// after it skipped, the rest as written.
std::string rest_after_first_word(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && is_blank(line[p])) ++p;
  while (p < line.size() && !is_blank(line[p])) ++p;
  while (p < line.size() && is_blank(line[p])) ++p;
  return std::string(line.substr(p));
}

// The comment of a line: from its first `!` outside double quotes; empty when none.
std::string comment_of(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '!' && !quoted) return std::string(line.substr(i));
  }
  return {};
}

std::string less_one_tab(std::string_view line) {
  if (!line.empty() && line[0] == '\t') line.remove_prefix(1);
  return std::string(line);
}

// A word value with a blank in it goes back in double quotes, so it stays one word.
std::string word_value(const std::string& value) {
  if (!value.empty() && value[0] == '"') return value;
  if (value.find_first_of(" \t") == std::string::npos) return value;
  return "\"" + value + "\"";
}

// Builds the lines of a block: the pending line of the current first word, continued by the
// fields of that word, and the lines of their own.
class BlockWriter {
 public:
  explicit BlockWriter(std::vector<std::string>& lines) : m_lines(lines) {}

  void end_line() {
    if (!m_pending.empty()) m_lines.push_back(m_pending);
    m_pending.clear();
    m_word.clear();
  }
  void own_line(std::string text) {
    end_line();
    m_lines.push_back(std::move(text));
  }
  // A title line: later words of the same first word continue it.
  void start_title(std::string_view word, const std::string& value) {
    end_line();
    m_pending = "\t" + std::string(word) + " \"" + value + "\" ";
    m_head = m_pending;
    m_word = word;
  }
  // Appends to the line of `word`; a line that would grow past the limit is ended and the
  // words go on in a new line of the same first word (a title's repeats its text).
  void append(std::string_view word, const std::string& piece) {
    if (m_word != word) {
      end_line();
      m_pending = "\t" + std::string(word) + " ";
      m_head = m_pending;
      m_word = word;
    }
    if (m_pending.size() + piece.size() > GraphForms::kLineLimit &&
        m_pending.size() > m_head.size()) {
      std::string head = m_head, current = m_word;
      end_line();
      m_pending = head;
      m_head = head;
      m_word = current;
    }
    m_pending += piece;
  }

 private:
  std::vector<std::string>& m_lines;
  std::string m_pending;
  std::string m_head;   // what a continuation of the pending line starts with
  std::string m_word;   // the pending line's first word; empty for none
};

}  // namespace

GraphForms::GraphForms(TextBuffer& buffer, Tokenizer& tokenizer, platform::TextScreen& screen,
                       FormHost& host, FormRunner& runner, FileChooser& chooser, GraphHelp& help,
                       GraphWizard& wizard)
    : m_buffer(buffer), m_tokenizer(tokenizer), m_screen(screen), m_host(host),
      m_runner(runner), m_chooser(chooser), m_help(help), m_wizard(wizard),
      m_forms(build_graph_forms()) {}

// ---- The selection form ---------------------------------------------------------------

int GraphForms::count_graphs() {
  int graphs = 0;
  for (int i = 1; i <= m_buffer.count(); ++i) {
    m_tokenizer.tokenize(m_buffer.line_text(i), m_tokens);
    if (m_tokens.count() >= 2 && m_tokens[1] == "BEGIN" && m_tokens[2] == "GRAPH") ++graphs;
  }
  return graphs;
}

// A choice for each graph and one for a new graph, in columns of eight, and the two labels.
FormEntry GraphForms::build_selection(int graphs) const {
  FormEntry selection;
  int listed = std::min(graphs, kMaxListedGraphs);
  for (int j = 0; j <= listed; ++j) {
    FormField field;
    if (j < listed) {
      char text[40];
      std::snprintf(text, sizeof text, texts::kGraphChoiceFormat, j + 1);
      field.value = text;
    } else {
      field.value = texts::kNewGraphChoice;
    }
    field.x = kChoiceColumn + kChoiceColumnStep * (j / kChoiceRows);
    field.y = kFirstChoiceRow + kChoiceRowStep * (j % kChoiceRows);
    field.width = static_cast<int>(field.value.size());
    field.type = field.initial_type = kFieldChoice;
    field.keyword = texts::kSelectionKeyword;
    selection.fields.push_back(std::move(field));
  }
  for (auto [row, text] : {std::pair{kSelectLabelRow, texts::kSelectLabel},
                           std::pair{kExitLabelRow, texts::kExitLabel}}) {
    FormField label;
    label.x = kSelectLabelColumn;
    label.y = row;
    label.label = text;
    label.type = label.initial_type = kFieldLabel;
    label.keyword = texts::kSelectionKeyword;
    selection.fields.push_back(std::move(label));
  }
  return selection;
}

void GraphForms::graph_forms() {
  reset_forms();
  // A block written at an earlier F9 may have moved since: nothing is written until a block
  // has been read again.
  m_first_line = m_last_line = 0;
  m_tokenizer.use_command_separators();
  int graphs = count_graphs();
  FormEntry selection = build_selection(graphs);
  int listed = std::min(graphs, kMaxListedGraphs);
  if (graphs > listed) {
    char text[80];
    std::snprintf(text, sizeof text, texts::kTooManyGraphsFormat, kMaxListedGraphs);
    m_host.show_status(text);
  }
  if (m_runner.run_form(selection, *this) != 0) return;
  int chosen = selection.current;
  m_first_line = m_buffer.count() + 1;
  m_last_line = m_buffer.count();
  if (chosen >= listed) {
    m_wizard.graph_wizard();
    return;
  }
  read_graph_block(chosen + 1);
  m_runner.run_form(m_forms[kMainForm], *this);
  write_graph_block();
  m_screen.set_window(1, 1, platform::TextScreen::kColumns, platform::TextScreen::kRows);
  m_screen.clear_window();
}

// ---- Reading a block ------------------------------------------------------------------

void GraphForms::read_graph_block(int n) {
  m_xtra_count = 0;
  m_kept.clear();
  m_first_line = 0;
  m_tokenizer.use_command_separators();
  std::vector<FormField*> position;
  for (FormField& field : m_forms[kMainForm].fields)
    if (field.kind == kWritePosition) position.push_back(&field);

  int begin_line = 0, graphs = 0;
  for (int i = 1; i <= m_buffer.count() && begin_line == 0; ++i) {
    m_tokenizer.tokenize(m_buffer.line_text(i), m_tokens);
    if (m_tokens.count() >= 2 && m_tokens[1] == "BEGIN" && m_tokens[2] == "GRAPH" && ++graphs == n)
      begin_line = i;
  }
  if (begin_line == 0) return;
  m_first_line = begin_line;
  // An amove line just before the block, with the position alone, becomes part of it.
  if (begin_line > 1) {
    std::string_view before = m_buffer.line_text(begin_line - 1);
    m_tokenizer.tokenize(before, m_tokens);
    if (m_tokens.count() == 3 && m_tokens[1] == "AMOVE" && comment_of(before).empty() &&
        position.size() == 2) {
      m_first_line = begin_line - 1;
      position[0]->value = m_tokens[2];
      position[1]->value = m_tokens[3];
    }
  }

  m_last_line = m_buffer.count() + 1;  // a block without an end runs to the end of the script
  for (int j = begin_line + 1; j <= m_buffer.count(); ++j) {
    std::string text(m_buffer.line_text(j));
    bool complete = m_tokenizer.tokenize(text, m_tokens);
    if (m_tokens.count() > 0 && m_tokens[1] == "END") {
      m_last_line = j;
      return;
    }
    if (!complete) {
      unknown_line(text);
      continue;
    }
    read_line(text);
  }
}

// One line of the block (already tokenized into m_tokens) into the fields.
void GraphForms::read_line(const std::string& text) {
  const TokenTable& tokens = m_tokens;
  int count = tokens.count();
  if (count == 0) {
    if (text.find('!') != std::string::npos)
      store_xtra(less_one_tab(text));
    else
      m_kept.push_back(text);  // a blank line
    return;
  }
  std::string w = lower(tokens[1]);
  std::vector<FormField*> candidates;
  bool matched = false, done = false, title = false;
  int sub_start = 2;
  for (int form = 0; form < kXtraForm && !done; ++form) {
    std::vector<FormField>& fields = m_forms[static_cast<std::size_t>(form)].fields;
    for (std::size_t i = 0; i < fields.size() && !done; ++i) {
      FormField& field = fields[i];
      if (w.size() <= 1 || !std::string_view(field.keyword).starts_with(w)) continue;
      switch (field.kind) {
        case kWriteWord:
        case kWriteQuotedWord:
        case kWriteOnWord:
        case kWriteOffWord:
          if (field.type == kFieldButton) break;
          candidates.push_back(&field);
          matched = true;
          break;
        case kWriteLine: {
          if (!field.value.empty()) break;
          std::string rest = rest_after_first_word(text);
          if (rest.empty()) break;  // nothing to hold: the line is kept as it is
          field.value = rest;
          matched = done = true;
          return;
        }
        case kWriteTitle:
          if (count >= 2) field.value = unquote(tokens[2]);
          sub_start = 3;
          matched = title = true;
          break;
        case kWriteSize:
          // Anything but the two sizes could not come back: such a line is kept whole.
          if (count != 3 || i + 1 >= fields.size()) {
            unknown_line(text);
            return;
          }
          field.value = tokens[2];
          fields[i + 1].value = tokens[3];
          matched = done = true;
          break;
        case kWriteNobox:
          if (count != 1) {
            unknown_line(text);
            return;
          }
          field.type = kToggleOff;
          matched = done = true;
          break;
        default: break;
      }
    }
  }
  if (!matched) {
    unknown_line(text);
    return;
  }
  std::vector<std::string_view> leftover;
  if (!done) {
    for (int k = sub_start; k <= count; ++k) {
      std::string v = lower(tokens[k]);
      bool taken = false;
      for (FormField* candidate : candidates) {
        std::string_view s = keyword_rest(candidate->keyword);
        if (s.empty()) continue;
        if (s == "lstyle" && v == "line") {
          candidate->value = "1";
          taken = true;
          break;
        }
        if (s != v) continue;
        if (candidate->kind == kWriteWord || candidate->kind == kWriteQuotedWord) {
          if (k + 1 > count) continue;  // a word that lacks its value stays as written
          candidate->value = unquote(tokens[k + 1]);
          ++k;
        } else {
          candidate->type = candidate->kind == kWriteOnWord ? kToggleOn : kToggleOff;
        }
        taken = true;
        break;
      }
      if (!taken) leftover.push_back(tokens[k]);
    }
  }
  // What no field took, and a comment, are kept as a line of their own.
  std::string comment = comment_of(text);
  if (!leftover.empty()) {
    std::string kept(tokens[1]);
    if (title && count >= 2) kept += " " + std::string(tokens[2]);
    for (std::string_view word : leftover) kept += " " + std::string(word);
    if (!comment.empty()) kept += " " + comment;
    store_xtra(kept);
  } else if (!comment.empty()) {
    store_xtra(comment);
  }
}

// A line no field understands: reported, and kept as an Xtra line.
void GraphForms::unknown_line(const std::string& text) {
  char message[kPrintfBufferSize];
  std::snprintf(message, sizeof message, texts::kUnrecognizedFormat,
                m_tokens.count() > 0 ? m_tokens.c_str(1) : "");
  m_screen.console_write(message);
  store_xtra(less_one_tab(text));
}

// The next Xtra field takes the line; with the five full, it is kept all the same.
void GraphForms::store_xtra(const std::string& text) {
  std::vector<FormField>& xtra = m_forms[kXtraForm].fields;
  if (m_xtra_count < kXtraLines && m_xtra_count < static_cast<int>(xtra.size())) {
    xtra[static_cast<std::size_t>(m_xtra_count++)].value = text;
    return;
  }
  m_kept.push_back("\t" + text);
}

// ---- Writing a block ------------------------------------------------------------------

// The block's lines from the fields, in the forms' order.
std::vector<std::string> GraphForms::block_lines() {
  std::vector<std::string> lines;
  std::vector<const FormField*> position;
  for (const FormField& field : m_forms[kMainForm].fields)
    if (field.kind == kWritePosition) position.push_back(&field);
  if (position.size() == 2 && !position[0]->value.empty())
    lines.push_back("amove " + position[0]->value + " " + position[1]->value + " ");
  lines.push_back("begin graph ");

  BlockWriter writer(lines);
  for (FormEntry& entry : m_forms) {
    std::vector<FormField>& fields = entry.fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const FormField& field = fields[i];
      if (field.type < kFieldText || field.type > kToggleOff) continue;
      if (!field.is_toggle() && field.value.empty()) continue;
      std::string_view word = keyword_word(field.keyword);
      std::string rest(keyword_rest(field.keyword));
      const std::string& value = field.value;
      switch (field.kind) {
        case kWriteWord:
          if (rest.empty()) break;  // the second size: written with the first
          writer.append(word, rest + " " + word_value(value) + " ");
          break;
        case kWriteLine:
          writer.own_line(word == kXtraWord ? "\t" + value : "\t" + std::string(word) + " " + value);
          break;
        case kWriteTitle: writer.start_title(word, value); break;
        case kWriteQuotedWord: writer.append(word, rest + " \"" + value + "\" "); break;
        case kWriteOnWord:
          if (field.type == kToggleOn) writer.append(word, rest + " ");
          break;
        case kWriteSize: {
          const std::string& second = i + 1 < fields.size() ? fields[i + 1].value : "";
          writer.own_line("\tsize " + value + " " + second + " ");
          writer.end_line();
          ++i;
          break;
        }
        case kWriteNobox:
          if (field.type == kToggleOff) {
            writer.own_line("\tnobox ");
            writer.end_line();
          }
          break;
        case kWriteOffWord:
          if (field.type == kToggleOff) writer.append(word, rest + " ");
          break;
        default: break;  // the position: its amove line is written first
      }
    }
  }
  writer.end_line();
  for (const std::string& kept : m_kept) lines.push_back(kept);
  lines.push_back("end graph");
  return lines;
}

bool GraphForms::write_graph_block() {
  if (m_first_line == 0 && m_last_line == 0) return true;
  return replace_block(block_lines());
}

// The new lines go in after the old block first and the old lines go only when all of them
// are in, so a script with no room for them keeps its block as it was.
bool GraphForms::replace_block(const std::vector<std::string>& lines) {
  int first = std::max(m_first_line, 1);
  int last = std::min(m_last_line, m_buffer.count());
  int old_count = std::max(last - first + 1, 0);
  int at = first + old_count;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int before = m_buffer.count();
    m_buffer.insert_line(at + static_cast<int>(i), lines[i]);
    if (m_buffer.count() == before) {
      for (std::size_t j = 0; j < i; ++j) m_buffer.delete_line(at);
      m_host.show_status(texts::kWriteRefused);
      return false;
    }
  }
  for (int k = 0; k < old_count; ++k) m_buffer.delete_line(first);
  m_first_line = first;
  m_last_line = first + static_cast<int>(lines.size()) - 1;
  return true;
}

// ---- The form keys --------------------------------------------------------------------

void GraphForms::help(const std::string& keyword) { m_help.graph_help(keyword); }

bool GraphForms::choose_file(std::string& name) {
  return m_chooser.choose_file(name, kDataPattern) == 0;
}

void GraphForms::open_form(int number) {
  if (number < 1 || number >= kGraphFormCount) return;
  m_runner.run_form(m_forms[static_cast<std::size_t>(number)], *this);
}

void GraphForms::save() {
  write_graph_block();
  m_buffer.save_script();
}

void GraphForms::draw() {
  write_graph_block();
  m_host.compile_and_run();
}

}  // namespace kvel
