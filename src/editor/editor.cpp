// The editor's main loop, its commands and the drawing of the editing screen.
#include "editor/editor.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "editor/editor_texts.h"
#include "editor/help_topics.h"
#include "base/console.h"
#include "base/memory.h"
#include "base/messages.h"
#include "platform/utf8.h"

namespace kvel {

namespace texts = editor_texts;
using platform::TextScreen;

namespace {

constexpr const char* kDefaultLoadPattern = "*.vel";
constexpr const char* kScriptExtension = ".vel";
constexpr const char* kDefaultShell = "/bin/sh";
constexpr const char* kEditorHelpTopic = "edt";
constexpr int kLastTypedCode = 200;      // codes above this are commands, not characters
constexpr int kLastControlCode = 25;     // codes up to this (except Tab) do nothing
constexpr int kTab = '\t';

// The screen column (0-based) after the character at text[i] when it starts at `position`.
int advance(int position, std::string_view text, std::size_t i) {
  if (text[i] == '\t') return (position / Editor::kTabWidth + 1) * Editor::kTabWidth;
  return position + 1;
}

// The screen column (0-based) of character index `column` (1-based) of `text`. A UTF-8
// character takes one column, whatever its bytes; a byte that starts no valid sequence is a
// character of its own (code page 437), as it always was.
int screen_column(std::string_view text, int column) {
  int position = 0;
  for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(column) && i < text.size();
       i += platform::char_length_at(text, i))
    position = advance(position, text, i);
  return position;
}

// The character index (1-based) whose screen column first reaches `goal`, or the end.
int column_at_screen(std::string_view text, int goal) {
  int position = 0;
  std::size_t i = 0;
  while (i < text.size() && position < goal) {
    position = advance(position, text, i);
    i += platform::char_length_at(text, i);
  }
  return static_cast<int>(i) + 1;
}

// The cells a line shows in the text window: tabs expanded, UTF-8 characters one cell each
// (in code page 437 where it has them), a line wider than the window cut with the cut mark
// in its last column.
std::vector<platform::Cell> display_cells(std::string_view text, std::uint8_t attribute) {
  std::vector<platform::Cell> cells;
  const std::size_t width = static_cast<std::size_t>(Editor::kTextWidth);
  for (std::size_t i = 0; i < text.size() && cells.size() <= width;) {
    std::size_t length = platform::char_length_at(text, i);
    if (text[i] == '\t') {
      do cells.push_back({' ', attribute, 0});
      while (cells.size() % Editor::kTabWidth != 0);
    } else {
      cells.push_back(platform::cells_of_text(text.substr(i, length), attribute).front());
    }
    i += length;
  }
  if (cells.size() > width) {
    cells.resize(width);
    cells.back() = {static_cast<std::uint8_t>(Editor::kCutMark), attribute, 0};
  }
  return cells;
}

// The text with A-Z made a-z; other bytes stay as they are.
std::string lower_case(std::string_view text) {
  std::string lowered(text);
  for (char& ch : lowered)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return lowered;
}

// True when a name holds a DOS wildcard: it is a pattern, not the name of a file.
bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

struct Position {
  int line, column;
  auto operator<=>(const Position&) const = default;
};

}  // namespace

// The editor works on the context's script buffer and screen.
Editor::Editor(const EditorServices& services) : m_services(services) {}
Editor::~Editor() = default;

