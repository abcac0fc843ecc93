// The 80 x 25 PC text screen as a model of cells, with the conio-style services the system
// uses: a text window, the text attribute, the cursor, clearing, line insertion and deletion,
// teletype output with scrolling, and saving and restoring rectangles.
//
// The model is the screen: presenters (the ncurses terminal, or none in tests) only show it,
// and tests read it back cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvel::platform {

// Where a copy of text goes: console output echoed by a batch run or kept by a test, a batch
// run's error output.
class TextSink {
 public:
  virtual void write(std::string_view text) = 0;

 protected:
  ~TextSink() = default;
};

// The 16 PC colours.
enum PcColor : std::uint8_t {
  kBlack = 0, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGray,
  kDarkGray, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite
};

constexpr std::uint8_t make_attribute(std::uint8_t foreground, std::uint8_t background) {
  return static_cast<std::uint8_t>((background & 0x0F) << 4 | (foreground & 0x0F));
}
constexpr std::uint8_t attribute_foreground(std::uint8_t attribute) { return attribute & 0x0F; }
constexpr std::uint8_t attribute_background(std::uint8_t attribute) { return attribute >> 4 & 0x0F; }

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = make_attribute(kLightGray, kBlack);
  // A character beyond code page 437's that the cell shows where the display can (0: the
  // cell shows `ch`, which then holds the nearest code page 437 character).
  char32_t wide = 0;
  bool operator==(const Cell&) const = default;
};

// A rectangle of the screen in 1-based absolute columns and rows, both ends included.
struct ScreenRect {
  int left = 1, top = 1, right = 80, bottom = 25;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool operator==(const ScreenRect&) const = default;
};

class TextScreen;

// Shows the model somewhere (a terminal); called before the program waits for the user.
class ScreenPresenter {
 public:
  virtual ~ScreenPresenter() = default;
  virtual void present(const TextScreen& screen) = 0;
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kCellCount = kColumns * kRows;

  TextScreen();

  // The text window; coordinates of the cursor are relative to it (1-based).
  void set_window(int left, int top, int right, int bottom);
  const ScreenRect& window() const { return m_window; }

  void set_attribute(std::uint8_t attribute) { m_attribute = attribute; }
  void set_colors(std::uint8_t foreground, std::uint8_t background) {
    m_attribute = make_attribute(foreground, background);
  }
  std::uint8_t attribute() const { return m_attribute; }

  // Cursor within the window, clamped to it.
  void goto_xy(int x, int y);
  int where_x() const { return m_cursor_x; }
  int where_y() const { return m_cursor_y; }
  // Absolute cursor position (1-based column and row).
  int cursor_column() const { return m_window.left + m_cursor_x - 1; }
  int cursor_row() const { return m_window.top + m_cursor_y - 1; }
  // Whether the terminal shows the cursor (the BIOS cursor shape: hidden or a line).
  void set_cursor_visible(bool visible) { m_cursor_visible = visible; }
  bool cursor_visible() const { return m_cursor_visible; }

  void clear_window();          // fills the window with blanks in the attribute; cursor home
  void clear_to_end_of_line();  // from the cursor to the window's right edge
  void insert_line();           // at the cursor row; the window's last row drops out
  void delete_line();           // the cursor row; a blank row enters at the bottom

  // Writes one character at the cursor and advances it; no control characters are
  // interpreted, and at the window's right edge the cursor wraps to the next row (scrolling
  // the window at the bottom).
  void put_char(std::uint8_t ch);
  void put_text(std::string_view text);

  // Teletype output as the console prints: CR, LF (as a new line), BS, BEL and TAB act; the
  // window scrolls when the cursor passes its bottom row. Also given to the console echo.
  void console_write(std::string_view text);

  // Writes text at an absolute position with an attribute, cut at the screen's edge; the
  // cursor does not move.
  void write_at(int column, int row, std::string_view text, std::uint8_t attribute);
  void fill_row(int row, std::uint8_t ch, std::uint8_t attribute);
  // Writes whole cells at an absolute position, cut at the screen's edge.
  void write_cells(int column, int row, const std::vector<Cell>& cells);

  // Copies a rectangle out of the screen, and back in.
  std::vector<Cell> save_rect(const ScreenRect& rect) const;
  void restore_rect(const ScreenRect& rect, const std::vector<Cell>& cells);

  const Cell& cell(int column, int row) const;  // 1-based absolute
  // The characters of one row as bytes (trailing blanks kept).
  std::string row_text(int row) const;

  // The presenter shows the screen; `present` is called before waiting for the user.
  void set_presenter(ScreenPresenter* presenter) { m_presenter = presenter; }
  void present() const {
    if (m_presenter) m_presenter->present(*this);
  }

  // Where console output is also copied, if anywhere (the batch program prints it).
  void set_console_echo(TextSink* echo) { m_echo = echo; }

 private:
  Cell& at(int column, int row) { return m_cells[(row - 1) * kColumns + (column - 1)]; }
  void scroll_window_up();
  void new_line();

  std::array<Cell, kCellCount> m_cells{};
  ScreenRect m_window;
  std::uint8_t m_attribute = make_attribute(kLightGray, kBlack);
  int m_cursor_x = 1, m_cursor_y = 1;
  bool m_cursor_visible = true;
  ScreenPresenter* m_presenter = nullptr;
  TextSink* m_echo = nullptr;
};

// The cells that show `text`: a valid UTF-8 character one cell (its code page 437 byte, or a
// `wide` cell for a character beyond code page 437), every other byte a cell of its own.
std::vector<Cell> cells_of_text(std::string_view text, std::uint8_t attribute);

// The Unicode character that shows byte `ch` of code page 437.
char32_t cp437_to_unicode(std::uint8_t ch);
// The code page 437 byte for a Unicode character typed on the terminal, or -1.
int unicode_to_cp437(char32_t ch);

}  // namespace kvel::platform
