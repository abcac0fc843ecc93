/*
 * Draws the installer's boxes, hint row, buttons and input fields, and turns key presses into key
 * codes. A caller draws and saves the background, then for each step restores it, opens a box and
 * writes into it with window-relative rows and columns. open_box leaves behind what the text
 * methods rely on: the window, set to the inside of the frame, and m_box, which picks the colours.
 * What was drawn is presented when a key is read, while a box grows, and in finish.
 */
#include "install/install_screen.h"

#include <algorithm>
#include <cctype>

#include "base/ascii.h"
#include "install/install_texts.h"

namespace kvel::install {

using platform::make_attribute;
using platform::ScreenRect;
using platform::TextScreen;
namespace pc = platform;

namespace {

// Code page 437 characters of the frames and the background.
namespace cp437 {
inline constexpr std::uint8_t kShade = 176, kBoxTopLeft = 254, kHorizontal = 196,
                              kTopRight = 191, kBottomRight = 217, kBottomLeft = 192,
                              kVertical = 179;
// Buttons: single lines at the top and left, double lines at the bottom and right.
inline constexpr std::uint8_t kButtonTopLeft = 218, kButtonTopRight = 183,
                              kButtonBottomRight = 188, kButtonBottomLeft = 212,
                              kButtonLeft = 179, kButtonRight = 186, kButtonTop = 196,
                              kButtonBottom = 205;
}  // namespace cp437

// Light grey on black: the low four bits (7) are the character's colour, the bits above them (0)
// its background.
inline constexpr std::uint8_t kShadowAttribute = 7;
inline constexpr int kButtonGap = 5;
inline constexpr int kCaptionLimit = 15;

// The values are positional: a change to the order of ColorSet or BoxKind must be followed here
// and in kMonochrome.
constexpr ColorSet kColour{
    make_attribute(pc::kBlack, pc::kLightGray),
    make_attribute(pc::kWhite, pc::kBlack),
    make_attribute(pc::kLightGray, pc::kBlack),
    make_attribute(pc::kYellow, pc::kBlack),
    make_attribute(pc::kYellow, pc::kWhite),
    {{{make_attribute(pc::kWhite, pc::kBlue), make_attribute(pc::kYellow, pc::kBlue)},
      {make_attribute(pc::kWhite, pc::kCyan), make_attribute(pc::kYellow, pc::kCyan)},
      {make_attribute(pc::kWhite, pc::kMagenta), make_attribute(pc::kYellow, pc::kMagenta)}}},
};

constexpr ColorSet kMonochrome{
    make_attribute(pc::kLightGray, pc::kBlack),
    make_attribute(pc::kWhite, pc::kBlack),
    make_attribute(pc::kLightGray, pc::kBlack),
    make_attribute(pc::kWhite, pc::kBlack),
    make_attribute(pc::kBlack, pc::kLightGray),
    {{{make_attribute(pc::kLightGray, pc::kBlack), make_attribute(pc::kWhite, pc::kBlack)},
      {make_attribute(pc::kLightGray, pc::kBlack), make_attribute(pc::kWhite, pc::kBlack)},
      {make_attribute(pc::kLightGray, pc::kBlack), make_attribute(pc::kWhite, pc::kBlack)}}},
};

}  // namespace

const ColorSet& colour_set(bool monochrome) { return monochrome ? kMonochrome : kColour; }

bool field_accepts(FieldKind kind, int ch) {
  if (ch < 0 || ch > 255) return false;
  switch (kind) {
    case FieldKind::Path:
      // Any printable character: a Linux name may hold blanks, dashes and small letters.
      return ch >= ' ' && ch <= '~';
    case FieldKind::Number:
      return ch == '-' || ch == '.' || std::isdigit(ch);
    case FieldKind::Text:
      // Ends at `z`, so `{`, `|`, `}` and `~` are refused in a text though a path may hold them.
      return ch >= ' ' && ch <= 'z';
  }
  return false;
}

// Counts screen cells: "^YES" is 3, and a `^` at the very end counts as itself. write_marked steps
// through a text in the same way; hints and buttons are centred correctly only while the two
// agree.
int marked_length(std::string_view text) {
  int length = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size()) ++i;
    ++length;
  }
  return length;
}

