// graph_forms, read_graph_block and write_graph_block.
#include "editor/graph_forms.h"

#include <algorithm>
#include <cstdio>
#include <optional>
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
constexpr int kTableReserve = 10;  // entries the line table keeps free (its refusal margin)

std::string lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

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

// Separators of a graph line outside double quotes.
bool separates(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '!'; }

}  // namespace

// The text a quoted graph word stands for, as the graph reads it when the block runs: a word
// that begins with a double quote loses that quote and its last character.
std::string read_graph_text(std::string_view word) {
  if (word.empty() || word[0] != '"') return std::string(word);
  word.remove_prefix(1);
  if (!word.empty()) word.remove_suffix(1);
  return std::string(word);
}


// The one word that read_graph_text turns back into `text`: the text in double quotes. Quotes
// inside the text close and reopen the quoting, so the parts between them are outside
// quotes and may hold no blank or `!`; a text that cannot be written so loses its quotes
// (false). After an odd number of inner quotes the word ends with a character that is not a
// quote (the graph drops the last character whatever it is).
bool write_graph_text(const std::string& text, std::string& word) {
  int quotes = 0;
  bool writable = true;
  for (char c : text) {
    if (c == '"') ++quotes;
    else if (quotes % 2 == 1 && separates(c)) writable = false;
  }
  std::string body = text;
  if (!writable) {
    body.erase(std::remove(body.begin(), body.end(), '"'), body.end());
    quotes = 0;
  }
  word = "\"" + body + (quotes % 2 == 0 ? "\"" : "'");
  return writable;
}

namespace {

// A word value goes back as it is unless it needs quotes to stay one word.
bool write_word_value(const std::string& value, std::string& word) {
  bool plain = !value.empty() && value[0] != '"' &&
               std::none_of(value.begin(), value.end(), separates);
  if (plain) {
    word = value;
    return true;
  }
  return write_graph_text(value, word);
}

// The offset in `line` where the text after its first word starts.
std::size_t rest_start(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && is_blank(line[p])) ++p;
  while (p < line.size() && !is_blank(line[p])) ++p;
  while (p < line.size() && is_blank(line[p])) ++p;
  return p;
}

// What a changed field does to one line of the block.
struct LineChange {
  struct Edit {
    int first, last;   // tokens, 1-based
    std::string text;  // empty: the tokens go, with the blanks before them
  };
  std::vector<Edit> edits;
  std::vector<std::string> appended;  // words added after the last token
  std::optional<std::string> whole;   // the line's new text
  bool deleted = false;
  bool touched() const { return deleted || whole || !edits.empty() || !appended.empty(); }
};

// The line with its changes made, the rest of it as it was.
std::string changed_line(const std::string& text, const std::vector<Tokenizer::Span>& spans,
                         LineChange change) {
  if (change.whole) return *change.whole;
  std::string line = text;
  std::size_t end = spans.empty() ? line.size() : spans.back().end;
  std::string added;
  for (const std::string& words : change.appended) added += " " + words;
  line.insert(end, added);
  std::sort(change.edits.begin(), change.edits.end(),
            [](const LineChange::Edit& a, const LineChange::Edit& b) { return a.first > b.first; });
  for (const LineChange::Edit& edit : change.edits) {
    if (edit.first < 1 || edit.last > static_cast<int>(spans.size())) continue;
    std::size_t from = spans[static_cast<std::size_t>(edit.first - 1)].begin;
    std::size_t to = spans[static_cast<std::size_t>(edit.last - 1)].end;
    if (edit.text.empty()) {
      while (from > 0 && is_blank(line[from - 1])) --from;
      line.erase(from, to - from);
    } else {
      line.replace(from, to - from, edit.text);
    }
  }
  return line;
}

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
  m_block.clear();
  m_first_line = m_begin_line = 0;
  m_amove_in_block = false;
  m_block_number = n;
  for (int form = 0; form < kGraphFormCount; ++form) {
    std::vector<ReadState>& states = m_read[static_cast<std::size_t>(form)];
    states.assign(m_forms[static_cast<std::size_t>(form)].fields.size(), ReadState{});
  }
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
  m_first_line = m_begin_line = begin_line;
  // An amove line just before the block, with the position alone, becomes part of it.
  if (begin_line > 1) {
    std::string before(m_buffer.line_text(begin_line - 1));
    m_tokenizer.tokenize(before, m_tokens);
    if (m_tokens.count() == 3 && m_tokens[1] == "AMOVE" && comment_of(before).empty() &&
        position.size() == 2) {
      std::vector<Tokenizer::Span> spans = m_tokenizer.token_spans(before);
      m_first_line = begin_line - 1;
      m_amove_in_block = true;
      for (std::size_t k = 0; k < 2; ++k)
        position[k]->value = before.substr(spans[k + 1].begin, spans[k + 1].end - spans[k + 1].begin);
    }
  }

  m_last_line = m_buffer.count() + 1;  // a block without an end runs to the end of the script
  for (int j = begin_line + 1; j <= m_buffer.count(); ++j) {
    std::string text(m_buffer.line_text(j));
    bool complete = m_tokenizer.tokenize(text, m_tokens);
    if (m_tokens.count() > 0 && m_tokens[1] == "END") {
      m_last_line = j;
      break;
    }
    m_block.push_back({text, "", -1});
    int index = static_cast<int>(m_block.size()) - 1;
    if (complete)
      read_line(index);
    else
      unknown_line(index);
  }
  // What the block gave each field, to tell later what the user changed.
  for (int form = 0; form < kGraphFormCount; ++form) {
    std::vector<FormField>& fields = m_forms[static_cast<std::size_t>(form)].fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      read_state(form, i).type = fields[i].type;
      read_state(form, i).value = fields[i].value;
    }
  }
}

