// The language layers' ports that no single subsystem answers, connected to the program's
// subsystems: the drawing state and named objects, the typesetter's measures and the name
// conversions for the expressions; the marker, EPS and plotter commands for the interpreter;
// the editor's tools; and the terminal's hand-over, which the program that has a terminal
// connects (`Context::connect_terminal`).
#pragma once

#include "editor/editor.h"
#include "expr/expression_ports.h"
#include "lang/run_ports.h"

namespace kvel {

class Context;

// The terminal a program runs on: handed back in its normal state before the program ends or
// runs another program, and taken again after.
class TerminalHandover {
 public:
  virtual void release() = 0;
  virtual void reclaim() = 0;
  // Puts the terminal back at once, from a signal handler: no lock, no allocation, no wait.
  virtual void restore_at_once() {}

 protected:
  ~TerminalHandover() = default;
};

class LanguagePorts final : public DrawingQueries,
                            public TextMeasures,
                            public NameConversions,
                            public DrawingCommands,
                            public EditorTools {
 public:
  explicit LanguagePorts(Context& context) : m_context(context) {}

  // DrawingQueries: the graphics core and the names.
  Point current_point() override;
  Point page_size() override;
  std::string device_name() override;
  std::optional<NamedRect> find_name(std::string_view name) override;
  // TextMeasures: the typesetter.
  Box measure_text(std::string_view text) override;
  Point text_end_point() override;
  // NameConversions: the parser's colour and marker names, the font table.
  std::int32_t cvtcolor(std::string_view name) override;
  std::int32_t cvtmarker(std::string_view name) override;
  std::int32_t cvtfont(std::string_view name) override;
  // DrawingCommands: the marker table, EPS inclusion, the font table.
  void draw_marker(int number, double size) override;
  void include_eps(std::string_view file, double width, double height) override;
  void use_plotter_fonts() override;
  // EditorTools: the driver, the graph tools and the terminal.
  void compile_and_run() override;
  void graph_forms() override;
  void help(const std::string& topic) override;
  bool has_help(const std::string& topic) override;
  bool choose_file(const std::string& pattern, std::string& chosen) override;
  void release_terminal() override;
  void reclaim_terminal() override;

 private:
  Context& m_context;
};

}  // namespace kvel