// The command table: each command code with what it does and whether it edits the script.
// Codes not listed here are characters (or, above 200, "Unimplemented command").
std::span<const Editor::CommandEntry> Editor::command_table() {
  static constexpr CommandEntry kCommands[] = {
      {kCmdUp, &Editor::cmd_up, false},
      {kCmdDown, &Editor::cmd_down, false},
      {kCmdLeft, &Editor::cmd_left, false},
      {kCmdRight, &Editor::cmd_right, false},
      {kCmdPageDown, &Editor::cmd_page_down, false},
      {kCmdPageUp, &Editor::cmd_page_up, false},
      {kCmdDeleteLine, &Editor::cmd_delete_line, true},
      {kCmdDeleteTail, &Editor::cmd_delete_tail, true},
      {kCmdQuit, &Editor::cmd_quit, false},
      {kCmdEndOfFile, &Editor::cmd_end_of_file, false},
      {kCmdTopOfFile, &Editor::cmd_top_of_file, false},
      {kCmdDelete, &Editor::cmd_delete, true},
      {kCmdBlockStart, &Editor::cmd_block_start, false},
      {kCmdBlockEnd, &Editor::cmd_block_end, false},
      {kCmdCut, &Editor::cmd_cut, true},
      {kCmdPaste, &Editor::cmd_paste, true},
      {kCmdEndOfLine, &Editor::cmd_end_of_line, false},
      {kCmdStartOfLine, &Editor::cmd_start_of_line, false},
      {kCmdEnter, &Editor::cmd_enter, true},
      {kCmdTrace, &Editor::cmd_trace, false},
      {kCmdHelp, &Editor::cmd_help, false},
      {kCmdBackspace, &Editor::cmd_backspace, true},
      {kCmdUndelete, &Editor::cmd_undelete, true},
      {kCmdFind, &Editor::cmd_find, false},
      {kCmdFindAgain, &Editor::cmd_find_again, false},
      {kCmdSaveAs, &Editor::cmd_save_as, false},
      {kCmdSave, &Editor::cmd_save, false},
      {kCmdLoad, &Editor::cmd_load, false},
      {kCmdExit, &Editor::cmd_quit, false},
      {kCmdDraw, &Editor::cmd_draw, false},
      {kCmdGraph, &Editor::cmd_graph, false},
      {kCmdErrors, &Editor::cmd_errors, false},
      {kCmdInsertUndelete, &Editor::cmd_insert_undelete, true},
      {kCmdQuitNow, &Editor::cmd_quit_now, false},
      {kCmdShell, &Editor::cmd_shell, false},
  };
  return kCommands;
}

// editor_main: the cursor to the start, the window centred on it, the whole screen drawn;
// then one command per key until the user leaves.
void Editor::editor_main() {
  cursor_line = 1;
  cursor_column = 1;
  m_goal_valid = false;
  m_leaving = false;
  m_services.console.black_and_white = m_services.console.black_and_white_query() != 0;
  ensure_a_line();
  centre_window();
  draw_screen();
  while (!m_leaving) {
    int code = read_key();
    if (status_dirty()) restore_help_line();
    run_command(code);
    if (m_leaving) break;
    keep_cursor_in_view();
    draw_screen();
  }
  whole_screen_cleared();
}

// Runs one command code: a command of the table, else the character rules.
void Editor::run_command(int code) {
  ensure_a_line();
  clamp_cursor();
  if (code != kCmdUp && code != kCmdDown) m_goal_valid = false;
  for (const CommandEntry& entry : command_table()) {
    if (entry.code != code) continue;
    (this->*entry.run)();
    if (entry.marks_changed) m_services.buffer.mark_changed();
    ensure_a_line();
    clamp_cursor();
    return;
  }
  insert_character(code);
  m_services.buffer.mark_changed();
  clamp_cursor();
}

// A code without a command: control codes do nothing, codes above 200 are unknown
// commands, anything else is typed into the line at the cursor.
void Editor::insert_character(int code) {
  if (code <= kLastControlCode && code != kTab) {
    show_status(texts::kNoAffect);
    return;
  }
  if (code > kLastTypedCode && !(code & kTypedCharacter)) {
    show_status(texts::kUnimplemented);
    return;
  }
  code = typed_byte(code);
  std::string text = line(cursor_line);
  if (!fits(text.size() + 1, text.size())) return;
  text.insert(static_cast<std::size_t>(cursor_column - 1), 1, static_cast<char>(code));
  m_services.buffer.replace_line(cursor_line, text);
  ++cursor_column;
}

// ---- Movement -------------------------------------------------------------------------

