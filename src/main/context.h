// The program context: one object that owns the state of every subsystem of kvel and the
// platform services they use. The program builds one from the real terminal and disk; a test
// builds one from a scripted keyboard, an in-memory screen and a scratch directory.
#pragma once

#include <memory>

#include "base/abort.h"
#include "base/console.h"
#include "base/install_paths.h"
#include "base/key_reader.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/status_line.h"
#include "base/text_buffer.h"
#include "base/tokenizer.h"
#include "device/device.h"
#include "device/drawing_session.h"
#include "device/screen_device.h"
#include "device/screen_raster.h"
#include "editor/graph_tools.h"
#include "expr/expressions.h"
#include "expr/variables.h"
#include "graphics/graphics_state.h"
#include "graphics/markers.h"
#include "graphics/names.h"
#include "lang/arrows.h"
#include "lang/interpreter.h"
#include "lang/parser.h"
#include "lang/program_store.h"
#include "lang/subroutines.h"
#include "lang/text_blocks.h"
#include "main/driver.h"
#include "main/file_output.h"
#include "main/graph_connection.h"
#include "main/startup.h"
#include "platform/files.h"
#include "platform/graphics_presenter.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/text_screen.h"
#include "text/font_table.h"
#include "text/myfont.h"
#include "text/typesetter.h"

namespace kvel {

class Editor;
class EditorFormHost;
class FatalAbortSteps;
class InteractiveWiring;
class CorePorts;
class LanguagePorts;
class TerminalHandover;

// The platform services a context runs on; they outlive it.
struct PlatformServices {
  platform::System& system;
  platform::FileSystem& files;
  platform::TextScreen& screen;
  platform::Keyboard& keyboard;
  // Where the graphics screen is shown (a window, the terminal, or nothing).
  platform::GraphicsPresenter& presenter;
  // What ends a drawing on the screen: the interactive drawing mode when none is given (kvel),
  // the program's own otherwise (velrun's, the tests' and the benchmarks' batch end).
  DrawingSessionPort* drawing_end = nullptr;
};

class Context {
 public:
  explicit Context(const PlatformServices& services);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context();

  platform::System& system;
  platform::FileSystem& files;
  platform::TextScreen& screen;
  platform::Keyboard& keyboard;
  platform::GraphicsPresenter& presenter;

  // Declared in the order they are built; the allocator comes first and goes last because
  // every other subsystem holds blocks from it.
  Memory memory;
  StartupState startup;
  InstallPaths paths;
  Messages messages;
  AbortControl abort;
  Console console;
  StatusLine status_line;
  KeyReader keys;
  Tokenizer tokenizer;
  Variables variables;
  Expressions expressions;
  FontTable fonts;
  MyFont myfont;
  Subroutines subroutines;
  Markers markers;
  Names names;
  Parser parser;
  TextBuffer buffer;
  // The editor is held through a pointer, so that only the files that use it see its header
  // (and are built again when it changes).
  std::unique_ptr<Editor> owned_editor;
  Editor& editor;
  ProgramStore program;
  Driver driver;
  Interpreter interpreter;
  BoxBlocks boxes;
  GraphicsState graphics;
  Typesetter typesetter;
  BlockLineReader block_lines;
  TextBlocks text_blocks;
  // The screen: its pixels, the drawing the user sees on it (status area, pacing, the end of
  // the drawing) and the device that draws there.
  ScreenRaster screen_raster;
  DrawingSession drawing_session;
  ScreenDevice screen_device;
  // The graph forms, the wizard, the file chooser and the help viewer, and what they use of
  // the editor and the driver.
  std::unique_ptr<EditorFormHost> form_host;
  GraphTools graph_tools;
  // It connects the graph module to the interpreter and the expressions.
  GraphConnection graph;
  // The interactive drawing mode at the end of a drawing, and EPS inclusion.
  std::unique_ptr<InteractiveWiring> interactive;
  // What the graphics and text layers reach of the subroutines and the expressions.
  std::unique_ptr<CorePorts> core_ports;

  // The device drawings and messages go to; the screen device unless a test replaces it.
  DeviceChoice device{screen_device};

  // What a file device for velrun -o is made from.
  OutputServices output_services() { return {myfont, system, files, messages}; }

  // The terminal the program runs on, handed back in its normal state before the program ends
  // or runs another program; connected by the program that has one (none in velrun or a test).
  void connect_terminal(TerminalHandover* handover) { m_terminal = handover; }
  TerminalHandover* terminal() const { return m_terminal; }

 private:
  // The wiring of the lower layers' upward calls, run by the constructor in this order.
  void wire_base();
  void wire_fonts_and_markers();
  void wire_drawing_mode(DrawingSessionPort* drawing_end);
  void connect_ports();

  // The steps of a fatal abort that belong to the device, the terminal and the allocator.
  std::unique_ptr<FatalAbortSteps> m_abort_steps;
  // The ports of the expressions, the interpreter and the editor that no one subsystem answers.
  std::unique_ptr<LanguagePorts> m_language_ports;
  TerminalHandover* m_terminal = nullptr;
};

}  // namespace kvel
