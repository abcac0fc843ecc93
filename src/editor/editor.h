// The full-screen editor: the program's main loop on the 80 x 25 text screen, with the key
// reader, the status line and the one-line prompts that the rest of the program also uses.
#pragma once

#include <string>
#include <vector>

namespace kvel {

class Context;

// Command codes that `read_key` returns for keys that are not plain characters.
enum EditorCommand : int {
  kCmdUp = 200, kCmdDown = 201, kCmdLeft = 202, kCmdRight = 203, kCmdPageDown = 204,
  kCmdPageUp = 205, kCmdDeleteLine = 206, kCmdDeleteTail = 207, kCmdQuit = 208,
  kCmdEndOfFile = 209, kCmdTopOfFile = 210, kCmdDelete = 211, kCmdBlockStart = 212,
  kCmdCut = 213, kCmdBlockCopy = 214, kCmdBlockEnd = 215, kCmdPaste = 216, kCmdBlockMove = 217,
  kCmdEndOfLine = 218, kCmdStartOfLine = 219, kCmdCtrlD = 220, kCmdEnter = 222,
  kCmdTrace = 223, kCmdBlockRead = 224, kCmdBlockWrite = 225, kCmdHelp = 226,
  kCmdBackspace = 227, kCmdUndelete = 228, kCmdFind = 229, kCmdFindAgain = 231,
  kCmdSaveAs = 232, kCmdSave = 233, kCmdLoad = 234, kCmdExit = 235, kCmdDraw = 236,
  kCmdGraph = 237, kCmdErrors = 238, kCmdInsertUndelete = 240, kCmdQuitNow = 241,
  kCmdShell = 242,
};

class Editor {
 public:
  static constexpr int kWindowHeight = 20;
  static constexpr int kLineLimit = 255;
  static constexpr int kSearchColumns = 90;
  static constexpr int kFileNameLength = 49;
  static constexpr int kPatternLength = 99;

  explicit Editor(Context& context);
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  ~Editor();

  // The main loop; returns when the user leaves the editor.
  void editor_main();

  // A key from the keyboard as a character or a command code.
  int read_key();

  void show_status(const std::string& text);
  void restore_help_line();
  // Edits `buffer` after `question` on the prompt row; 0 confirmed, 1 cancelled.
  int prompt_line(std::string& buffer, const std::string& question);
  int prompt_inline(std::string& buffer, const std::string& question);
  void editor_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The error list of the last compile.
  void show_error_list();

  // Called by the script buffer: line n changed from `column` on.
  void line_replaced(int n, int column);
  // Called by the script buffer after a load: the cursor goes to column 1 of line 1.
  void cursor_to_start();

  // Set by the fatal abort: nothing more is written to the status line.
  bool aborting = false;

  // Cursor, 1-based (column is a character index 1 .. length + 1).
  int cursor_column = 1;
  int cursor_line = 1;

 private:
  Context& m_context;
  bool m_status_dirty = false;
};

}  // namespace kvel
