#include "main/context.h"

#include "editor/editor.h"
#include "main/core_ports.h"
#include "main/editor_form_host.h"
#include "main/interactive_wiring.h"

namespace kvel {

Context::Context(const PlatformServices& services)
    : system(services.system),
      files(services.files),
      screen(services.screen),
      keyboard(services.keyboard),
      presenter(services.presenter),
      memory(services.system, messages, abort),
      paths(startup.program_dir, services.system),
      messages(memory, buffer, startup.trace_flag),
      abort(AbortServices{services.system, services.keyboard, services.screen, console,
                          status_line, buffer}),
      console(services.screen, memory, services.system),
      status_line(services.screen),
      keys(services.keyboard, status_line),
      tokenizer(messages),
      variables(memory, messages),
      expressions(messages, variables, tokenizer, services.system),
      fonts(FontServices{memory, messages, console, abort, paths, services.files, services.system},
            myfont),
      myfont(FontServices{memory, messages, console, abort, paths, services.files, services.system},
             fonts),
      subroutines(SubroutineServices{memory, messages, variables, abort, interpreter}),
      markers(memory, messages, graphics),
      names(memory, messages, graphics),
      parser(ParserServices{messages, expressions, variables, markers, fonts, subroutines}),
      buffer(TextBufferServices{memory, messages, status_line, console, abort, services.files,
                                services.system, services.keyboard}),
      owned_editor(std::make_unique<Editor>(
          EditorServices{buffer, console, memory, messages, status_line, keys, services.keyboard,
                         services.screen, services.system, startup.trace_flag})),
      editor(*owned_editor),
      program(memory),
      driver(*this),
      interpreter(InterpreterServices{messages, abort, console, services.keyboard, program,
                                      expressions, variables, graphics, names, boxes,
                                      subroutines}),
      boxes(memory, messages, graphics, names),
      graphics(memory, messages, device),
      typesetter(fonts, graphics, messages, TypesetterFiles{files, paths, console}),
      block_lines([this](int line) { return driver.record(line); }, tokenizer, messages),
      text_blocks(typesetter, graphics, messages, block_lines),
      screen_raster(services.system, services.presenter),
      drawing_session(DrawingSessionServices{services.system, services.files, services.keyboard,
                                             keys, console, abort, messages},
                      screen_raster),
      screen_device(ScreenDeviceServices{console, abort, paths, messages}, screen_raster,
                    drawing_session, myfont),
      form_host(std::make_unique<EditorFormHost>(editor, driver, console, paths)),
      graph_tools(buffer, tokenizer, screen, files, system, *form_host),
      graph(*this) {
  // Upward calls of the lower layers, wired here in one place, in this order: the base
  // layer's own, the fonts and markers, the expression functions, the text hooks, the
  // interpreter's and the parser's calls to the driver and the marker table, the drawing mode
  // and EPS inclusion, and last the editor's tools.
  wire_base();
  wire_fonts_and_markers();
  wire_expression_hooks();
  wire_text_hooks();
  wire_run_hooks();
  wire_drawing_mode(services.drawing_end);
  wire_editor_tools();
}

// The base layer's upward calls: each finished message line goes to the current device; the
// fatal abort's dying notice, the terminal and the reserve block; the editor follows the
// script buffer.
void Context::wire_base() {
  messages.connect(device);
  abort.set_hooks(AbortHooks{
      [this] { device->device_dying_notice(); },
      [this] {
        if (!release_terminal) return false;
        release_terminal();  // prints what the screen shows
        return true;
      },
      [this] { memory.release_reserve(); }});
  buffer.set_observer(&editor);
}

// The graphics core takes font metrics and character boxes from the font table, typesets every
// text with the typesetter and draws outlines from the glyph cache; font markers take their
// font and box from the font table, subroutine markers call the script's subroutines. The
// allocator asks the font caches for memory when it runs short, and font names may be
// expressions.
void Context::wire_fonts_and_markers() {
  core_ports = std::make_unique<CorePorts>(subroutines, expressions);
  graphics.connect(GraphicsPorts{fonts, typesetter, myfont});
  markers.connect(fonts, *core_ports);
  memory.connect(&fonts);
  fonts.connect(*core_ports);
}

// The expression functions that reach other subsystems: CVTFONT, CVTCOLOR, CVTMARKER, the
// names of boxes (WIDTH, HEIGHT, XMIN, ...), user functions, and the drawing state (XPOS,
// YPOS, PAGEWIDTH, ...). Measuring a text is wired with the text hooks.
void Context::wire_expression_hooks() {
  ExpressionHooks& hooks = expressions.hooks;
  hooks.cvtfont = [this](std::string_view name) { return fonts.cvtfont(name); };
  hooks.cvtcolor = [this](std::string_view name) {
    return static_cast<std::int32_t>(parser.cvtcolor(name));
  };
  hooks.cvtmarker = [this](std::string_view name) { return parser.cvtmarker(name); };
  hooks.find_name = [this](std::string_view name) { return names.find_name(name); };
  hooks.find_subroutine = [this](std::string_view name) {
    return subroutines.find_subroutine(name);
  };
  hooks.sub_call = [this](int number, ValueStack& stack) { subroutines.sub_call(number, stack); };
  hooks.current_point = [this] { return graphics.get_current_point(); };
  hooks.page_size = [this] {
    PageSize page = graphics.get_page_size();
    return Point{page.width, page.height};
  };
  hooks.device_name = [this] { return graphics.device_name(); };
}

// Texts are measured by the typesetter; TEXTDEF and the text and table blocks go to the
// typesetter and the text blocks.
void Context::wire_text_hooks() {
  expressions.hooks.measure_text = [this](std::string_view text) {
    return typesetter.measure_text(text);
  };
  expressions.hooks.text_end_point = [this] { return typesetter.last_end(); };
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
}

// What a run asks of the driver (BIGFILE, INCLUDE while compiling),
// of the font table (PLOTTER) and of the marker table.
void Context::wire_run_hooks() {
  interpreter.hooks.run_bigfile = [this](std::string_view file) { driver.run_bigfile(file); };
  parser.set_include_opener([this](std::string_view file) { driver.open_include(file); });
  interpreter.hooks.use_plotter_fonts = [this] { fonts.set_plotter_fonts(); };
  interpreter.hooks.draw_marker = [this](int number, double size) {
    markers.draw_marker(number, size);
  };
}

// The drawing mode runs at the end of each drawing on the screen; EPS inclusion is built with
// it.
void Context::wire_drawing_mode(DrawingSessionPort* drawing_end) {
  interactive = std::make_unique<InteractiveWiring>(*this);
  drawing_session.connect(drawing_end ? *drawing_end : *interactive);
  interpreter.hooks.include_eps = [this](std::string_view file, double width, double height) {
    interactive->eps().include_eps(file, width, height);
  };
}

// The editor's F10, ^S's hand-over of the terminal, F9, F1 and the file chooser.
void Context::wire_editor_tools() {
  editor.tools.compile_and_run = [this] { driver.compile_and_run(); };
  editor.tools.release_terminal = [this] {
    if (release_terminal) release_terminal();
  };
  editor.tools.reclaim_terminal = [this] {
    if (reclaim_terminal) reclaim_terminal();
  };
  editor.tools.graph_forms = [this] { graph_tools.forms().graph_forms(); };
  editor.tools.help = [this](const std::string& topic) { graph_tools.help().graph_help(topic); };
  editor.tools.has_help = [this](const std::string& topic) {
    return graph_tools.help().has_topic(topic);
  };
  editor.tools.choose_file = [this](const std::string& pattern, std::string& chosen) {
    return graph_tools.chooser().choose_file(chosen, pattern) == 0;
  };
}

Context::~Context() {
  // The font table goes before the allocator.
  memory.connect(nullptr);
}

}  // namespace kvel
