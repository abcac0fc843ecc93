/*
 * Keeps the screen as one array of cells. Cursor output ends in put_char, which stores a cell in
 * the current attribute, steps right and lets new_line wrap or scroll within the window;
 * console_write adds the control characters. write_at, write_cells, fill_row and restore_rect take
 * absolute positions and leave the cursor alone. The functions at the end convert between code
 * page 437 and Unicode and turn UTF-8 text into cells for write_cells.
 */
#include "platform/text_screen.h"

#include <algorithm>

#include "platform/utf8.h"

namespace kvel::platform {

TextScreen::TextScreen() { m_cells.fill(Cell{}); }

// Each far edge is clamped against the near edge already clamped, so the window keeps at least one
// column and one row: left 90 and right 70 both become 80.
void TextScreen::set_window(int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, kColumns);
  right = std::clamp(right, left, kColumns);
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  m_window = {left, top, right, bottom};
  m_cursor_x = 1;
  m_cursor_y = 1;
}

void TextScreen::goto_xy(int x, int y) {
  m_cursor_x = std::clamp(x, 1, m_window.width());
  m_cursor_y = std::clamp(y, 1, m_window.height());
}

void TextScreen::clear_window() {
  for (int row = m_window.top; row <= m_window.bottom; ++row)
    for (int column = m_window.left; column <= m_window.right; ++column)
      at(column, row) = Cell{' ', m_attribute};
  m_cursor_x = 1;
  m_cursor_y = 1;
}

void TextScreen::clear_to_end_of_line() {
  int row = cursor_row();
  for (int column = cursor_column(); column <= m_window.right; ++column)
    at(column, row) = Cell{' ', m_attribute};
}

void TextScreen::insert_line() {
  int row = cursor_row();
  // Copies from the bottom up, so that each row is read before it is overwritten; delete_line runs
  // downward for the same reason.
  for (int r = m_window.bottom; r > row; --r)
    for (int column = m_window.left; column <= m_window.right; ++column)
      at(column, r) = at(column, r - 1);
  for (int column = m_window.left; column <= m_window.right; ++column)
    at(column, row) = Cell{' ', m_attribute};
}

void TextScreen::delete_line() {
  int row = cursor_row();
  for (int r = row; r < m_window.bottom; ++r)
    for (int column = m_window.left; column <= m_window.right; ++column)
      at(column, r) = at(column, r + 1);
  for (int column = m_window.left; column <= m_window.right; ++column)
    at(column, m_window.bottom) = Cell{' ', m_attribute};
}

// delete_line works at the cursor row, so the cursor is put on row 1 for the call and then back.
void TextScreen::scroll_window_up() {
  int saved_y = m_cursor_y;
  m_cursor_y = 1;
  delete_line();
  m_cursor_y = saved_y;
}

void TextScreen::new_line() {
  m_cursor_x = 1;
  if (m_cursor_y < m_window.height())
    ++m_cursor_y;
  else
    scroll_window_up();
}

void TextScreen::put_char(std::uint8_t ch) {
  at(cursor_column(), cursor_row()) = Cell{ch, m_attribute};
  // The wrap comes as soon as the last column is filled, so a character in the window's bottom
  // right corner scrolls the window at once.
  if (m_cursor_x < m_window.width())
    ++m_cursor_x;
  else
    new_line();
}

void TextScreen::put_text(std::string_view text) {
  for (char c : text) put_char(static_cast<std::uint8_t>(c));
}

void TextScreen::console_write(std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\n': new_line(); break;
      case '\r': m_cursor_x = 1; break;
      case '\b': if (m_cursor_x > 1) --m_cursor_x; break;
      case '\a': break;
      case '\t':
        // Writes at least one blank, up to the next stop at column 9, 17 and so on: from column 3
        // it fills 3 to 8. A wrap to column 1 also ends it.
        do put_char(' '); while ((m_cursor_x - 1) % 8 != 0 && m_cursor_x > 1);
        break;
      default: put_char(static_cast<std::uint8_t>(c)); break;
    }
  }
  // The echo gets the text as given, control characters included.
  if (m_echo) m_echo->write(text);
}

