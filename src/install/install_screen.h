// vinstall's screen elements on the 80 x 25 text screen: the background, boxes that grow from
// their centre with a frame and a shadow, centred lines, the `^`-marked status line, rows of
// buttons, and the field editor; and its keyboard rules (upper-cased characters, extended keys
// as 128 + scan code, a beep for a rejected key).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/text_screen.h"

namespace kvel::install {

// Key codes as the installer reads them.
namespace key {
inline constexpr int kBackspace = 8, kEnter = 13, kCtrlY = 25, kEsc = 27;
inline constexpr int kExtended = 128;  // an extended key is 128 + its scan code
inline constexpr int kUp = kExtended + 72, kLeft = kExtended + 75, kDown = kExtended + 80;
}  // namespace key

// The three kinds of box and their backgrounds on a colour screen: main boxes blue, alerts
// (quit, errors, confirmations) cyan, notices (the disk prompt, success) magenta.
enum class BoxKind { Main, Alert, Notice };

struct BoxColors {
  std::uint8_t text;       // the box's own attribute
  std::uint8_t highlight;  // a `^`-marked letter in it
};

struct ColorSet {
  std::uint8_t pattern;  // the background's shade characters
  std::uint8_t title;    // row 1
  std::uint8_t status;
  std::uint8_t status_highlight;
  std::uint8_t input;  // the field being edited
  std::array<BoxColors, 3> boxes;  // by BoxKind
};

// The colour set of a colour screen and the one of a monochrome screen.
const ColorSet& colour_set(bool monochrome);

// The characters a field takes. A path is kept as typed (case, blanks and dashes included);
// numbers and texts are upper-cased first.
enum class FieldKind { Path, Number, Text };
bool field_accepts(FieldKind kind, int ch);

// What sounds the beep for a rejected key: the terminal's bell in vinstall, a counter in tests.
class Bell {
 public:
  virtual ~Bell() = default;
  virtual void beep() = 0;
};

class InstallScreen {
 public:
  static constexpr int kSaveBuffers = 2;  // 0: the base screen; 1: under a confirmation box
  static constexpr int kBoxStepMs = 10;
  static constexpr int kBeepHz = 400, kBeepMs = 120;

  InstallScreen(platform::TextScreen& screen, platform::Keyboard& keyboard,
                platform::System& system, Bell& bell, const ColorSet& colors);

  // One key: a character upper-cased, an extended key as 128 + scan code.
  int read_key();
  // The same, a character as it was typed.
  int read_key_as_typed();
  void beep();

  // Row 1 the title, rows 2 to 24 the shade pattern, the cursor hidden.
  void draw_background();
  void save(int buffer);
  void restore(int buffer);

  // Grows a box from its centre to `rect`, frames it, casts its shadow and makes its inside
  // the window.
  void open_box(const platform::ScreenRect& rect, BoxKind kind);
  // A text centred on `row` of the window, in the box's colours (`^` marks shown as written).
  void centred_line(int row, std::string_view text);
  // A text at `column`, `row` of the window.
  void line_at(int column, int row, std::string_view text);
  // Row 25 cleared and `hint` centred on it, each `^`-marked letter highlighted.
  void status_line(std::string_view hint);
  // Up to three captions, framed, centred as a row five columns apart; `row` is the window
  // row of their middle line.
  void buttons(int row, std::initializer_list<std::string_view> captions);
  // Edits `text` in a field of `width` at `column`, `row` of the window until Enter, Esc, Up
  // or Down, and returns that key.
  int edit_field(int column, int row, int width, FieldKind kind, std::string& text);

  // The whole screen back as it was at start (window, colours, cursor, cleared).
  void finish(std::uint8_t attribute_at_start);

  platform::TextScreen& text() { return m_screen; }
  const ColorSet& colors() const { return m_colors; }

 private:
  void frame(const platform::ScreenRect& rect, std::uint8_t attribute);
  void shadow(const platform::ScreenRect& rect);
  void draw_field(int column, int row, int width, const std::string& text);
  // Writes `text` at an absolute position, its `^`-marked letters in `highlight`.
  void write_marked(int column, int row, std::string_view text, std::uint8_t attribute,
                    std::uint8_t highlight);

  platform::TextScreen& m_screen;
  platform::Keyboard& m_keyboard;
  platform::System& m_system;
  Bell& m_bell;
  const ColorSet& m_colors;
  BoxKind m_box = BoxKind::Main;
  std::array<std::vector<platform::Cell>, kSaveBuffers> m_saved;
};

// The visible length of a `^`-marked text.
int marked_length(std::string_view text);

}  // namespace kvel::install