InstallScreen::InstallScreen(platform::TextScreen& screen, platform::Keyboard& keyboard,
                             platform::System& system, Bell& bell,
                             const ColorSet& colors)
    : m_screen(screen), m_keyboard(keyboard), m_system(system), m_bell(bell),
      m_colors(colors) {}

int InstallScreen::read_key() {
  int k = read_key_as_typed();
  // Extended codes must not go through the cast to char, which would change them: Up is 128 + 72 =
  // 200.
  return k < key::kExtended ? ascii_upper(static_cast<char>(k)) : k;
}

int InstallScreen::read_key_as_typed() {
  m_screen.present();
  for (;;) {
    platform::BiosKey k = m_keyboard.read_key();
    if (k.ch != 0) return static_cast<unsigned char>(k.ch);
    // A key without a character is told by its scan code: 72 becomes 200, key::kUp. Larger scan
    // codes, from 128 up, are dropped and the wait goes on.
    if (k.scan < key::kExtended) return key::kExtended + k.scan;
  }
}

void InstallScreen::beep() {
  m_bell.beep();
}

void InstallScreen::draw_background() {
  m_screen.set_window(1, 1, TextScreen::kColumns, TextScreen::kRows);
  m_screen.fill_row(1, ' ', m_colors.title);
  std::string_view title = texts::kTitle;
  m_screen.write_at((TextScreen::kColumns - static_cast<int>(title.size())) / 2 + 1, 1, title,
                    m_colors.title);
  for (int row = 2; row < TextScreen::kRows; ++row)
    m_screen.fill_row(row, cp437::kShade, m_colors.pattern);
  m_screen.fill_row(TextScreen::kRows, ' ', m_colors.status);
  m_screen.set_cursor_visible(false);
}

void InstallScreen::save(int buffer) {
  // An index out of range is pulled to the nearest buffer, so 5 becomes 1.
  m_saved[static_cast<std::size_t>(std::clamp(buffer, 0, kSaveBuffers - 1))] =
      m_screen.save_rect(ScreenRect{});
}

void InstallScreen::restore(int buffer) {
  const auto& cells = m_saved[static_cast<std::size_t>(std::clamp(buffer, 0, kSaveBuffers - 1))];
  if (!cells.empty()) m_screen.restore_rect(ScreenRect{}, cells);
  // An open box has narrowed the window, so it is widened again. m_box is not put back: text
  // written before the next open_box takes the colours of the last box opened.
  m_screen.set_window(1, 1, TextScreen::kColumns, TextScreen::kRows);
}

