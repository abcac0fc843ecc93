// The full-screen editor: the program's main loop on the 80 x 25 text screen, with the
// one-line prompts that the rest of the program also uses. Keys come through the shared key
// reader and messages go to the shared status line (src/base).
//
// The screen is drawn whole from the editor's model (the script buffer, the cursor and the
// window) after every command; the text screen's cell model is what the terminal shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_reader.h"
#include "base/status_line.h"
#include "base/text_buffer.h"

namespace kvel {

class Console;
class Memory;
class Messages;

// What the editor works with.
struct EditorServices {
  TextBuffer& buffer;
  Console& console;
  Memory& memory;
  Messages& messages;
  StatusLine& status_line;
  KeyReader& keys;
  platform::Keyboard& keyboard;
  platform::TextScreen& screen;
  platform::System& system;
  int& trace_flag;  // ^T turns it on and off
};

// What the editor hands to the rest of the program.
class EditorTools {
 public:
  // F10: compiles and runs the script.
  virtual void compile_and_run() = 0;
  // F9: the graph forms.
  virtual void graph_forms() = 0;
  // F1: the help viewer on `topic`, and whether the help has that topic (F1 on a word tries
  // the topics it may stand under).
  virtual void help(const std::string& topic) = 0;
  virtual bool has_help(const std::string& topic) = 0;
  // The file chooser: the chosen name into `chosen`; false when none was chosen.
  virtual bool choose_file(const std::string& pattern, std::string& chosen) = 0;
  // ^S: the terminal is handed back around the command interpreter (nothing without one).
  virtual void release_terminal() = 0;
  virtual void reclaim_terminal() = 0;

 protected:
  ~EditorTools() = default;
};

class Editor : public TextBufferObserver {
 public:
  static constexpr int kWindowHeight = 20;     // lines of text shown
  static constexpr int kLineLimit = 255;       // characters in a line made by editing
  static constexpr int kSearchColumns = 90;    // characters of each line the search looks at
  static constexpr int kFileNameLength = 49;   // characters of a file-name answer
  static constexpr int kPatternLength = 99;    // characters of a search pattern
  static constexpr int kPrintfBufferSize = 200;

  // Screen layout (absolute 1-based rows and columns).
  static constexpr int kTitleRow = 1;
  static constexpr int kRuleRow = 2;
  static constexpr int kTextTop = 3;            // first row of the text window
  static constexpr int kTextBottom = 23;        // last row: room for "[EOF]" after 20 lines
  static constexpr int kTextLeft = 2;
  static constexpr int kTextRight = 79;
  static constexpr int kTextWidth = kTextRight - kTextLeft + 1;  // 78
  static constexpr int kPromptRow = 24;
  static constexpr int kStatusRow = StatusLine::kRow;
  static constexpr std::uint8_t kRuleChar = 205;  // double horizontal line
  static constexpr char kCutMark = '>';           // in the last text column of a cut line

  static constexpr int kTabWidth = 8;
  static constexpr int kScrollMargin = 5;      // lines kept between the cursor and the edges
  static constexpr int kRecentreDistance = 25; // further outside than this: centre the window
  static constexpr int kCentreOffset = 9;      // the cursor line's row when centred, less one
  static constexpr int kPageLines = 15;

  // Error list: all lines when they fit, else this many and a "press a key" line.
  static constexpr int kErrorListRows = 20;
  static constexpr int kErrorListShortRows = 17;
  static constexpr int kErrorListColumn = 3;   // within the text window

  explicit Editor(const EditorServices& services);
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  ~Editor();

  // The main loop; returns when the user leaves the editor.
  void editor_main();

  // A key from the keyboard as a character or a command code.
  int read_key();

