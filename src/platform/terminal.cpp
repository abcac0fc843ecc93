#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cuchar>
#include <cwchar>
#include <optional>
#include <string>

#include "platform/terminal_keys.h"
#include "platform/utf8.h"

namespace kvel::platform {

namespace {

constexpr std::size_t kMaxSequence = 16;  // parameter bytes of a control sequence read at most
constexpr const char* kTooSmall = "KVEL needs a terminal of at least 80 x 25; please enlarge it.";

}  // namespace

Terminal::~Terminal() { stop(); }

// The character a cell shows: code page 437 as Unicode, or its ASCII stand-in on a terminal
// whose character set is not UTF-8.
wchar_t Terminal::shown_char(std::uint8_t ch) const {
  return static_cast<wchar_t>(m_unicode ? cp437_to_unicode(ch)
                                        : static_cast<char32_t>(ascii_stand_in(ch)));
}

// True while the text screen does not fit: the notice asking for a larger terminal is shown.
bool Terminal::too_small() const {
  if (!m_active || m_picture_source) return false;
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  return rows < TextScreen::kRows || columns < TextScreen::kColumns;
}

bool Terminal::start() {
  if (m_active) return true;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;
  // Only the character type follows the user's locale (to read and show UTF-8); numbers, dates
  // and messages stay as the C locale has them.
  std::setlocale(LC_CTYPE, "");
  m_unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  m_have_shell_mode = ::tcgetattr(STDIN_FILENO, &m_shell_mode) == 0;
  if (!initscr()) return false;
  // A terminal that cannot place the cursor (TERM=dumb) cannot show the screen.
  const char* cursor_address = tigetstr("cup");
  if (cursor_address == nullptr || cursor_address == reinterpret_cast<const char*>(-1)) {
    endwin();
    m_cannot_place_cursor = true;
    return false;
  }
  // What leaves the program's screen: the keypad's normal mode, plain attributes, the cursor,
  // the main screen.
  m_leave[0] = '\0';
  for (const char* capability : {"rmkx", "sgr0", "cnorm", "rmcup"}) {
    char* text = tigetstr(const_cast<char*>(capability));
    if (text && text != reinterpret_cast<char*>(-1) &&
        std::strlen(m_leave) + std::strlen(text) < sizeof m_leave)
      std::strcat(m_leave, text);
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  init_colors();
  m_active = true;
  m_suspended = false;
  return true;
}

void Terminal::init_colors() {
  m_color_mode = 0;
  if (!has_colors()) return;
  start_color();
  m_color_mode = color_mode_for(COLORS, COLOR_PAIRS);
  for (short pair = 1; pair < m_color_mode * m_color_mode; ++pair) {
    PairColors colors = pair_colors(m_color_mode, pair);
    init_pair(pair, colors.foreground, colors.background);
  }
}

// The pair, the attributes and the character a cell of these colours is shown with.
void Terminal::shown_colors(std::uint8_t attribute, short& pair, unsigned& attrs, wchar_t& ch) const {
  CellColors colors =
      cell_colors(m_color_mode, attribute_foreground(attribute), attribute_background(attribute));
  pair = colors.pair;
  if (colors.bold) attrs |= A_BOLD;
  if (colors.blank) ch = L' ';
}

void Terminal::suspend() {
  if (!m_active || m_suspended) return;
  def_prog_mode();
  endwin();
  m_suspended = true;
  if (!m_screen) return;
  // The screen's text goes out row by row from a fixed buffer: this also runs in the fatal
  // abort, when there may be no memory left to allocate.
  char line[TextScreen::kColumns * 4 + 2];
  for (int row = 1; row <= m_screen->cursor_row(); ++row) {
    std::size_t length = 0, kept = 0;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const Cell& shown = m_screen->cell(column, row);
      std::uint8_t cell = shown.ch;
      char32_t ch = m_unicode ? (shown.wide ? shown.wide : cp437_to_unicode(cell))
                              : ascii_stand_in(cell);
      char bytes[8] = {};
      std::mbstate_t state{};
      std::size_t n = std::c32rtomb(bytes, ch, &state);
      if (n == static_cast<std::size_t>(-1) || n > 4) n = 0;
      std::memcpy(line + length, bytes, n);
      length += n;
      if (ch != U' ') kept = length;
    }
    if (row < m_screen->cursor_row()) line[kept++] = '\n';
    std::fwrite(line, 1, kept, stdout);
  }
  std::fflush(stdout);
}

void Terminal::resume() {
  if (!m_active || !m_suspended) return;
  reset_prog_mode();
  clearok(stdscr, TRUE);
  refresh();
  m_suspended = false;
}

void Terminal::restore_at_once() {
  if (!m_active || m_suspended) return;
  auto put = [](const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
      ssize_t n = ::write(STDOUT_FILENO, text, left);
      if (n <= 0) return;
      text += n;
      left -= static_cast<std::size_t>(n);
    }
  };
  if (m_reporting_mouse) put("\033[?1000l");
  put(m_leave);
  put("\r\n");
  if (m_have_shell_mode) ::tcsetattr(STDIN_FILENO, TCSANOW, &m_shell_mode);
  m_suspended = true;
}