// Up and Down: one line, keeping the screen column.
void Editor::cmd_up() { vertical_move(-1, texts::kUpPastStart); }
void Editor::cmd_down() { vertical_move(1, texts::kAdvancePastEnd); }

// One line up or down, keeping the screen column the first vertical move recorded.
void Editor::vertical_move(int delta, const char* past_end_message) {
  if (!m_goal_valid) {
    m_goal_column = screen_column(m_services.buffer.line_text(cursor_line), cursor_column);
    m_goal_valid = true;
  }
  int target = cursor_line + delta;
  if (target < 1 || target > m_services.buffer.count()) {
    show_status(past_end_message);
    return;
  }
  cursor_line = target;
  cursor_column = column_at_screen(m_services.buffer.line_text(target), m_goal_column);
}

// One character left; from column 1 to the end of the previous line.
void Editor::cmd_left() {
  if (cursor_column > 1) {
    std::string_view text = m_services.buffer.line_text(cursor_line);
    cursor_column = static_cast<int>(
                        platform::char_start_before(text, static_cast<std::size_t>(cursor_column - 1))) + 1;
  } else if (cursor_line > 1) {
    --cursor_line;
    cursor_column = static_cast<int>(m_services.buffer.line_text(cursor_line).size()) + 1;
  }
}

// One character right; from the end of a line to the start of the next.
void Editor::cmd_right() {
  std::string_view text = m_services.buffer.line_text(cursor_line);
  int length = static_cast<int>(text.size());
  if (cursor_column <= length) {
    cursor_column += static_cast<int>(
        platform::char_length_at(text, static_cast<std::size_t>(cursor_column - 1)));
  } else if (cursor_line < m_services.buffer.count()) {
    ++cursor_line;
    cursor_column = 1;
  }
}

// A page down; past the end to the last line.
void Editor::cmd_page_down() {
  cursor_line += kPageLines;
  if (cursor_line > m_services.buffer.count()) {
    show_status(texts::kAdvancePastEnd);
    cursor_line = m_services.buffer.count();
  }
}

// A page up; before the start to line 1.
void Editor::cmd_page_up() {
  cursor_line -= kPageLines;
  if (cursor_line < 1) {
    show_status(texts::kBackupPastTop);
    cursor_line = 1;
  }
}

// ^Q C: the end of the last line.
void Editor::cmd_end_of_file() {
  cursor_line = m_services.buffer.count();
  cursor_column = static_cast<int>(m_services.buffer.line_text(cursor_line).size()) + 1;
}

// ^Q R: column 1 of line 1.
void Editor::cmd_top_of_file() {
  cursor_line = 1;
  cursor_column = 1;
}

// End and Home: the end or the start of the cursor line.
void Editor::cmd_end_of_line() {
  cursor_column = static_cast<int>(m_services.buffer.line_text(cursor_line).size()) + 1;
}

void Editor::cmd_start_of_line() { cursor_column = 1; }

// ---- Editing --------------------------------------------------------------------------

// Deletes the cursor line (never the only one) into the undelete buffer.
void Editor::cmd_delete_line() {
  TextBuffer& buffer = m_services.buffer;
  if (buffer.count() <= 1) return;
  m_undelete = line(cursor_line);
  buffer.delete_line(cursor_line);
  if (cursor_line > buffer.count()) buffer.insert_line(buffer.count() + 1, "");
}

// ^Q Y: the line from the cursor on goes to the undelete buffer; the next line stays as
// it is.
void Editor::cmd_delete_tail() {
  std::string text = line(cursor_line);
  std::size_t at = static_cast<std::size_t>(cursor_column - 1);
  m_undelete = text.substr(at);
  m_services.buffer.replace_line(cursor_line, text.substr(0, at));
}

// Deletes the character under the cursor; at the end of a line joins the next line.
void Editor::cmd_delete() {
  int length = static_cast<int>(m_services.buffer.line_text(cursor_line).size());
  if (cursor_column > length && cursor_line >= m_services.buffer.count()) return;
  cmd_right();
  cmd_backspace();
}