// The field takes a value read from a line of the block.
void GraphForms::take(FormField& field, int order, Origin origin, std::string value) {
  field.value = std::move(value);
  for (int form = 0; form < kGraphFormCount; ++form) {
    std::vector<FormField>& fields = m_forms[static_cast<std::size_t>(form)].fields;
    if (&field < fields.data() || &field >= fields.data() + fields.size()) continue;
    read_state(form, static_cast<std::size_t>(&field - fields.data())).origin = origin;
  }
  BlockLine& line = m_block[static_cast<std::size_t>(origin.line)];
  line.last_field = std::max(line.last_field, order);
}

// One line of the block (already tokenized into m_tokens) into the fields. Values are taken
// as written (their case kept); words no field stands for stay in the line.
void GraphForms::read_line(int index) {
  const TokenTable& tokens = m_tokens;
  const std::string text = m_block[static_cast<std::size_t>(index)].text;
  const std::vector<Tokenizer::Span> spans = m_tokenizer.token_spans(text);
  auto raw = [&](int k) {
    const Tokenizer::Span& span = spans[static_cast<std::size_t>(k - 1)];
    return text.substr(span.begin, span.end - span.begin);
  };
  int count = std::min(tokens.count(), static_cast<int>(spans.size()));
  if (!spans.empty()) {
    std::string_view words(text.data(), spans.back().end);
    m_block[static_cast<std::size_t>(index)].closed =
        std::count(words.begin(), words.end(), '"') % 2 != 0;
  }
  if (count == 0) {
    if (text.find('!') != std::string::npos) store_xtra(index, less_one_tab(text));
    return;  // a comment, or a blank line
  }
  std::string w = lower(tokens[1]);
  struct Candidate {
    FormField* field;
    int order;
  };
  std::vector<Candidate> candidates;
  bool matched = false;
  int sub_start = 2;
  std::string& line_word = m_block[static_cast<std::size_t>(index)].word;
  for (int form = 0; form < kXtraForm; ++form) {
    std::vector<FormField>& fields = m_forms[static_cast<std::size_t>(form)].fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      FormField& field = fields[i];
      if (w.size() <= 1 || !std::string_view(field.keyword).starts_with(w)) continue;
      int order = form * 1000 + static_cast<int>(i);
      auto matches = [&] {
        matched = true;
        if (line_word.empty()) line_word = std::string(keyword_word(field.keyword));
      };
      switch (field.kind) {
        case kWriteWord:
        case kWriteQuotedWord:
        case kWriteOnWord:
        case kWriteOffWord:
          if (field.type == kFieldButton) break;
          candidates.push_back({&field, order});
          matches();
          break;
        case kWriteLine: {
          if (!field.value.empty()) break;
          std::string rest = text.substr(rest_start(text));
          if (rest.empty()) break;  // nothing to hold: the line is kept as it is
          matches();
          take(field, order, {index, 0, 0}, rest);
          return;
        }
        case kWriteTitle:
          if (count >= 2) take(field, order, {index, 2, 2}, read_graph_text(raw(2)));
          sub_start = 3;
          matches();
          break;
        case kWriteSize:
          // Anything but the two sizes could not come back: such a line is kept whole.
          if (count != 3 || i + 1 >= fields.size()) {
            unknown_line(index);
            return;
          }
          matches();
          take(field, order, {index, 2, 2}, raw(2));
          take(fields[i + 1], order + 1, {index, 3, 3}, raw(3));
          return;
        case kWriteNobox:
          if (count != 1) {
            unknown_line(index);
            return;
          }
          matches();
          field.type = kToggleOff;
          take(field, order, {index, 0, 0}, field.value);
          return;
        default: break;
      }
    }
  }
  if (!matched) {
    unknown_line(index);
    return;
  }
  for (int k = sub_start; k <= count; ++k) {
    std::string v = lower(tokens[k]);
    for (const Candidate& candidate : candidates) {
      FormField& field = *candidate.field;
      std::string_view s = keyword_rest(field.keyword);
      if (s.empty()) continue;
      if (s == "lstyle" && v == "line") {
        take(field, candidate.order, {index, k, k}, "1");
        break;
      }
      if (s != v) continue;
      if (field.kind == kWriteWord || field.kind == kWriteQuotedWord) {
        if (k + 1 > count) {
          // A word that lacks its value stays as written; a word added after it would be
          // read as its value.
          m_block[static_cast<std::size_t>(index)].closed = true;
          continue;
        }
        std::string value = raw(k + 1);
        if (field.kind == kWriteQuotedWord || value.starts_with('"')) value = read_graph_text(value);
        take(field, candidate.order, {index, k, k + 1}, value);
        ++k;
      } else {
        field.type = field.kind == kWriteOnWord ? kToggleOn : kToggleOff;
        take(field, candidate.order, {index, k, k}, field.value);
      }
      break;
    }
  }
}