bool Terminal::gone() {
  struct pollfd input {STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) < 0) return false;
  return (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void Terminal::stop() {
  if (!m_active) return;
  if (!m_suspended) endwin();
  m_active = false;
  m_suspended = false;
}

void Terminal::present(const TextScreen& screen) {
  if (!m_active || m_suspended) return;
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  if (m_picture_source) {
    draw_picture(m_picture_source->picture(columns, rows));
    return;
  }
  erase();
  if (rows < TextScreen::kRows || columns < TextScreen::kColumns) {
    mvaddnstr(0, 0, kTooSmall, columns > 0 ? columns : 0);
    refresh();
    return;
  }
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const Cell& c = screen.cell(column, row);
      wchar_t text[2] = {c.wide && m_unicode ? static_cast<wchar_t>(c.wide) : shown_char(c.ch), 0};
      attr_t attrs = A_NORMAL;
      short pair = 0;
      shown_colors(c.attr, pair, attrs, text[0]);
      if (m_color_mode == 0 && attribute_background(c.attr) == kLightGray) attrs |= A_REVERSE;
      cchar_t cch;
      setcchar(&cch, text, attrs, pair, nullptr);
      mvadd_wch(row - 1, column - 1, &cch);
    }
  }
  move(screen.cursor_row() - 1, screen.cursor_column() - 1);
  curs_set(screen.cursor_visible() ? 1 : 0);
  refresh();
}

void Terminal::beep() {
  if (m_active && !m_suspended) ::beep();
}

// Shows the picture when there is one, else the attached text screen.
void Terminal::redraw() {
  if (!m_active || m_suspended) return;
  if (m_picture_source) {
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    draw_picture(m_picture_source->picture(columns, rows));
  } else if (m_screen) {
    present(*m_screen);
  }
}