// Deletes the character before the cursor; at column 1 joins the line to the previous one.
void Editor::cmd_backspace() {
  TextBuffer& buffer = m_services.buffer;
  if (cursor_column > 1) {
    std::string text = line(cursor_line);
    std::size_t end = static_cast<std::size_t>(cursor_column - 1);
    std::size_t start = platform::char_start_before(text, end);
    text.erase(start, end - start);
    buffer.replace_line(cursor_line, text);
    cursor_column = static_cast<int>(start) + 1;
    return;
  }
  if (cursor_line == 1) {
    show_status(texts::kBackupPastTop);
    return;
  }
  std::string previous = line(cursor_line - 1);
  std::string current = line(cursor_line);
  if (!fits(previous.size() + current.size(), std::max(previous.size(), current.size()))) return;
  buffer.replace_line(cursor_line - 1, previous + current);
  buffer.delete_line(cursor_line);
  --cursor_line;
  cursor_column = static_cast<int>(previous.size()) + 1;
}

// Splits the line at the cursor; the cursor goes to the start of the new line.
void Editor::cmd_enter() {
  TextBuffer& buffer = m_services.buffer;
  std::string text = line(cursor_line);
  std::size_t at = static_cast<std::size_t>(cursor_column - 1);
  if (!insert_lines(cursor_line + 1, {text.substr(at)})) return;
  buffer.replace_line(cursor_line, text.substr(0, at));
  ++cursor_line;
  cursor_column = 1;
}

// The undelete buffer as a new line above the cursor line.
void Editor::cmd_undelete() { m_services.buffer.insert_line(cursor_line, m_undelete); }

// The undelete buffer inserted at the cursor; the rest of the line moves to a new line.
void Editor::cmd_insert_undelete() {
  std::string text = line(cursor_line);
  std::size_t at = static_cast<std::size_t>(cursor_column - 1);
  if (!fits(at + m_undelete.size())) return;
  if (!insert_lines(cursor_line + 1, {text.substr(at)})) return;
  m_services.buffer.replace_line(cursor_line, text.substr(0, at) + m_undelete);
}

// ---- Blocks ---------------------------------------------------------------------------

// ^K B: the block starts at the cursor.
void Editor::cmd_block_start() {
  m_block_line = cursor_line;
  m_block_column = cursor_column;
  m_block_end_line = m_block_end_column = 0;
}

// ^K K: the block ends at the cursor; ^K Y then cuts up to here, wherever the cursor is.
void Editor::cmd_block_end() {
  m_block_end_line = cursor_line;
  m_block_end_column = cursor_column;
}

// Cuts the text between the block start and the cursor into the cut buffer.
void Editor::cmd_cut() {
  if (m_block_line == 0) return;
  TextBuffer& buffer = m_services.buffer;
  // The block start may point past lines that have gone since it was set.
  Position start{std::clamp(m_block_line, 1, buffer.count()), 1};
  start.column = std::clamp(m_block_column, 1,
                            static_cast<int>(buffer.line_text(start.line).size()) + 1);
  Position end{cursor_line, cursor_column};
  if (m_block_end_line > 0) {
    end.line = std::clamp(m_block_end_line, 1, buffer.count());
    end.column = std::clamp(m_block_end_column, 1,
                            static_cast<int>(buffer.line_text(end.line).size()) + 1);
    m_block_end_line = m_block_end_column = 0;
  }
  if (end < start) std::swap(start, end);
  std::size_t first_at = static_cast<std::size_t>(start.column - 1);
  std::size_t last_at = static_cast<std::size_t>(end.column - 1);

  std::vector<std::string> pieces;
  if (start.line == end.line) {
    std::string text = line(start.line);
    pieces.push_back(text.substr(first_at, last_at - first_at));
    buffer.replace_line(start.line, text.substr(0, first_at) + text.substr(last_at));
  } else {
    std::string first = line(start.line);
    std::string last = line(end.line);
    std::string joined = first.substr(0, first_at) + last.substr(last_at);
    if (!fits(joined.size())) return;
    pieces.push_back(first.substr(first_at));
    for (int n = start.line + 1; n < end.line; ++n) pieces.push_back(line(n));
    pieces.push_back(last.substr(0, last_at));
    for (int n = start.line + 1; n <= end.line; ++n) buffer.delete_line(start.line + 1);
    buffer.replace_line(start.line, joined);
  }
  m_cut = std::move(pieces);
  cursor_line = m_block_line = start.line;
  cursor_column = m_block_column = start.column;
}

