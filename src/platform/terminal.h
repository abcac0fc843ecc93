// The real terminal through ncurses: shows the text screen model (16 PC colours, code page 437
// characters as Unicode) and decodes the terminal's input into BIOS keys.
#pragma once

#include <termios.h>

#include <deque>

#include "platform/keyboard.h"
#include "platform/terminal_picture.h"
#include "platform/text_screen.h"

namespace kvel::platform {

class Terminal : public ScreenPresenter, public Keyboard {
 public:
  Terminal() : Keyboard(StepAsks::ByClock) {}
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() override;

  // Takes over the terminal (raw mode, no echo, keypad decoding). False when there is none,
  // or when it cannot place the cursor (cannot_place_cursor() then says so).
  bool start();
  bool cannot_place_cursor() const { return m_cannot_place_cursor; }
  // Gives the terminal back in its normal mode and prints there what the attached screen
  // showed from its top to the cursor row, so the text the program printed stays in view (the
  // shell banner, the last words of a fatal abort). `resume` takes the terminal again.
  void suspend();
  void resume();
  void stop();
  bool active() const { return m_active; }
  // Puts the terminal back as the shell had it (its modes, the main screen, a visible
  // cursor, no mouse reports) with write(2) and tcsetattr(3) only, as a signal handler may;
  // what the screen showed is not printed.
  void restore_at_once();
  // True when the terminal has gone (hung up, closed): reading it gives nothing any more.
  static bool gone();

  void present(const TextScreen& screen) override;
  // Sounds the terminal's bell.
  void beep();
  // False when the terminal shows no colours (a monochrome display).
  bool shows_colors() const { return m_color_mode != 0; }

  BiosKey read_key() override;
  bool key_waiting() override;
  BiosKey peek_key() override;
  std::uint8_t shift_state() override { return m_shift; }

  // Waits up to `milliseconds` for a key to arrive; it stays waiting to be read.
  void wait_for_input(int milliseconds);

  // A button pressed in the terminal, at a 0-based character cell.
  struct MouseReport {
    int column = 0, row = 0;
    bool right = false;  // the right button, else the left
  };
  // Asks the terminal to report presses of the left and right buttons (xterm-style mouse
  // reporting) or to stop; false when the terminal cannot.
  bool report_mouse(bool on);
  bool reports_mouse() const { return m_reporting_mouse; }
  // The presses reported since the last call, oldest first.
  std::deque<MouseReport> take_mouse_reports();

  // The screen shown when a key is awaited.
  void attach(const TextScreen* screen) { m_screen = screen; }

  // While a drawing is shown in the terminal, the source paints it for the terminal's size
  // (columns, rows) and the terminal shows that picture wherever it would show the text
  // screen; no source (null) brings the text screen back.
  class PictureSource {
   public:
    virtual const TerminalPicture& picture(int columns, int rows) = 0;

   protected:
    ~PictureSource() = default;
  };
  void set_picture_source(PictureSource* source) { m_picture_source = source; }
  // Shows what is current now: the picture, or the attached text screen.
  void redraw();

 private:
  // Reads and decodes one terminal key, waiting up to `milliseconds` (-1: for ever); false
  // when none came.
  bool fetch(int milliseconds);
  void init_colors();
  void shown_colors(std::uint8_t attribute, short& pair, unsigned& attrs, wchar_t& ch) const;
  void draw_picture(const TerminalPicture& picture);
  wchar_t shown_char(std::uint8_t ch) const;
  bool too_small() const;

  bool m_active = false;
  bool m_cannot_place_cursor = false;
  bool m_suspended = false;
  bool m_unicode = true;  // the terminal's character set is UTF-8
  int m_color_mode = 0;  // 0 none, 8 colours with bold for bright, 16 colours
  const TextScreen* m_screen = nullptr;
  PictureSource* m_picture_source = nullptr;
  std::deque<BiosKey> m_pending;
  std::deque<MouseReport> m_mouse_reports;
  bool m_reporting_mouse = false;
  std::uint8_t m_shift = 0;
  // The shell's terminal modes, and the bytes that leave the program's screen, made at start.
  struct termios m_shell_mode {};
  bool m_have_shell_mode = false;
  char m_leave[256] = {};
};

}  // namespace kvel::platform