// Each cell an upper half block in the top pixel's colour on the bottom pixel's colour (or,
// without colours, a block character for the pixels that are not black), then the status
// lines in light grey on black.
void Terminal::draw_picture(const TerminalPicture& picture) {
  constexpr wchar_t kUpperHalf = 0x2580, kLowerHalf = 0x2584, kFullBlock = 0x2588;
  erase();
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  for (int row = 0; row < picture.rows && row < rows; ++row) {
    for (int column = 0; column < picture.columns && column < columns; ++column) {
      const HalfBlockCell& cell = picture.cell(column, row);
      wchar_t text[2] = {kUpperHalf, 0};
      attr_t attrs = A_NORMAL;
      short pair = 0;
      shown_colors(make_attribute(cell.top, cell.bottom), pair, attrs, text[0]);
      if (!m_unicode) {
        // No half blocks: each cell one pixel, a blank in its colour, or without colours a
        // character that shows which of its two pixels are lit.
        std::uint8_t colour = cell.top == cell.bottom || cell.top != kWhite ? cell.top : cell.bottom;
        attrs = A_NORMAL;
        shown_colors(make_attribute(colour, colour), pair, attrs, text[0]);
        text[0] = L' ';
        if (m_color_mode == 0) {
          bool top = cell.top != 0, bottom = cell.bottom != 0;
          text[0] = top && bottom ? L'#' : top ? L'"' : bottom ? L'.' : L' ';
        }
      } else if (m_color_mode == 0) {
        bool top = cell.top != 0, bottom = cell.bottom != 0;
        text[0] = top && bottom ? kFullBlock : top ? kUpperHalf : bottom ? kLowerHalf : L' ';
      }
      cchar_t cch;
      setcchar(&cch, text, attrs, pair, nullptr);
      mvadd_wch(row, column, &cch);
    }
  }
  for (int line = 0; line < 2; ++line) {
    int row = picture.rows + line;
    if (row >= rows) break;
    const std::string& status = picture.status_lines[static_cast<std::size_t>(line)];
    for (int column = 0; column < static_cast<int>(status.size()) && column < columns; ++column) {
      wchar_t text[2] = {shown_char(static_cast<std::uint8_t>(status[column])), 0};
      cchar_t cch;
      attr_t attrs = A_NORMAL;
      short pair = 0;
      shown_colors(make_attribute(kLightGray, kBlack), pair, attrs, text[0]);
      setcchar(&cch, text, attrs, pair, nullptr);
      mvadd_wch(row, column, &cch);
    }
  }
  move(std::min(picture.rows + 1, rows - 1), 0);
  refresh();
}

bool Terminal::fetch(int milliseconds) {
  if (!m_active) return false;
  timeout(milliseconds);
  wint_t wch = 0;
  int kind = get_wch(&wch);
  if (kind == ERR) return false;
  BiosKey key;
  if (kind == KEY_CODE_YES) {
    switch (wch) {
      case KEY_UP: key = special_key(scan::kUp); break;
      case KEY_DOWN: key = special_key(scan::kDown); break;
      case KEY_LEFT: key = special_key(scan::kLeft); break;
      case KEY_RIGHT: key = special_key(scan::kRight); break;
      case KEY_HOME: key = special_key(scan::kHome); break;
      case KEY_END: key = special_key(scan::kEnd); break;
      case KEY_PPAGE: key = special_key(scan::kPgUp); break;
      case KEY_NPAGE: key = special_key(scan::kPgDn); break;
      case KEY_DC: key = special_key(scan::kDel); break;
      case KEY_IC: key = special_key(scan::kInsert); break;
      case KEY_BACKSPACE: key = BiosKey{scan::kBackspace, 8, 0}; break;
      case KEY_ENTER: key = BiosKey{scan::kEnter, 13, 0}; break;
      // The keypad's corners and centre as ncurses names them.
      case KEY_A1: key = special_key(scan::kHome); break;
      case KEY_A3: key = special_key(scan::kPgUp); break;
      case KEY_C1: key = special_key(scan::kEnd); break;
      case KEY_C3: key = special_key(scan::kPgDn); break;
      case KEY_B2: key = key_for_char('5'); break;
      case KEY_RESIZE:
        redraw();
        return false;
      case KEY_MOUSE: {
        MEVENT event;
        if (getmouse(&event) != OK) return false;
        if (event.bstate & (BUTTON1_PRESSED | BUTTON3_PRESSED))
          m_mouse_reports.push_back({event.x, event.y, (event.bstate & BUTTON3_PRESSED) != 0});
        return false;
      }
      default:
        if (wch >= static_cast<wint_t>(KEY_F(1)) && wch <= static_cast<wint_t>(KEY_F(10)))
          key = special_key(static_cast<std::uint8_t>(scan::kF1 + (wch - KEY_F(1))));
        else
          return false;
    }
  } else if (wch == 27) {
    // Esc alone, or Esc followed at once by a key: that key with Alt.
    timeout(0);
    wint_t next = 0;
    int next_kind = get_wch(&next);
    std::optional<BiosKey> keypad;
    if (next_kind == OK && next == '[') {
      // A control sequence ncurses did not know: its parameters and final byte, read whole,
      // so that none of it is typed; a sequence that is no key does nothing.
      std::string parameters;
      wint_t byte = 0;
      int byte_kind = OK;
      while ((byte_kind = get_wch(&byte)) == OK && byte >= 0x20 && byte < 0x40 &&
             parameters.size() < kMaxSequence)
        parameters += static_cast<char>(byte);
      if (byte_kind != OK && parameters.empty()) {
        key = alt_key(key_for_char('[').scan);  // ESC [ alone
      } else {
        std::optional<BiosKey> sequence =
            byte_kind == OK ? csi_key(parameters, static_cast<char>(byte)) : std::nullopt;
        if (!sequence) return false;
        key = *sequence;
      }
      if (too_small()) return false;
      m_pending.push_back(key);
      return true;
    }
    if (next_kind == OK && next == 'O') {
      // ESC O and a final character: a keypad key in application mode; ESC O alone is Alt-O.
      wint_t final = 0;
      int final_kind = get_wch(&final);
      if (final_kind == OK) {
        keypad = ss3_key(static_cast<std::uint32_t>(final));
        if (!keypad) unget_wch(static_cast<wchar_t>(final));
      }
    }
    if (keypad) {
      key = *keypad;
    } else if (next_kind == OK && next < 127) {
      BiosKey plain = key_for_char(static_cast<std::uint8_t>(next));
      key = alt_key(plain.scan);
    } else {
      if (next_kind != ERR) unget_wch(static_cast<wchar_t>(next));
      key = key_for_char(27);
    }
  } else if (wch == 127) {
    key = BiosKey{scan::kBackspace, 8, 0};
  } else if (wch == 8) {
    key = BiosKey{35, 8, kControl};  // Ctrl-H, not the Backspace key
  } else if (wch < 127) {
    key = key_for_char(static_cast<std::uint8_t>(wch));
  } else if (m_unicode) {
    // A character beyond ASCII comes as its UTF-8 bytes, one key each, so that the script
    // holds it as UTF-8.
    if (too_small()) return false;
    for (char byte : utf8_bytes(static_cast<char32_t>(wch)))
      m_pending.push_back(BiosKey{0, static_cast<std::uint8_t>(byte), 0});
    return true;
  } else {
    int byte = unicode_to_cp437(static_cast<char32_t>(wch));
    if (byte < 0) return false;
    key = BiosKey{0, static_cast<std::uint8_t>(byte), 0};
  }
  // Keys typed while the screen cannot be shown would act unseen: they are dropped.
  if (too_small()) return false;
  m_pending.push_back(key);
  return true;
}

