// Console services of the text screen: the editor's colour scheme, fixed colour pairs, printing
// on the console, saving and restoring the whole screen, and small cursor moves.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "platform/text_screen.h"

namespace kvel {

class Memory;

class Console {
 public:
  Console(platform::TextScreen& screen, Memory& memory, platform::System& system)
      : m_screen(screen), m_memory(memory), m_system(system) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console();

  // White on black in black-and-white mode, else yellow on blue.
  void normal_colors();
  void white_on_blue();
  void yellow_on_blue();
  void white_on_black();
  void black_on_light_gray();

  // Prints on the console at the cursor (teletype output).
  void print(std::string_view text);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Prints the system's reason for a failure after `prefix`, as "prefix: reason", on the
  // error output when one is set (a batch run's standard error), else on the console.
  void print_reason(std::string_view prefix, int error);
  void set_error_output(platform::TextSink* output) { m_error_output = output; }

  // Saves the whole screen with its window, attribute and cursor; restore puts it back.
  void save_screen();
  void restore_screen();

  void cursor_left(int n);
  void cursor_right(int n);

  // 1 when KVEL_BLACKWHITE is set in the environment.
  int black_and_white_query();
  // The editor's black-and-white flag, read once at its start.
  bool black_and_white = false;

 private:
  struct SavedScreen {
    void* cells = nullptr;  // 80 x 25 character/attribute pairs from the allocator
    platform::ScreenRect window;
    std::uint8_t attribute = 0;
    int cursor_x = 1, cursor_y = 1;
  };
  platform::TextScreen& m_screen;
  Memory& m_memory;
  platform::System& m_system;
  SavedScreen m_saved;
  platform::TextSink* m_error_output = nullptr;
};

}  // namespace kvel
