// The graph tools' view of the program: keys, status line, prompts and the error list from
// the editor, the compile from the driver, colours from the console, the help file's path
// from the installation paths.
#pragma once

#include <string>

#include "editor/editor.h"
#include "editor/form_host.h"
#include "base/console.h"
#include "base/install_paths.h"
#include "main/driver.h"

namespace kvel {

class EditorFormHost : public FormHost {
 public:
  static constexpr const char* kHelpFileName = "graph.hlp";

  EditorFormHost(Editor& editor, Driver& driver, Console& console, InstallPaths& paths)
      : m_editor(editor), m_driver(driver), m_console(console), m_paths(paths) {}

  int read_key() override { return m_editor.read_key(); }
  void show_status(const std::string& text) override { m_editor.show_status(text); }
  bool status_dirty() const override { return m_editor.status_dirty(); }
  void restore_help_line() override { m_editor.restore_help_line(); }
  int prompt_inline(std::string& answer, const std::string& question,
                    std::size_t limit) override {
    return m_editor.prompt_inline(answer, question, limit);
  }
  void show_error_list() override { m_editor.show_error_list(); }
  void compile_and_run() override { m_driver.compile_and_run(); }
  void normal_colors() override { m_console.normal_colors(); }
  std::string help_file() override { return m_paths.exe_path(kHelpFileName); }

 private:
  Editor& m_editor;
  Driver& m_driver;
  Console& m_console;
  InstallPaths& m_paths;
};

}  // namespace kvel