void TextScreen::write_at(int column, int row, std::string_view text, std::uint8_t attribute) {
  if (row < 1 || row > kRows) return;
  for (char c : text) {
    if (column > kColumns) break;
    // Characters left of the screen are skipped but still counted: from column -1, the third
    // character lands in column 1.
    if (column >= 1) at(column, row) = Cell{static_cast<std::uint8_t>(c), attribute};
    ++column;
  }
}

void TextScreen::write_cells(int column, int row, const std::vector<Cell>& cells) {
  if (row < 1 || row > kRows) return;
  for (const Cell& c : cells) {
    if (column > kColumns) break;
    if (column >= 1) at(column, row) = c;
    ++column;
  }
}

void TextScreen::fill_row(int row, std::uint8_t ch, std::uint8_t attribute) {
  if (row < 1 || row > kRows) return;
  for (int column = 1; column <= kColumns; ++column) at(column, row) = Cell{ch, attribute};
}

std::vector<Cell> TextScreen::save_rect(const ScreenRect& rect) const {
  std::vector<Cell> cells;
  cells.reserve(static_cast<std::size_t>(rect.width() * rect.height()));
  for (int row = rect.top; row <= rect.bottom; ++row)
    for (int column = rect.left; column <= rect.right; ++column) cells.push_back(cell(column, row));
  return cells;
}

void TextScreen::restore_rect(const ScreenRect& rect, const std::vector<Cell>& cells) {
  // Cells are taken in save_rect's order, row by row; when they run out, the rest of the rectangle
  // stays as it is.
  std::size_t i = 0;
  for (int row = rect.top; row <= rect.bottom; ++row)
    for (int column = rect.left; column <= rect.right; ++column)
      if (i < cells.size()) at(column, row) = cells[i++];
}

// Unlike at, this clamps a position outside the screen to the nearest cell.
const Cell& TextScreen::cell(int column, int row) const {
  column = std::clamp(column, 1, kColumns);
  row = std::clamp(row, 1, kRows);
  return m_cells[(row - 1) * kColumns + (column - 1)];
}

std::string TextScreen::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) text += static_cast<char>(cell(column, row).ch);
  return text;
}

namespace {

// Code page 437, bytes 0-31 and 127-255, as Unicode.
constexpr char32_t kCp437Low[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kCp437High[129] = {
    0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

char32_t cp437_to_unicode(std::uint8_t ch) {
  if (ch < 32) return kCp437Low[ch];
  if (ch >= 127) return kCp437High[ch - 127];
  return ch;
}

// The low table is not searched, so the symbols of bytes 1 to 31 give -1, apart from those also in
// the high table. U+00E9 is entry 3 there and gives 130.
int unicode_to_cp437(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<int>(ch);
  for (int i = 0; i < 129; ++i)
    if (kCp437High[i] == ch) return 127 + i;
  return -1;
}

std::vector<Cell> cells_of_text(std::string_view text, std::uint8_t attribute) {
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char ch = utf8_char_at(text, i);
    // ASCII has length 0 here too, so plain characters take this path along with stray bytes.
    if (ch.length == 0) {
      cells.push_back({static_cast<std::uint8_t>(text[i]), attribute, 0});
      ++i;
      continue;
    }
    // A character without a byte keeps its code in wide and a question mark in ch: the three bytes
    // of U+20AC make one such cell.
    int byte = unicode_to_cp437(ch.code);
    cells.push_back({static_cast<std::uint8_t>(byte >= 0 ? byte : '?'), attribute,
                     byte >= 0 ? 0 : ch.code});
    i += ch.length;
  }
  return cells;
}

}  // namespace kvel::platform
