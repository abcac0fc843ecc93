#include "main/context.h"

#include "editor/editor.h"
#include "main/editor_form_host.h"
#include "main/interactive_wiring.h"
#include "main/language_ports.h"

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
      block_lines(program, tokenizer, messages),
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
  // layer's own, the fonts and markers, the text hooks, the drawing mode and EPS inclusion,
  // and last the ports of the expressions, the parser, the interpreter and the editor.
  wire_base();
  wire_fonts_and_markers();
  wire_text_hooks();
  wire_drawing_mode();
  connect_ports();
}

// The base layer's upward calls: each finished message line goes to the current device; the
// fatal abort's dying notice, the terminal and the reserve block; the editor follows the
// script buffer.
void Context::wire_base() {
  messages.set_output([this](const std::string& line) { device->device_message(line); });
  abort.set_hooks(AbortHooks{
      [this] { device->device_dying_notice(); },
      [this] {
        if (!m_terminal) return false;
        m_terminal->release();  // prints what the screen shows
        return true;
      },
      [this] { memory.release_reserve(); }});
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

// The graphics core's font metrics and character boxes come from the font table; every text
// is typeset by the typesetter.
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
}

// The drawing mode runs at the end of each drawing on the screen; EPS inclusion is built with
// it.
void Context::wire_drawing_mode() {
  interactive = std::make_unique<InteractiveWiring>(*this);
  drawing_session.end_of_drawing = [this] { interactive->mode().interactive_mode(); };
}

// The ports of the language layers and the editor, connected once: user functions to the
// subroutine table, XG and YG and the graph and key blocks to the graph module, INCLUDE and
// BIGFILE to the driver, the text and table blocks and TEXTDEF to the text blocks, and the rest
// (drawing state, text measures, name conversions, markers, EPS, plotter fonts, the editor's
// tools) to the subsystems through `LanguagePorts`.
void Context::connect_ports() {
  m_language_ports = std::make_unique<LanguagePorts>(*this);
  LanguagePorts& ports = *m_language_ports;
  expressions.connect({&subroutines, &ports, &ports, &graph, &ports});
  parser.connect(driver);
  interpreter.connect({&text_blocks, &graph, &ports, &driver});
  editor.connect(&ports);
}

Context::~Context() {
  // The font table goes before the allocator.
  memory.set_font_release(nullptr);
}

}  // namespace kvel