BiosKey Terminal::read_key() {
  if (m_screen) present(*m_screen);
  while (m_pending.empty()) {
    if (!m_active) return key_for_char(27);
    // A terminal that has gone gives nothing for ever: the program ends as on a hang-up,
    // through the handler that rescues the script.
    if (!fetch(-1) && m_pending.empty() && gone()) ::raise(SIGHUP);
  }
  BiosKey key = m_pending.front();
  m_pending.pop_front();
  m_shift = key.shift;
  return key;
}

bool Terminal::key_waiting() {
  if (m_pending.empty()) fetch(0);
  return !m_pending.empty();
}

// Presses only, reported at once (no waiting to tell clicks from double clicks).
bool Terminal::report_mouse(bool on) {
  if (!m_active) return false;
  const mmask_t wanted = on ? BUTTON1_PRESSED | BUTTON3_PRESSED : 0;
  const mmask_t granted = mousemask(wanted, nullptr);
  mouseinterval(0);
  m_reporting_mouse = on && granted != 0 && has_mouse();
  if (!on) m_mouse_reports.clear();
  return m_reporting_mouse;
}

std::deque<Terminal::MouseReport> Terminal::take_mouse_reports() {
  std::deque<MouseReport> reports;
  reports.swap(m_mouse_reports);
  return reports;
}

void Terminal::wait_for_input(int milliseconds) {
  if (m_pending.empty() && !fetch(milliseconds) && m_pending.empty() && milliseconds != 0 &&
      gone())
    ::raise(SIGHUP);
}

BiosKey Terminal::peek_key() { return m_pending.empty() ? BiosKey{} : m_pending.front(); }

}  // namespace kvel::platform
