// Running a fill-in form on the text screen: drawing its fields, moving between them with the
// arrow keys, editing values, flipping toggles, opening sub-forms and ending on a choice.
#pragma once

#include <string>

#include "editor/form_tables.h"

namespace kvel {

class FormHost;
namespace platform {
class TextScreen;
}

// What the keys of a form do beyond the form itself; the graph forms and the file chooser
// each give their own.
class FormCommands {
 public:
  virtual ~FormCommands() = default;
  // F1: help on a field's keyword.
  virtual void help(const std::string& keyword) = 0;
  // Enter on a file-name field: the chosen name, or false when none was chosen.
  virtual bool choose_file(std::string& name) = 0;
  // Enter on a button: runs the form it opens.
  virtual void open_form(int number) = 0;
  // False while the file chooser runs: F2 and F10 then do nothing.
  virtual bool saves_and_draws() const = 0;
  virtual void save() = 0;  // F2
  virtual void draw() = 0;  // F10
};

class FormRunner {
 public:
  static constexpr int kFormTop = 1, kFormBottom = 24;  // the rows a form owns
  static constexpr unsigned char kFillChar = 249;       // marks the room of a value

  FormRunner(platform::TextScreen& screen, FormHost& host) : m_screen(screen), m_host(host) {}

  // run_form: 0 when a choice ended the form (entry.current is then the chosen field), 1 when
  // the form was left with Esc, ^Z, ^C or ^K X.
  int run_form(FormEntry& entry, FormCommands& commands);

  // Draws the whole form with its current field.
  void draw_form(FormEntry& entry);
  void show_field(FormField& field, bool current);

 private:
  bool handle_key(FormEntry& entry, FormCommands& commands, int code, int& result);
  void enter(FormEntry& entry, FormCommands& commands, bool& ended);
  void move_vertical(FormEntry& entry, int direction);
  void move_across(FormEntry& entry, int direction);
  void make_current(FormEntry& entry, int index);
  void insert_character(FormField& field, int code);
  void backspace(FormField& field);
  void clear_value(FormField& field);
  void place_cursor(const FormField& field);

  platform::TextScreen& m_screen;
  FormHost& m_host;
  bool m_editing = false;
  std::size_t m_cursor = 0;  // the cursor's index in the current field's value
  std::size_t m_offset = 0;  // the first character of the value shown while current
};

}  // namespace kvel