// Pastes the cut buffer at the cursor; the cursor goes to the end of the pasted text.
void Editor::cmd_paste() {
  if (m_cut.empty()) return;
  TextBuffer& buffer = m_services.buffer;
  std::string text = line(cursor_line);
  std::size_t at = static_cast<std::size_t>(cursor_column - 1);
  std::string head = text.substr(0, at);
  std::string tail = text.substr(at);
  if (m_cut.size() == 1) {
    if (!fits(text.size() + m_cut.front().size(), text.size())) return;
    buffer.replace_line(cursor_line, head + m_cut.front() + tail);
    cursor_column += static_cast<int>(m_cut.front().size());
    return;
  }
  std::string first = head + m_cut.front();
  std::string last = m_cut.back() + tail;
  if (!fits(std::max(first.size(), last.size()))) return;
  std::vector<std::string> following(m_cut.begin() + 1, m_cut.end() - 1);
  following.push_back(last);
  if (!insert_lines(cursor_line + 1, following)) return;
  buffer.replace_line(cursor_line, first);
  cursor_line += static_cast<int>(following.size());
  cursor_column = static_cast<int>(m_cut.back().size()) + 1;
}

// Inserts `texts` as lines from line n on. When the line table refuses one (it is full),
// the lines already inserted are taken out again and false is returned, so that a split or
// a paste never loses the text it moves.
bool Editor::insert_lines(int n, const std::vector<std::string>& texts) {
  TextBuffer& buffer = m_services.buffer;
  int inserted = 0;
  for (const std::string& text : texts) {
    int before = buffer.count();
    buffer.insert_line(n + inserted, text);
    if (buffer.count() == before) {
      while (inserted-- > 0) buffer.delete_line(n);
      return false;
    }
    ++inserted;
  }
  return true;
}

// ---- Search ---------------------------------------------------------------------------

// Asks for a pattern and searches for it; a cancelled question keeps the old pattern.
void Editor::cmd_find() {
  std::string answer;
  if (prompt_line(answer, texts::kSearchQuestion, kPatternLength) != 0) return;
  m_pattern = lower_case(answer);
  search();
}

// ^L: the same pattern again, from the line after the cursor line.
void Editor::cmd_find_again() { search(); }

// The first line after the cursor line whose first 90 characters, lower-cased, hold the
// pattern: the cursor goes to the match.
void Editor::search() {
  TextBuffer& buffer = m_services.buffer;
  for (int n = cursor_line + 1; n <= buffer.count(); ++n) {
    std::string text = lower_case(buffer.line_text(n).substr(0, kSearchColumns));
    std::size_t at = text.find(m_pattern);
    if (at == std::string::npos) continue;
    cursor_line = n;
    cursor_column = static_cast<int>(at) + 1;
    return;
  }
  show_status(texts::kNotFound);
}

// ---- Files ----------------------------------------------------------------------------

// F2: the script to its current file.
void Editor::cmd_save() { m_services.buffer.save_script(); }

// Saves under a new name (".vel" added to a name without a dot).
void Editor::cmd_save_as() {
  std::string name;
  if (prompt_line(name, texts::kSaveAsQuestion, kFileNameLength) != 0) return;
  if (name.empty()) return;
  if (name.find('.') == std::string::npos) name += kScriptExtension;
  if (has_wildcard(name)) {
    show_status(texts::kWildcardName);
    return;
  }
  TextBuffer& buffer = m_services.buffer;
  // Another file of that name is replaced only when the user says so (No when unsure).
  if (buffer.names_other_file(name)) {
    show_status(texts::kOverwriteQuestion);
    int key = read_key();
    restore_help_line();
    if (key != 'y' && key != 'Y') return;
  }
  buffer.set_file_name(name);
  buffer.save_script();
}

