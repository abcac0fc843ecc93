// The editor's one-line prompts, formatted output at the cursor and the
// error list of the last compile.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "editor/editor.h"
#include "editor/editor_texts.h"
#include "base/console.h"
#include "base/messages.h"
#include "platform/utf8.h"

namespace kvel {

namespace texts = editor_texts;
using platform::TextScreen;

namespace {

constexpr int kQuestionColumn = 1;
constexpr int kLastControlCode = 25;
constexpr int kLastTypedCode = 200;
constexpr std::uint8_t kStatusAttribute = platform::make_attribute(platform::kWhite, platform::kBlack);
constexpr std::uint8_t kPromptAttribute = kStatusAttribute;

}  // namespace

int Editor::read_key() { return m_services.keys.read_key(); }
void Editor::show_status(const std::string& text) { m_services.status_line.show(text); }
void Editor::restore_help_line() { m_services.status_line.restore_help_line(); }
bool Editor::status_dirty() const { return m_services.status_line.dirty(); }

// prompt_line: the question on row 24, the answer edited after it; the row is cleared and
// the screen's window, attribute and cursor put back afterwards.
int Editor::prompt_line(std::string& buffer, const std::string& question, std::size_t limit) {
  TextScreen& screen = m_services.screen;
  platform::ScreenRect window = screen.window();
  std::uint8_t attribute = screen.attribute();
  int x = screen.where_x(), y = screen.where_y();

  screen.fill_row(kPromptRow, ' ', kPromptAttribute);
  screen.write_at(kQuestionColumn, kPromptRow, question, kPromptAttribute);
  AnswerField field;
  field.column = std::min(kQuestionColumn + static_cast<int>(question.size()), TextScreen::kColumns);
  field.row = kPromptRow;
  field.width = TextScreen::kColumns - field.column + 1;
  field.attribute = kPromptAttribute;
  field.limit = limit;
  buffer.clear();
  int result = edit_answer(buffer, field);

  screen.fill_row(kPromptRow, ' ', normal_attribute());
  screen.set_window(window.left, window.top, window.right, window.bottom);
  screen.set_attribute(attribute);
  screen.goto_xy(x, y);
  return result;
}

// prompt_inline: the question written at the cursor in the current colours, the answer
// edited after it; then the cursor goes to the start of the next row of the window.
int Editor::prompt_inline(std::string& buffer, const std::string& question, std::size_t limit) {
  TextScreen& screen = m_services.screen;
  platform::ScreenRect window = screen.window();
  screen.put_text(question);
  AnswerField field;
  field.column = screen.cursor_column();
  field.row = screen.cursor_row();
  field.width = window.right - field.column + 1;
  field.attribute = screen.attribute();
  field.limit = limit;
  buffer.clear();
  int result = edit_answer(buffer, field);

  screen.set_window(window.left, window.top, window.right, window.bottom);
  int y = field.row - window.top + 1;
  if (y < window.height()) {
    screen.goto_xy(1, y + 1);
  } else {
    screen.goto_xy(1, 1);
    screen.delete_line();  // scrolls the window up by one row
    screen.goto_xy(1, window.height());
  }
  return result;
}

// Editing a prompt's answer: Left and Right move, Backspace deletes, Enter confirms (0),
// Esc, ^Z and ^C cancel (1); a few keys are ignored, other codes get their message, and
// characters are inserted at the cursor up to the field's limit.
int Editor::edit_answer(std::string& buffer, const AnswerField& field) {
  TextScreen& screen = m_services.screen;
  screen.set_window(1, 1, TextScreen::kColumns, TextScreen::kRows);
  std::size_t cursor = buffer.size();
  std::size_t offset = 0;
  for (;;) {
    draw_answer(buffer, field, cursor, offset);
    int code = read_key();
    switch (code) {
      case kCmdEnter: return 0;
      case kCmdQuit:
      case kCmdExit: return 1;
      // The cursor moves over and Backspace deletes whole UTF-8 characters.
      case kCmdLeft:
        cursor = platform::char_start_before(buffer, cursor);
        break;
      case kCmdRight:
        if (cursor < buffer.size()) cursor += platform::char_length_at(buffer, cursor);
        break;
      case kCmdBackspace:
        if (cursor > 0) {
          std::size_t start = platform::char_start_before(buffer, cursor);
          buffer.erase(start, cursor - start);
          cursor = start;
        }
        break;
      case kCmdUp:
      case kCmdDown:
      case kCmdHelp:
      case kCmdErrors:
      case kCmdDraw:
        break;
      default:
        if (code <= kLastControlCode && code != '\t') {
          show_status(texts::kNoAffect);
        } else if (code > kLastTypedCode && !(code & kTypedCharacter)) {
          show_status(texts::kUnimplemented);
        } else if (buffer.size() >= field.limit) {
          char text[80];
          std::snprintf(text, sizeof text, texts::kAnswerTooLongFormat, field.limit);
          show_status(text);
        } else {
          buffer.insert(cursor++, 1, static_cast<char>(typed_byte(code)));
        }
        break;
    }
  }
}

// Shows the part of the answer that fits the field, scrolled so that the cursor is in view,
// and puts the screen cursor there.
void Editor::draw_answer(const std::string& buffer, const AnswerField& field, std::size_t cursor,
                         std::size_t& offset) {
  std::size_t width = static_cast<std::size_t>(std::max(field.width, 1));
  offset = std::min(offset, cursor);
  // `offset` and `cursor` are byte indexes; the room is counted in characters.
  auto characters = [&](std::size_t from, std::size_t to) {
    return platform::cells_of_text(std::string_view(buffer).substr(from, to - from), 0).size();
  };
  while (characters(offset, cursor) >= width) offset += platform::char_length_at(buffer, offset);
  std::vector<platform::Cell> cells =
      platform::cells_of_text(std::string_view(buffer).substr(offset), field.attribute);
  cells.resize(width, platform::Cell{' ', field.attribute, 0});
  m_services.screen.write_cells(field.column, field.row, cells);
  m_services.screen.goto_xy(field.column + static_cast<int>(characters(offset, cursor)), field.row);
}

// editor_printf: formats into 200 bytes and prints at the cursor as the console does.
void Editor::editor_printf(const char* format, ...) {
  char text[kPrintfBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  m_services.console.print(text);
}

// `text` with each tab replaced by the blanks up to the next tab stop.
std::string Editor::tabs_expanded(std::string_view text) {
  std::string cells;
  for (char ch : text) {
    if (ch != '\t') {
      cells += ch;
      continue;
    }
    do cells += ' ';
    while (cells.size() % kTabWidth != 0);
  }
  return cells;
}

// The stored messages of the last compile in the text window (all when they fit, else the
// first 17 and a line asking for a key); with none, a note on the status line. Then a key.
// The script line a stored message is about: the number before its ':', or for the quoted
// line ("=== text") the number of the message after it; 0 when there is none.
int Editor::message_line_number(int index) const {
  Messages& messages = m_services.messages;
  for (int i = index; i <= messages.stored_count() && i <= index + 1; ++i) {
    std::string_view text = messages.stored_line(i);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits > 0 && digits < text.size() && text[digits] == ':')
      return std::atoi(std::string(text.substr(0, digits)).c_str());
  }
  return 0;
}

// The messages of the last compile, a window of them at a time: Up and Down move the marked
// message, PgUp and PgDn a window; Enter takes the editor to the marked message's line; any
// other key goes back.
void Editor::show_error_list() {
  Messages& messages = m_services.messages;
  TextScreen& screen = m_services.screen;
  int count = messages.stored_count();
  if (count == 0) {
    show_status(texts::kNoErrors);
    m_services.keyboard.read_key();
    restore_help_line();
    return;
  }
  // The list comes after a compile and a run that used the whole screen: the title, the
  // double line and the status row are drawn anew around it, and every row is cleared.
  whole_screen_cleared();
  draw_title();
  screen.fill_row(kRuleRow, kRuleChar, normal_attribute());
  restore_help_line();
  text_window();
  m_services.console.normal_colors();
  screen.clear_window();
  std::uint8_t normal = screen.attribute();
  const std::uint8_t marked = platform::make_attribute(platform::kBlack, platform::kLightGray);
  int column = kTextLeft + kErrorListColumn - 1;
  std::size_t room = static_cast<std::size_t>(kTextRight - column + 1);
  const int page = count <= kErrorListRows ? count : kErrorListShortRows;
  int first = 1, selected = 1;
  for (;;) {
    for (int row = 0; row < page; ++row) {
      int i = first + row;
      screen.fill_row(kTextTop + row, ' ', normal);
      if (i > count) continue;
      std::string text = tabs_expanded(messages.stored_line(i)).substr(0, room);
      screen.write_at(column, kTextTop + row, text, i == selected ? marked : normal);
    }
    int next_row = page + 1;
    if (count > kErrorListRows) {
      screen.write_at(column, kTextTop + kErrorListRows - 1, texts::kPressAnyKey, normal);
      next_row = kErrorListRows;
    }
    screen.goto_xy(kErrorListColumn, std::min(next_row, screen.window().height()));
    platform::BiosKey key = m_services.keyboard.read_key();
    int moved = key.scan == platform::scan::kUp     ? -1
                : key.scan == platform::scan::kDown ? 1
                : key.scan == platform::scan::kPgUp ? -page
                : key.scan == platform::scan::kPgDn ? page
                                                    : 0;
    if (moved != 0 && key.ch == 0) {
      selected = std::clamp(selected + moved, 1, count);
      if (selected < first) first = selected;
      if (selected >= first + page) first = selected - page + 1;
      continue;
    }
    if (key.ch == '\r') {
      int line = message_line_number(selected);
      if (line >= 1 && line <= m_services.buffer.count()) {
        cursor_line = line;
        cursor_column = 1;
        m_goal_valid = false;
      }
    }
    return;
  }
}

}  // namespace kvel