  void show_status(const std::string& text);
  void restore_help_line();
  // Edits `buffer` (which starts empty) after `question` on the prompt row; at most `limit`
  // characters. 0 confirmed, 1 cancelled.
  int prompt_line(std::string& buffer, const std::string& question,
                  std::size_t limit = kPatternLength);
  // The same at the cursor position of the current window; the cursor then goes to the start
  // of the next row, so that questions asked one after another stand one below the other.
  int prompt_inline(std::string& buffer, const std::string& question,
                    std::size_t limit = kPatternLength);
  void editor_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The error list of the last compile; waits for a key (the arrows and PgUp/PgDn scroll it,
  // Enter takes the cursor to the marked message's line).
  void show_error_list();

  // Called by the script buffer: line n changed from `column` on.
  void line_replaced(int n, int column) override;
  // Called by the script buffer after a load: the cursor goes to column 1 of line 1.
  void cursor_to_start() override;

  // The tools the editor hands F10, F9, F1, a Load name with `*` and ^S to; main connects
  // them. Until then F9, F1 and the file chooser show "Unimplemented command", and F10 and
  // ^S's hand-over of the terminal do nothing.
  void connect(EditorTools* tools) { m_tools = tools; }

  // Cursor, 1-based (column is a character index 1 .. length + 1).
  int cursor_column = 1;
  int cursor_line = 1;

  // The first line shown in the text window.
  int window_first() const { return m_window_first; }
  // Block start (0, 0 when none), the last cut and the last deleted text.
  int block_line() const { return m_block_line; }
  int block_column() const { return m_block_column; }
  const std::vector<std::string>& cut_buffer() const { return m_cut; }
  const std::string& undelete_buffer() const { return m_undelete; }
  const std::string& search_pattern() const { return m_pattern; }
  bool status_dirty() const;

 private:
  using Handler = void (Editor::*)();
  struct CommandEntry {
    int code;
    Handler run;
    bool marks_changed;  // the command edits the script
  };
  static std::span<const CommandEntry> command_table();

  // Where and how a prompt's answer is edited.
  struct AnswerField {
    int column = 1, row = 1;  // absolute position of the answer's first character
    int width = 1;            // cells available on the row
    std::uint8_t attribute = 0;
    std::size_t limit = 0;
  };

  // The loop and its commands (editor.cpp).
  void run_command(int code);
  void insert_character(int code);
  static std::string tabs_expanded(std::string_view text);
  void cmd_up();
  void cmd_down();
  void cmd_left();
  void cmd_right();
  void cmd_page_down();
  void cmd_page_up();
  void cmd_delete_line();
  void cmd_delete_tail();
  void cmd_quit();
  void cmd_end_of_file();
  void cmd_top_of_file();
  void cmd_delete();
  void cmd_block_start();
  void cmd_block_end();
  void cmd_cut();
  void cmd_paste();
  void cmd_end_of_line();
  void cmd_start_of_line();
  void cmd_enter();
  void cmd_trace();
  void cmd_help();
  void cmd_backspace();
  void cmd_undelete();
  void cmd_find();
  void cmd_find_again();
  void cmd_save_as();
  void cmd_save();
  void cmd_load();
  void cmd_draw();
  void cmd_graph();
  void cmd_errors();
  void cmd_insert_undelete();
  void cmd_quit_now();
  void cmd_shell();

  // Tools that come with other parts of the program.
  void draw_script();
  void graph_forms();
  void help_on_editor();
  bool choose_file(const std::string& pattern, std::string& chosen);

  // Leaving and the questions before it.
  void leave(bool ask_exit);
  bool changes_question();
  void whole_screen_cleared();

  // Editing helpers.
  std::string line(int n) const;
  bool fits(std::size_t length, std::size_t already = 0);
  bool insert_lines(int n, const std::vector<std::string>& texts);
  void vertical_move(int delta, const char* past_end_message);
  void search();
  void ensure_a_line();
  void clamp_cursor();
  void keep_cursor_in_view();
  void centre_window();

  // Drawing.
  void draw_screen();
  void draw_title();
  void draw_text_row(int row);
  void draw_status_row();
  void place_cursor();
  std::uint8_t normal_attribute();
  void text_window();

  int message_line_number(int index) const;

  // Prompts (editor_prompts.cpp).
  int edit_answer(std::string& buffer, const AnswerField& field);
  void draw_answer(const std::string& buffer, const AnswerField& field, std::size_t cursor,
                   std::size_t& offset);

  EditorServices m_services;
  EditorTools* m_tools = nullptr;
  int m_window_first = 1;
  bool m_goal_valid = false;   // a vertical move has recorded the screen column
  int m_goal_column = 0;       // 0-based screen column vertical moves keep
  int m_block_line = 0, m_block_column = 0;
  int m_block_end_line = 0, m_block_end_column = 0;  // ^K K's mark, 0 when none
  std::vector<std::string> m_cut;
  std::string m_undelete;
  std::string m_pattern;
  bool m_leaving = false;
};

}  // namespace kvel