// Loads another script in place of this one, after the changes question.
void Editor::cmd_load() {
  if (!changes_question()) return;
  std::string name;
  if (prompt_line(name, texts::kLoadQuestion, kFileNameLength) != 0) return;
  if (name.empty()) name = kDefaultLoadPattern;
  if (has_wildcard(name)) {
    std::string chosen;
    if (!choose_file(name, chosen)) return;
    name = chosen;
  }
  // A pattern is never taken for a file's name.
  if (has_wildcard(name) || name.empty()) {
    show_status(texts::kWildcardName);
    return;
  }
  m_services.buffer.release_lines();
  m_services.buffer.load_script(name);
  ensure_a_line();
  centre_window();
}

// ---- Other tools ----------------------------------------------------------------------

// ^T: the trace of compiling and running on or off.
void Editor::cmd_trace() {
  int& trace = m_services.trace_flag;
  trace = trace ? 0 : 1;
  show_status(trace ? texts::kTraceOn : texts::kTraceOff);
}

// F1, F10, F9 and F5 hand over to their tools.
void Editor::cmd_help() { help_on_editor(); }
void Editor::cmd_draw() { draw_script(); }
void Editor::cmd_graph() { graph_forms(); }
void Editor::cmd_errors() { show_error_list(); }

// Runs the command interpreter on the whole screen until the user leaves it.
void Editor::cmd_shell() {
  whole_screen_cleared();
  m_services.console.print(texts::kShellBanner);
  m_services.screen.present();
  std::string program = kDefaultShell;
  for (const char* variable : {"COMSPEC", "SHELL"}) {
    std::optional<std::string> value = m_services.system.getenv(variable);
    if (value && !value->empty()) {
      program = *value;
      break;
    }
  }
  if (m_tools) m_tools->release_terminal();
  m_services.system.run_interactive(program);
  if (m_tools) m_tools->reclaim_terminal();
}

// F10: the whole screen for the compile's messages, the compile and the run; then the error
// list when the compile left messages. The main loop redraws the editor afterwards.
void Editor::draw_script() {
  whole_screen_cleared();
  if (m_tools) m_tools->compile_and_run();
  // "Compiling..." and "Running..." said what was going on; that is over now.
  restore_help_line();
  if (m_services.messages.stored_count() > 0) show_error_list();
}

// F9: the graph forms; they mark the buffer changed themselves when they change a line.
void Editor::graph_forms() {
  if (!m_tools) {
    show_status(texts::kUnimplemented);
    return;
  }
  m_tools->graph_forms();
}

// F1: help on the word under the cursor, under the first of its topics that the help has;
// the editor's keys when it has none of them or the cursor is on no word.
void Editor::help_on_editor() {
  if (!m_tools) {
    show_status(texts::kUnimplemented);
    return;
  }
  struct EditorLines final : HelpLines {
    explicit EditorLines(const Editor& editor) : editor(editor) {}
    std::string line_text(int n) const override { return editor.line(n); }
    const Editor& editor;
  } lines(*this);
  for (const std::string& topic :
       help_topics_for_word(lines, m_services.buffer.count(), cursor_line, cursor_column)) {
    if (m_tools->has_help(topic)) {
      m_tools->help(topic);
      return;
    }
  }
  m_tools->help(kEditorHelpTopic);
}

// Picks a file matching `pattern` with the file chooser; false when no file was chosen.
bool Editor::choose_file(const std::string& pattern, std::string& chosen) {
  chosen.clear();
  if (m_tools) return m_tools->choose_file(pattern, chosen);
  show_status(texts::kUnimplemented);
  return false;
}

// ---- Leaving --------------------------------------------------------------------------