// A line no field understands: reported, and shown in the Xtra form while there is room.
void GraphForms::unknown_line(int index) {
  const std::string& text = m_block[static_cast<std::size_t>(index)].text;
  if (!m_quiet) {
    char message[kPrintfBufferSize];
    std::snprintf(message, sizeof message, texts::kUnrecognizedFormat,
                  m_tokens.count() > 0 ? m_tokens.c_str(1) : "");
    m_screen.console_write(message);
  }
  store_xtra(index, less_one_tab(text));
}

// The next Xtra field takes the line; with the five full, the line stays in the block all
// the same (it is never written from a field).
void GraphForms::store_xtra(int index, const std::string& text) {
  std::vector<FormField>& xtra = m_forms[kXtraForm].fields;
  if (m_xtra_count < kXtraLines && m_xtra_count < static_cast<int>(xtra.size())) {
    int i = m_xtra_count++;
    take(xtra[static_cast<std::size_t>(i)], kXtraForm * 1000 + i, {index, 0, 0}, text);
  }
}

// ---- Writing a block ------------------------------------------------------------------

// A toggle's state is its type (its value is only the text the form shows for it).
bool GraphForms::differs(const FormField& field, const ReadState& was) {
  if (field.type != was.type) return true;
  return !field.is_toggle() && field.value != was.value;
}

bool GraphForms::fields_changed() const {
  for (int form = 0; form < kGraphFormCount; ++form) {
    const std::vector<FormField>& fields = m_forms[static_cast<std::size_t>(form)].fields;
    const std::vector<ReadState>& states = m_read[static_cast<std::size_t>(form)];
    for (std::size_t i = 0; i < fields.size() && i < states.size(); ++i)
      if (differs(fields[i], states[i])) return true;
  }
  return false;
}

