#include "editor/editor.h"

#include <cstdarg>
#include <cstdio>

#include "main/context.h"

namespace kvel {

namespace {
constexpr const char* kHelpLine =
    "F1-Help  F2-Save  F3-Load  F4-Saveas  F5-Errs  F9-Graph  F10-Drawit ^Z Quit";
}

Editor::Editor(Context& context) : m_context(context) {}
Editor::~Editor() = default;

void Editor::editor_main() {}

int Editor::read_key() { return m_context.keyboard.read_key().ch; }

void Editor::show_status(const std::string& text) {
  if (aborting) return;
  auto attr = platform::make_attribute(platform::kWhite, platform::kBlack);
  m_context.screen.fill_row(25, ' ', attr);
  m_context.screen.write_at(2, 25, text, attr);
  m_status_dirty = true;
}

void Editor::restore_help_line() {
  auto attr = platform::make_attribute(platform::kBlack, platform::kLightGray);
  m_context.screen.fill_row(25, ' ', attr);
  m_context.screen.write_at(2, 25, kHelpLine, attr);
  m_status_dirty = false;
}

int Editor::prompt_line(std::string& buffer, const std::string& question) { return 1; }
int Editor::prompt_inline(std::string& buffer, const std::string& question) { return 1; }

void Editor::editor_printf(const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  m_context.screen.put_text(text);
}

void Editor::show_error_list() {}
void Editor::line_replaced(int, int) {}
void Editor::cursor_to_start() {
  cursor_column = 1;
  cursor_line = 1;
}

}  // namespace kvel