// ^Z, Esc and ^C ask before leaving; Alt-X asks only about unsaved changes.
void Editor::cmd_quit() { leave(true); }
void Editor::cmd_quit_now() { leave(false); }

// Leaves the editor after the changes question and, when asked for, the exit question.
void Editor::leave(bool ask_exit) {
  if (!changes_question()) return;
  if (ask_exit) {
    show_status(texts::kExitQuestion);
    int key = read_key();
    if (key != 'y' && key != 'Y' && key != kCmdEnter) {
      restore_help_line();  // the question answered is not left standing
      return;
    }
  }
  m_leaving = true;
}

// With unsaved changes, asks whether to save them first. False when the question was
// cancelled (Esc or ^Z) or the save did not go through: the command is then not done.
bool Editor::changes_question() {
  TextBuffer& buffer = m_services.buffer;
  if (!buffer.changed()) return true;
  show_status(texts::kChangesQuestion);
  for (;;) {
    int key = read_key();
    if (key == kCmdQuit) {
      restore_help_line();
      return false;
    }
    if (key == 'n' || key == 'N') {
      restore_help_line();
      return true;
    }
    if (key == 'y' || key == 'Y') return buffer.save_script();
  }
}

// The whole screen as the window, in normal colours, cleared.
void Editor::whole_screen_cleared() {
  TextScreen& screen = m_services.screen;
  screen.set_window(1, 1, TextScreen::kColumns, TextScreen::kRows);
  m_services.console.normal_colors();
  screen.clear_window();
}

// ---- Cursor and window ----------------------------------------------------------------

// A copy of line n to edit.
std::string Editor::line(int n) const { return std::string(m_services.buffer.line_text(n)); }

// True when a line of `length` characters is allowed; otherwise says so. A line that is
// already longer (`already`, as it came from its file) may still be edited.
bool Editor::fits(std::size_t length, std::size_t already) {
  if (length <= static_cast<std::size_t>(kLineLimit)) return true;
  if (already > static_cast<std::size_t>(kLineLimit)) return true;
  char text[80];
  std::snprintf(text, sizeof text, texts::kLineTooLongFormat, kLineLimit);
  show_status(text);
  return false;
}

// The editor always has a line under the cursor.
void Editor::ensure_a_line() {
  if (m_services.buffer.count() == 0) m_services.buffer.insert_line(1, "");
}

// The cursor line within the script and the column within the line.
void Editor::clamp_cursor() {
  int count = std::max(m_services.buffer.count(), 1);
  cursor_line = std::clamp(cursor_line, 1, count);
  std::string_view text = m_services.buffer.line_text(cursor_line);
  int length = static_cast<int>(text.size());
  cursor_column = std::clamp(cursor_column, 1, length + 1);
  // Never inside a UTF-8 character: at its start.
  std::size_t at = static_cast<std::size_t>(cursor_column - 1);
  if (at < text.size()) {
    std::size_t start = platform::char_start_before(text, at + 1);
    if (start < at && start + platform::char_length_at(text, start) > at)
      cursor_column = static_cast<int>(start) + 1;
  }
}

// Scrolls the window to keep the cursor line 5 lines inside it, or centres it on a cursor
// line far outside.
void Editor::keep_cursor_in_view() {
  clamp_cursor();
  int last = m_window_first + kWindowHeight - 1;
  if (cursor_line < m_window_first - kRecentreDistance || cursor_line > last + kRecentreDistance) {
    centre_window();
  } else if (cursor_line < m_window_first + kScrollMargin) {
    m_window_first = std::max(1, cursor_line - kScrollMargin);
  } else if (cursor_line > last - kScrollMargin) {
    m_window_first = cursor_line - (kWindowHeight - 1 - kScrollMargin);
  }
}

// The window with the cursor line on its tenth row (or from line 1).
void Editor::centre_window() { m_window_first = std::max(1, cursor_line - kCentreOffset); }

