// The status line on row 25 of the text screen: a message in white on black, or the key help
// in black on light grey. The editor, the compile-and-run driver, the key reader and the
// graph forms all write it; once the program is aborting it is left alone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_screen.h"

namespace kvel {

class StatusLine {
 public:
  static constexpr int kRow = 25;
  static constexpr int kColumn = 2;
  static constexpr const char* kHelpLine =
      "F1-Help  F2-Save  F3-Load  F4-Saveas  F5-Errs  F9-Graph  F10-Drawit ^Z Quit";

  explicit StatusLine(platform::TextScreen& screen) : m_screen(screen) {}

  // The text on row 25, shown on the terminal at once; the window, attribute and cursor of the
  // screen are left as they were.
  void show(const std::string& text);
  // The key help on row 25.
  void restore_help_line();

  // From the fatal abort on nothing more is written.
  void set_aborting() { m_aborting = true; }
  bool aborting() const { return m_aborting; }

  // A message (not the help) stands on the line, and its text.
  bool dirty() const { return m_dirty; }
  const std::string& text() const { return m_text; }

 private:
  platform::TextScreen& m_screen;
  bool m_aborting = false;
  bool m_dirty = false;
  std::string m_text;
};

}  // namespace kvel
