/*
 * Carries out the console services on the text screen and keeps at most one saved copy of it. A
 * save takes cells, window, attribute and cursor; the restore puts them back and frees the cell
 * block, so a second restore does nothing. Formatted text goes out through `print`, as does a
 * failure reason when no error output is set.
 */
#include "base/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "platform/files.h"

namespace kvel {

using platform::TextScreen;

Console::~Console() {
  if (m_saved.cells) m_memory.mem_free(m_saved.cells, "screen");
}

void Console::normal_colors() {
  if (black_and_white)
    m_screen.set_colors(platform::kWhite, platform::kBlack);
  else
    m_screen.set_colors(platform::kYellow, platform::kBlue);
}
void Console::white_on_blue() { m_screen.set_colors(platform::kWhite, platform::kBlue); }
void Console::yellow_on_blue() { m_screen.set_colors(platform::kYellow, platform::kBlue); }
void Console::white_on_black() { m_screen.set_colors(platform::kWhite, platform::kBlack); }
void Console::black_on_light_gray() {
  m_screen.set_colors(platform::kBlack, platform::kLightGray);
}

void Console::print(std::string_view text) { m_screen.console_write(text); }

// Text longer than 511 characters is cut to fit the buffer.
void Console::printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  print(text);
}

void Console::print_reason(std::string_view prefix, int error) {
  std::string text(prefix);
  text += ": ";
  text += platform::error_text(error);
  text += '\n';
  if (m_error_output)
    m_error_output->write(text);
  else
    print(text);
}

void Console::save_screen() {
  TextScreen& screen = m_screen;
  // Saves do not nest: one not yet restored is dropped here.
  if (m_saved.cells) m_memory.mem_free(m_saved.cells, "screen");
  m_saved.window = screen.window();
  m_saved.attribute = screen.attribute();
  m_saved.cursor_x = screen.where_x();
  m_saved.cursor_y = screen.where_y();
  // Two bytes a cell, so 80 x 25 cells take 4000 bytes. `mem_alloc` ends the program rather than
  // return null, hence no check.
  m_saved.cells = m_memory.mem_alloc(TextScreen::kCellCount * 2);
  auto* bytes = static_cast<std::uint8_t*>(m_saved.cells);
  for (int row = 1; row <= TextScreen::kRows; ++row)
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const platform::Cell& c = screen.cell(column, row);
      *bytes++ = c.ch;
      *bytes++ = c.attr;
    }
}

void Console::restore_screen() {
  if (!m_saved.cells) return;
  TextScreen& screen = m_screen;
  std::vector<platform::Cell> cells(TextScreen::kCellCount);
  const auto* bytes = static_cast<const std::uint8_t*>(m_saved.cells);
  for (platform::Cell& c : cells) {
    c.ch = *bytes++;
    c.attr = *bytes++;
  }
  screen.restore_rect(platform::ScreenRect{}, cells);
  m_memory.mem_free(m_saved.cells, "screen");
  m_saved.cells = nullptr;
  screen.set_attribute(m_saved.attribute);
  // The cursor was read with this window in force, so the window is set before the cursor is
  // placed.
  const platform::ScreenRect& w = m_saved.window;
  screen.set_window(w.left, w.top, w.right, w.bottom);
  screen.goto_xy(m_saved.cursor_x, m_saved.cursor_y);
}

// No range check here: from column 3, a move of 5 asks `goto_xy` for column -2.
void Console::cursor_left(int n) {
  m_screen.goto_xy(m_screen.where_x() - n, m_screen.where_y());
}
void Console::cursor_right(int n) {
  m_screen.goto_xy(m_screen.where_x() + n, m_screen.where_y());
}

// Only the variable's presence counts, so a value of 0 also gives 1.
int Console::black_and_white_query() {
  return m_system.getenv("KVEL_BLACKWHITE").has_value() ? 1 : 0;
}

}  // namespace kvel