bool GraphForms::write_graph_block() {
  if (m_first_line == 0 && m_last_line == 0) return true;
  if (m_begin_line == 0 || !fields_changed()) return true;
  bool written = apply_changes();
  // The block as it now stands is what the fields were read from: a second write (F2
  // again) changes nothing more.
  std::array<int, kGraphFormCount> current{};
  for (int form = 0; form < kGraphFormCount; ++form)
    current[static_cast<std::size_t>(form)] = m_forms[static_cast<std::size_t>(form)].current;
  reset_forms();
  m_quiet = true;
  read_graph_block(m_block_number);
  m_quiet = false;
  for (int form = 0; form < kGraphFormCount; ++form)
    m_forms[static_cast<std::size_t>(form)].current = current[static_cast<std::size_t>(form)];
  return written;
}

// The changed fields into the lines they came from (or new lines where they had none); the
// buffer's lines that no change touches are left as they are.
bool GraphForms::apply_changes() {
  const int lines = static_cast<int>(m_block.size());
  std::vector<LineChange> changes(static_cast<std::size_t>(lines));
  // New lines: their text, the word later fields append to, and the line they follow.
  struct NewLine {
    std::string text;
    std::string word;
    int after;
    int order;
    std::vector<std::string> appended;
  };
  std::vector<NewLine> added;
  bool unwritable = false;

  // The line to add words of `word` to: the first of the block read as that word, else a new
  // line in the forms' order.
  auto words_of = [&](std::string_view word, int order) -> std::vector<std::string>& {
    for (int j = 0; j < lines; ++j) {
      const BlockLine& line = m_block[static_cast<std::size_t>(j)];
      if (line.word == word && !line.closed && !changes[static_cast<std::size_t>(j)].deleted)
        return changes[static_cast<std::size_t>(j)].appended;
    }
    for (NewLine& line : added)
      if (line.word == word) return line.appended;
    added.push_back({"\t" + std::string(word), std::string(word), -1, order, {}});
    return added.back().appended;
  };
  auto new_line = [&](std::string text, std::string_view word, int order) {
    added.push_back({std::move(text), std::string(word), -1, order, {}});
  };

  for (int form = 0; form < kGraphFormCount; ++form) {
    std::vector<FormField>& fields = m_forms[static_cast<std::size_t>(form)].fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const FormField& field = fields[i];
      const ReadState& was = read_state(form, i);
      bool second_size = field.kind == kWriteWord && keyword_rest(field.keyword).empty();
      bool size_changed = field.kind == kWriteSize && i + 1 < fields.size() &&
                          (fields[i + 1].value != read_state(form, i + 1).value);
      if (!differs(field, was) && !size_changed) continue;
      if (second_size) continue;  // written with the first
      const int order = form * 1000 + static_cast<int>(i);
      const Origin& origin = was.origin;
      LineChange* change = origin.line >= 0 ? &changes[static_cast<std::size_t>(origin.line)] : nullptr;
      std::string_view word = keyword_word(field.keyword);
      std::string rest(keyword_rest(field.keyword));
      const std::string& value = field.value;
      std::string written;
      switch (field.kind) {
        case kWriteWord:
        case kWriteQuotedWord: {
          if (!value.empty())
            unwritable |= !(field.kind == kWriteWord ? write_word_value(value, written)
                                                     : write_graph_text(value, written));
          std::string words = value.empty() ? "" : rest + " " + written;
          // The value alone changes when its word was written before it; "line" becomes
          // "lstyle V"; a value cleared takes its word with it.
          if (change && !value.empty() && origin.last > origin.first)
            change->edits.push_back({origin.last, origin.last, written});
          else if (change)
            change->edits.push_back({origin.first, origin.last, words});
          else if (!words.empty())
            words_of(word, order).push_back(words);
          break;
        }
        case kWriteOnWord:
        case kWriteOffWord: {
          bool present = field.type == (field.kind == kWriteOnWord ? kToggleOn : kToggleOff);
          if (change && !present)
            change->edits.push_back({origin.first, origin.last, ""});
          else if (!change && present)
            words_of(word, order).push_back(rest);
          break;
        }
        case kWriteNobox:
          if (change && field.type != kToggleOff) change->deleted = true;
          if (!change && field.type == kToggleOff) new_line("\tnobox", word, order);
          break;
        case kWriteLine: {
          bool xtra = word == kXtraWord;
          if (change && value.empty()) {
            change->deleted = true;
          } else if (change) {
            const std::string& text = m_block[static_cast<std::size_t>(origin.line)].text;
            change->whole = xtra ? (text.starts_with('\t') ? "\t" : "") + value
                                 : text.substr(0, rest_start(text)) + value;
          } else if (!value.empty()) {
            new_line(xtra ? "\t" + value : "\t" + std::string(word) + " " + value, xtra ? "" : word,
                     order);
          }
          break;
        }
        case kWriteTitle:
          if (!value.empty()) unwritable |= !write_graph_text(value, written);
          if (change && value.empty())
            change->deleted = true;  // the words of a title go with it
          else if (change)
            change->edits.push_back({origin.first, origin.last, written});
          else if (!value.empty())
            new_line("\t" + std::string(word) + " " + written, word, order);
          break;
        case kWriteSize: {
          const FormField& second = fields[i + 1];
          const Origin& second_origin = read_state(form, i + 1).origin;
          if (change && second_origin.line == origin.line) {
            change->edits.push_back({origin.first, origin.last, value});
            change->edits.push_back({second_origin.first, second_origin.last, second.value});
          } else {
            new_line("\tsize " + value + " " + second.value, word, order);
          }
          break;
        }
        default: break;
      }
    }
  }
  if (unwritable) m_host.show_status(texts::kNoQuoteInText);

  // Each new line follows the last line holding a field that comes before it in the forms.
  for (NewLine& line : added) {
    for (int j = 0; j < lines; ++j)
      if (m_block[static_cast<std::size_t>(j)].last_field >= 0 &&
          m_block[static_cast<std::size_t>(j)].last_field < line.order)
        line.after = j;
    for (const std::string& words : line.appended) line.text += " " + words;
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const NewLine& a, const NewLine& b) { return a.order < b.order; });

  // The line table takes every new line (and an amove line), or nothing is changed.
  if (m_buffer.count() + static_cast<int>(added.size()) + 1 > TextBuffer::kMaxCapacity - kTableReserve) {
    m_host.show_status(texts::kWriteRefused);
    return false;
  }
  // From the bottom up, so that the buffer lines of the block above stay where they are.
  for (int j = lines - 1; j >= -1; --j) {
    int at = m_begin_line + 1 + j;  // the buffer line of block line j (the begin line for -1)
    int inserted = 0;
    for (const NewLine& line : added) {
      if (line.after != j) continue;
      int before = m_buffer.count();
      m_buffer.insert_line(at + 1 + inserted, line.text);
      if (m_buffer.count() == before) {
        m_host.show_status(texts::kWriteRefused);
        return false;
      }
      ++inserted;
    }
    if (j < 0) break;
    LineChange& change = changes[static_cast<std::size_t>(j)];
    if (!change.touched()) continue;
    if (change.deleted) {
      m_buffer.delete_line(at);
      continue;
    }
    const std::string& text = m_block[static_cast<std::size_t>(j)].text;
    std::string line = changed_line(text, m_tokenizer.token_spans(text), change);
    if (line != text) m_buffer.replace_line(at, line);
  }

  // The position: the block's amove line, or a new one before "begin graph".
  std::vector<const FormField*> position;
  std::vector<const ReadState*> position_read;
  std::vector<FormField>& main = m_forms[kMainForm].fields;
  for (std::size_t i = 0; i < main.size(); ++i)
    if (main[i].kind == kWritePosition) {
      position.push_back(&main[i]);
      position_read.push_back(&read_state(kMainForm, i));
    }
  if (position.size() == 2 && (position[0]->value != position_read[0]->value ||
                               position[1]->value != position_read[1]->value)) {
    std::string amove = "amove " + position[0]->value + " " + position[1]->value;
    if (m_amove_in_block) {
      std::string text(m_buffer.line_text(m_begin_line - 1));
      std::vector<Tokenizer::Span> spans = m_tokenizer.token_spans(text);
      LineChange change;
      change.edits.push_back({2, 2, position[0]->value});
      change.edits.push_back({3, 3, position[1]->value});
      if (position[0]->value.empty() || position[1]->value.empty())
        m_buffer.delete_line(m_begin_line - 1);
      else
        m_buffer.replace_line(m_begin_line - 1, changed_line(text, spans, change));
    } else if (!position[0]->value.empty()) {
      m_buffer.insert_line(m_begin_line, amove);
    }
  }
  m_buffer.mark_changed();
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