// cursor_to_start: column 1 of line 1, after a load.
void Editor::cursor_to_start() {
  cursor_column = 1;
  cursor_line = 1;
  m_goal_valid = false;
}

// ---- Drawing --------------------------------------------------------------------------

// The attribute of the normal colours, leaving the screen's attribute as it is.
std::uint8_t Editor::normal_attribute() {
  TextScreen& screen = m_services.screen;
  std::uint8_t saved = screen.attribute();
  m_services.console.normal_colors();
  std::uint8_t normal = screen.attribute();
  screen.set_attribute(saved);
  return normal;
}

// The text window (rows 3-23, columns 2-79) as the screen's window.
void Editor::text_window() {
  m_services.screen.set_window(kTextLeft, kTextTop, kTextRight, kTextBottom);
}

// Draws the whole editing screen from the model and puts the cursor in place.
void Editor::draw_screen() {
  TextScreen& screen = m_services.screen;
  std::uint8_t normal = normal_attribute();
  draw_title();
  screen.fill_row(kRuleRow, kRuleChar, normal);
  for (int row = kTextTop; row <= kTextBottom; ++row) draw_text_row(row);
  screen.fill_row(kPromptRow, ' ', normal);
  draw_status_row();
  place_cursor();
}

// Row 1: memory in use, free memory and the file name.
void Editor::draw_title() {
  std::uint8_t normal = normal_attribute();
  char title[TextScreen::kColumns + 1];
  std::snprintf(title, sizeof title, texts::kTitleFormat,
                static_cast<long>(m_services.memory.mem_in_use_shown()),
                static_cast<long>(m_services.system.free_memory()),
                m_services.buffer.current_file().c_str());
  m_services.screen.fill_row(kTitleRow, ' ', normal);
  m_services.screen.write_at(1, kTitleRow, title, normal);
}

// One row of the text window: its line, "[EOF]" after the last line, or blank.
void Editor::draw_text_row(int row) {
  std::uint8_t normal = normal_attribute();
  int index = row - kTextTop;
  int n = m_window_first + index;
  TextBuffer& buffer = m_services.buffer;
  m_services.screen.fill_row(row, ' ', normal);
  if (index < kWindowHeight && n <= buffer.count())
    m_services.screen.write_cells(kTextLeft, row, display_cells(buffer.line_text(n), normal));
  else if (n == buffer.count() + 1)
    m_services.screen.write_at(kTextLeft, row, texts::kEndOfFileMark, normal);
}

// Row 25: the message still to be read, else the key help.
void Editor::draw_status_row() {
  if (status_dirty()) {
    std::string text = m_services.status_line.text();
    show_status(text);
  } else {
    restore_help_line();
  }
}

// The text window as the screen's window, with the screen cursor on the editor's cursor.
void Editor::place_cursor() {
  TextScreen& screen = m_services.screen;
  text_window();
  m_services.console.normal_colors();
  std::string_view text = m_services.buffer.line_text(cursor_line);
  int x = std::min(screen_column(text, cursor_column) + 1, kTextWidth);
  int y = std::clamp(cursor_line - m_window_first + 1, 1, kWindowHeight);
  screen.goto_xy(x, y);
}

// Redraws the row of line n from character `column` on, when the line is in view.
void Editor::line_replaced(int n, int column) {
  int index = n - m_window_first;
  if (index < 0 || index >= kWindowHeight || m_services.status_line.aborting()) return;
  std::string_view text = m_services.buffer.line_text(n);
  std::uint8_t normal = normal_attribute();
  std::vector<platform::Cell> cells = display_cells(text, normal);
  cells.resize(kTextWidth, platform::Cell{' ', normal, 0});
  std::size_t from = static_cast<std::size_t>(
      std::min(screen_column(text, std::max(column, 1)), kTextWidth - 1));
  m_services.screen.write_cells(kTextLeft + static_cast<int>(from), kTextTop + index,
                                std::vector<platform::Cell>(cells.begin() + static_cast<std::ptrdiff_t>(from), cells.end()));
}

}  // namespace kvel
