#include "main/context.h"

#include "main/interactive_wiring.h"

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
      typesetter(fonts, graphics, messages,
                 TypesetterFiles{files, [this](std::string_view name) { return paths.exe_path(name); },
                                 [this](int error) { console.print_reason("Reason", error); }}),
      block_lines([this](int line) { return driver.record(line); }, tokenizer, messages),
      text_blocks(typesetter, graphics, messages, block_lines),
      screen_device(*this),
      form_host(editor, driver, console, paths),
      graph_tools(buffer, tokenizer, screen, files, system, form_host) {
  // The font table is built before the graphics state and the interpreter it serves.
  graphics.text_hooks.ensure_font_metrics = [this](int font) { fonts.ensure_font_metrics(font); };
  // Every text is typeset; measuring goes through the typesetter too.
  graphics.text_hooks.draw_text = [this](std::string_view text, double width, int justify) {
    typesetter.draw_text(text, width, justify);
  };
  graphics.text_hooks.reset_chardefs = [this] { typesetter.reset_chardefs(); };
  expressions.hooks.measure_text = [this](std::string_view text) {
    TextExtent box = typesetter.measure_text(text);
    return TextBox{box.xmin, box.xmax, box.ymin, box.ymax};
  };
  expressions.hooks.text_end_point = [this] {
    Point end = typesetter.last_end();
    return PointXY{end.x, end.y};
  };
  interpreter.hooks.compile_textdef = [this](std::string_view text) {
    typesetter.compile_textdef(text);
  };
  interpreter.hooks.text_block = [this](int& line, std::span<const std::uint32_t> record,
                                        int& index, double width) {
    BlockPosition position{record, index, line};
    text_blocks.draw_text_block(position, width);
    line = position.line;
    index = position.index;
  };
  interpreter.hooks.table_block = [this](int& line, std::span<const std::uint32_t> record,
                                         int& index) {
    BlockPosition position{record, index, line};
    text_blocks.draw_table_block(position);
    line = position.line;
    index = position.index;
  };
  interpreter.hooks.use_plotter_fonts = [this] { fonts.set_plotter_fonts(); };
  interactive = std::make_unique<InteractiveWiring>(*this);
  screen_device.end_of_drawing = [this] { interactive->mode().interactive_mode(); };
  interpreter.hooks.include_eps = [this](std::string_view file, double width, double height) {
    interactive->eps().include_eps(file, width, height);
  };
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