void InstallScreen::open_box(const ScreenRect& rect, BoxKind kind) {
  m_box = kind;
  std::uint8_t attribute = m_colors.boxes[static_cast<std::size_t>(kind)].text;
  m_screen.set_window(1, 1, TextScreen::kColumns, TextScreen::kRows);
  m_screen.set_attribute(attribute);
  // Grow from the centre, one cell on each side per step.
  int centre_x = (rect.left + rect.right) / 2, centre_y = (rect.top + rect.bottom) / 2;
  // Starts as one cell, and each edge stops at its own side of `rect`. A box from 6,8 to 74,18
  // starts at 40,13, has its full height after 5 steps and its full width after 34.
  ScreenRect step{centre_x, centre_y, centre_x, centre_y};
  for (;;) {
    m_screen.set_window(step.left, step.top, step.right, step.bottom);
    m_screen.clear_window();
    m_screen.present();
    m_system.delay_ms(kBoxStepMs);
    if (step == rect) break;
    step.left = std::max(rect.left, step.left - 1);
    step.top = std::max(rect.top, step.top - 1);
    step.right = std::min(rect.right, step.right + 1);
    step.bottom = std::min(rect.bottom, step.bottom + 1);
  }
  // Framed only after the last clear, which would wipe the frame.
  frame(rect, attribute);
  shadow(rect);
  m_screen.set_window(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
}

void InstallScreen::frame(const ScreenRect& rect, std::uint8_t attribute) {
  auto put = [&](int column, int row, std::uint8_t ch) {
    m_screen.write_at(column, row, std::string(1, static_cast<char>(ch)), attribute);
  };
  for (int column = rect.left + 1; column < rect.right; ++column) {
    put(column, rect.top, cp437::kHorizontal);
    put(column, rect.bottom, cp437::kHorizontal);
  }
  for (int row = rect.top + 1; row < rect.bottom; ++row) {
    put(rect.left, row, cp437::kVertical);
    put(rect.right, row, cp437::kVertical);
  }
  put(rect.left, rect.top, cp437::kBoxTopLeft);
  put(rect.right, rect.top, cp437::kTopRight);
  put(rect.right, rect.bottom, cp437::kBottomRight);
  put(rect.left, rect.bottom, cp437::kBottomLeft);
}

// The cells below the box (shifted one to the right) and right of it take attribute 7.
void InstallScreen::shadow(const ScreenRect& rect) {
  auto darken = [&](int column, int row) {
    // Skips cells past the right edge and on row 25, so a low box does not darken the hint.
    if (column > TextScreen::kColumns || row > TextScreen::kRows - 1) return;
    const platform::Cell& cell = m_screen.cell(column, row);
    m_screen.write_at(column, row, std::string(1, static_cast<char>(cell.ch)), kShadowAttribute);
  };
  for (int column = rect.left + 1; column <= rect.right + 1; ++column) darken(column, rect.bottom + 1);
  for (int row = rect.top + 1; row <= rect.bottom; ++row) darken(rect.right + 1, row);
}

void InstallScreen::centred_line(int row, std::string_view text) {
  const ScreenRect& w = m_screen.window();
  // A `^` counts here because line_at shows it. A 30-letter text in a 67-column window starts at
  // (67 - 30) / 2 + 1 = 19.
  int column = (w.width() - static_cast<int>(text.size())) / 2 + 1;
  line_at(std::max(column, 1), row, text);
}

// A row outside the window is ignored, and a long text is cut at the right edge, not wrapped. The
// column must be 1 or more: the left side is not checked.
void InstallScreen::line_at(int column, int row, std::string_view text) {
  const ScreenRect& w = m_screen.window();
  if (row < 1 || row > w.height()) return;
  int room = w.width() - column + 1;
  if (room <= 0) return;
  std::string_view shown = text.substr(0, static_cast<std::size_t>(room));
  m_screen.write_at(w.left + column - 1, w.top + row - 1, shown,
                    m_colors.boxes[static_cast<std::size_t>(m_box)].text);
}

void InstallScreen::write_marked(int column, int row, std::string_view text,
                                 std::uint8_t attribute, std::uint8_t highlight) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint8_t use = attribute;
    if (text[i] == '^' && i + 1 < text.size()) {
      ++i;
      use = highlight;
    }
    // `column` moves on only for shown characters, so a mark leaves no gap.
    m_screen.write_at(column++, row, std::string_view(&text[i], 1), use);
  }
}

void InstallScreen::status_line(std::string_view hint) {
  m_screen.fill_row(TextScreen::kRows, ' ', m_colors.status);
  int column = (TextScreen::kColumns - marked_length(hint)) / 2 + 1;
  write_marked(std::max(column, 1), TextScreen::kRows, hint, m_colors.status,
               m_colors.status_highlight);
}

