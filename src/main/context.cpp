#include "main/context.h"

#include "editor/editor.h"
#include "main/core_ports.h"
#include "main/editor_form_host.h"
#include "main/interactive_wiring.h"
#include "main/language_ports.h"

namespace kvel {

// A fatal abort's steps above the base layer: the current device's dying notice, the terminal
// handed back or, from a signal handler, put back at once (when the program has one), and the
// allocator's reserve given back.
class FatalAbortSteps final : public AbortPort {
 public:
  FatalAbortSteps(DeviceChoice& device, Memory& memory, TerminalHandover* const& terminal)
      : m_device(device), m_memory(memory), m_terminal(terminal) {}
  void device_dying_notice() override { m_device->device_dying_notice(); }
  bool release_terminal() override {
    if (!m_terminal) return false;
    m_terminal->release();  // prints what the screen shows
    return true;
  }
  void release_reserve() override { m_memory.release_reserve(); }
  void restore_terminal_at_once() override {
    if (m_terminal) m_terminal->restore_at_once();
  }

 private:
  DeviceChoice& m_device;
  Memory& m_memory;
  TerminalHandover* const& m_terminal;
};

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
      driver(DriverServices{buffer, services.files, messages, console, abort, status_line, keys,
                            tokenizer, parser, program, subroutines, interpreter, variables,
                            graphics, paths, startup.trace_flag}),
      interpreter(InterpreterServices{messages, abort, console, services.keyboard, program,
                                      expressions, variables, graphics, names, boxes,
                                      subroutines}),
      boxes(memory, messages, graphics, names),
      graphics(memory, messages, device),
      typesetter(fonts, graphics, messages, TypesetterFiles{files, paths, console}),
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
  // layer's own, the fonts, texts and markers, the drawing mode and EPS inclusion, and last the
  // ports of the expressions, the parser, the interpreter and the editor.
  wire_base();
  wire_fonts_and_markers();
  wire_drawing_mode(services.drawing_end);
  connect_ports();
}

// The base layer's upward calls: each finished message line goes to the current device; the
// fatal abort's dying notice, the terminal and the reserve block; the editor follows the
// script buffer.
void Context::wire_base() {
  messages.connect(device);
  m_abort_steps = std::make_unique<FatalAbortSteps>(device, memory, m_terminal);
  abort.connect(m_abort_steps.get());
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

// The drawing mode runs at the end of each drawing on the screen; EPS inclusion is built with
// it.
void Context::wire_drawing_mode(DrawingSessionPort* drawing_end) {
  interactive = std::make_unique<InteractiveWiring>(*this);
  drawing_session.connect(drawing_end ? *drawing_end : *interactive);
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
  // The font table goes before the allocator; the abort's steps before the abort.
  memory.connect(nullptr);
  abort.connect(nullptr);
}

}  // namespace kvel
