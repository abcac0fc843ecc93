#include "main/context.h"

#include "editor/editor.h"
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
      typesetter(fonts, graphics, messages,
                 TypesetterFiles{files, [this](std::string_view name) { return paths.exe_path(name); },
                                 [this](int error) { console.print_reason("Reason", error); }}),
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
  wire_drawing_mode();
  wire_editor_tools();
}

// The base layer's upward calls: each finished message line goes to the current device; the
// fatal abort's dying notice, the terminal and the reserve block; the editor follows the
// script buffer.
void Context::wire_base() {
  messages.set_output([this](const std::string& line) { device->device_message(line); });
  abort.set_hooks(AbortHooks{
      [this] { device->device_dying_notice(); },
      [this] {
        if (!release_terminal) return false;
        release_terminal();  // prints what the screen shows
        return true;
      },
      [this] { memory.release_reserve(); },
      [this] {
        if (restore_terminal_at_once) restore_terminal_at_once();
      }});
  buffer.set_observer(&editor);
}

// Font markers take their font and box from the font table; subroutine markers call the
// script's subroutines. The allocator asks the font caches for memory when it runs short, and
// font names may be expressions.
void Context::wire_fonts_and_markers() {
  graphics.connect_glyphs(myfont);
  markers.set_hooks(MarkerHooks{
      [this](std::string_view name) { return fonts.cvtfont(name); },
      [this](int font, int character) {
        CharBox box = fonts.char_bbox(font, character);
        return MarkerHooks::Box{box.x1, box.y1, box.x2, box.y2};
      },
      [this](std::string_view name) { return subroutines.find_subroutine(name).number; },
      [this](int number, double size, double value) {
        ValueStack arguments;
        arguments.push_number(ExprValue::from_number(size));
        arguments.push_number(ExprValue::from_number(value));
        subroutines.sub_call(number, arguments);
      }});
  memory.set_font_release([this] { fonts.release_font_memory(); });
  fonts.set_expression_evaluator([this](std::string_view text) {
    EvalResult result = expressions.evaluate_text(text);
    return result.ok ? result.value.packed() : 1;
  });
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
  hooks.current_point = [this] {
    Point point = graphics.get_current_point();
    return PointXY{point.x, point.y};
  };
  hooks.page_size = [this] {
    PageSize page = graphics.get_page_size();
    return PointXY{page.width, page.height};
  };
  hooks.device_name = [this] { return graphics.device_name(); };
}

// The graphics core's font metrics and character boxes come from the font table; every text
// is typeset, and measured, by the typesetter; TEXTDEF and the text and table blocks go to the
// typesetter and the text blocks.
void Context::wire_text_hooks() {
  graphics.text_hooks.ensure_font_metrics = [this](int font) { fonts.ensure_font_metrics(font); };
  graphics.text_hooks.char_box = [this](int font, int code) {
    CharBox box = fonts.char_bbox(font, code);
    return Bounds{box.x1, box.y1, box.x2, box.y2};
  };
  graphics.text_hooks.release_font_memory = [this] { fonts.release_font_memory(); };
  graphics.text_hooks.draw_text = [this](std::string_view text, double width, int justify,
                                         double height) {
    typesetter.draw_text(text, width, justify, height);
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
void Context::wire_drawing_mode() {
  interactive = std::make_unique<InteractiveWiring>(*this);
  drawing_session.end_of_drawing = [this] { interactive->mode().interactive_mode(); };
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
  memory.set_font_release(nullptr);
}

}  // namespace kvel
