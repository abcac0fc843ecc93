// What the graph forms, the wizard, the file chooser and the help viewer use of the program
// around them: the key reader with its command codes, the status line, the inline prompt, the
// error list, the compile-and-run driver, the editor's colours and the help file's place.
// The program wires it to the editor and the driver; the tools take nothing else of them.
#pragma once

#include <cstddef>
#include <string>

namespace kvel {

class FormHost {
 public:
  virtual ~FormHost() = default;

  // A key as a character or a command code (200 Up, 208 Esc, 222 Enter, 236 F10, ...).
  virtual int read_key() = 0;
  virtual void show_status(const std::string& text) = 0;
  // Whether the status line shows a message or prompt rather than the key help.
  virtual bool status_dirty() const = 0;
  virtual void restore_help_line() = 0;
  // The question at the cursor, the answer (at most `limit` characters) edited after it;
  // 0 confirmed, 1 cancelled.
  virtual int prompt_inline(std::string& answer, const std::string& question,
                            std::size_t limit) = 0;
  // The messages of the last compile; waits for a key.
  virtual void show_error_list() = 0;
  virtual void compile_and_run() = 0;
  // The editor's normal text colours as the screen's attribute.
  virtual void normal_colors() = 0;
  // The path of graph.hlp.
  virtual std::string help_file() = 0;
};

}  // namespace kvel
