#include "main/context.h"

#include "text/plain_text.h"

namespace kvel {

Context::Context(const PlatformServices& services)
    : system(services.system),
      files(services.files),
      screen(services.screen),
      keyboard(services.keyboard),
      presenter(services.presenter),
      memory(*this),
      paths(startup.program_dir, services.system),
      messages(*this),
      abort(*this),
      console(*this),
      status_line(services.screen),
      keys(services.keyboard, status_line),
      tokenizer(*this),
      variables(*this),
      expressions(*this),
      fonts(*this),
      myfont(*this),
      subroutines(*this),
      markers(*this),
      names(*this),
      parser(*this),
      buffer(*this),
      editor(*this),
      driver(*this),
      interpreter(*this),
      boxes(*this),
      graphics(*this),
      screen_device(*this),
      form_host(editor, driver, console, paths),
      graph_tools(buffer, tokenizer, screen, files, system, form_host) {
  // The font table is built before the graphics state and the interpreter it serves.
  graphics.text_hooks.ensure_font_metrics = [this](int font) { fonts.ensure_font_metrics(font); };
  // Until the typesetter is connected, texts are set as plain characters.
  graphics.text_hooks.draw_text = [this](std::string_view text, double, int justify) {
    draw_plain_text(*this, text, justify);
  };
  interpreter.hooks.use_plotter_fonts = [this] { fonts.set_plotter_fonts(); };
  interpreter.hooks.draw_marker = [this](int number, double size) {
    markers.draw_marker(number, size);
  };
  editor.tools.graph_forms = [this] { graph_tools.forms().graph_forms(); };
  editor.tools.help = [this](const std::string& topic) { graph_tools.help().graph_help(topic); };
  editor.tools.choose_file = [this](const std::string& pattern, std::string& chosen) {
    return graph_tools.chooser().choose_file(chosen, pattern) == 0;
  };
}

Context::~Context() = default;

}  // namespace kvel