void InstallScreen::buttons(int row, std::initializer_list<std::string_view> captions) {
  const ScreenRect& w = m_screen.window();
  const BoxColors& colors = m_colors.boxes[static_cast<std::size_t>(m_box)];
  std::vector<std::string_view> shown;
  for (std::string_view caption : captions)
    if (shown.size() < 3) shown.push_back(caption.substr(0, kCaptionLimit));
  // Each button is its caption with a blank and a frame line on either side.
  int total = 0;
  for (std::string_view caption : shown) total += marked_length(caption) + 4;
  // "^YES", "^NO" and "^QUIT" are 7, 6 and 8 wide, with two gaps of 5 a total of 31. In a window
  // of 67 columns that begins at column 7, the buttons start at 7 + 18 = 25, then 37 and 48.
  total += kButtonGap * (static_cast<int>(shown.size()) - 1);
  int column = w.left + std::max(0, (w.width() - total) / 2);
  int middle = w.top + row - 1;
  auto put = [&](int c, int r, std::uint8_t ch) {
    // Cells above, below or right of the window are dropped, which keeps the box's own frame
    // whole.
    if (r >= w.top && r <= w.bottom && c <= w.right)
      m_screen.write_at(c, r, std::string(1, static_cast<char>(ch)), colors.text);
  };
  for (std::string_view caption : shown) {
    int width = marked_length(caption) + 4;
    int right = column + width - 1;
    for (int c = column + 1; c < right; ++c) {
      put(c, middle - 1, cp437::kButtonTop);
      put(c, middle + 1, cp437::kButtonBottom);
    }
    put(column, middle - 1, cp437::kButtonTopLeft);
    put(right, middle - 1, cp437::kButtonTopRight);
    put(column, middle, cp437::kButtonLeft);
    put(right, middle, cp437::kButtonRight);
    put(column, middle + 1, cp437::kButtonBottomLeft);
    put(right, middle + 1, cp437::kButtonBottomRight);
    if (middle >= w.top && middle <= w.bottom)
      write_marked(column + 2, middle, caption, colors.text, colors.highlight);
    column = right + 1 + kButtonGap;
  }
}

void InstallScreen::draw_field(int column, int row, int width, const std::string& text) {
  const ScreenRect& w = m_screen.window();
  std::string shown = text.substr(0, static_cast<std::size_t>(width));
  // The padding blanks out characters that were just deleted.
  shown.resize(static_cast<std::size_t>(width), ' ');
  m_screen.write_at(w.left + column - 1, w.top + row - 1, shown, m_colors.input);
}

// Works on the caller's string directly, so Esc keeps the edits just as Enter does; the returned
// key only tells the caller where to go next.
int InstallScreen::edit_field(int column, int row, int width, FieldKind kind, std::string& text) {
  for (;;) {
    draw_field(column, row, width, text);
    int k = kind == FieldKind::Path ? read_key_as_typed() : read_key();
    switch (k) {
      case key::kEnter:
      case key::kEsc:
      case key::kUp:
      case key::kDown:
        return k;
      case key::kBackspace:
      // The field has no cursor to move, so Left deletes the last character like Backspace.
      case key::kLeft:
        if (text.empty())
          beep();
        else
          text.pop_back();
        break;
      case key::kCtrlY:
        text.clear();
        break;
      default:
        // Extended keys not handled above land here too. field_accepts refuses their codes, so
        // only printable characters reach the cast. In a field of 40 the 41st character beeps.
        if (field_accepts(kind, k) && static_cast<int>(text.size()) < width)
          text += static_cast<char>(k);
        else
          beep();
        break;
    }
  }
}

void InstallScreen::finish(std::uint8_t attribute_at_start) {
  m_screen.set_window(1, 1, TextScreen::kColumns, TextScreen::kRows);
  m_screen.set_attribute(attribute_at_start);
  m_screen.clear_window();
  m_screen.set_cursor_visible(true);
  // No key is read after this, so the cleared screen has to be presented here.
  m_screen.present();
}

}  // namespace kvel::install
