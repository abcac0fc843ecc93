// The ports through which the language layer hands work to the modules above it: the owners of
// text, table, graph and key blocks, the commands that other modules carry out, and the script
// files that INCLUDE and BIGFILE read. Main connects them (`Interpreter::connect`,
// `Parser::connect`); until then the interpreter's stand-ins pass the blocks over (the text
// block goes to the typesetter as one text) and the commands do nothing.
#pragma once

#include <string_view>

#include "lang/block_lines.h"

namespace kvel {

// The owner of BEGIN TEXT and BEGIN TABLE blocks and of TEXTDEF. A block's owner reads its
// lines itself: it is handed the BEGIN record, the read index just after the type word and the
// number of the BEGIN line, and leaves the line number at the block's end line, so that the run
// goes on after the block.
class TextBlockOwner {
 public:
  // BEGIN TEXT, with the WIDTH (0 when not given).
  virtual void text_block(BlockPosition& position, double width) = 0;
  virtual void table_block(BlockPosition& position) = 0;
  // TEXTDEF: compiles a typesetter definition.
  virtual void compile_textdef(std::string_view text) = 0;

 protected:
  ~TextBlockOwner() = default;
};

// The owner of BEGIN GRAPH and BEGIN KEY blocks (read as a text block is).
class GraphBlockOwner {
 public:
  virtual void graph_block(BlockPosition& position) = 0;
  virtual void key_block(BlockPosition& position) = 0;

 protected:
  ~GraphBlockOwner() = default;
};

// Commands that modules of their own carry out.
class DrawingCommands {
 public:
  // MARKER: draws marker `number` at the current point, `size` cm high.
  virtual void draw_marker(int number, double size) = 0;
  // POSTSCRIPT: includes the EPS file at the current point, width x height cm.
  virtual void include_eps(std::string_view file, double width, double height) = 0;
  // PLOTTER: the fonts switch to the plotter metric and vector files.
  virtual void use_plotter_fonts() = 0;

 protected:
  ~DrawingCommands() = default;
};

// The files a script reads besides itself.
class ScriptFiles {
 public:
  // INCLUDE, while compiling: the named file's lines are compiled next.
  virtual void open_include(std::string_view name) = 0;
  // BIGFILE, while running: compiles and runs the file's lines one by one.
  virtual void run_bigfile(std::string_view name) = 0;

 protected:
  ~ScriptFiles() = default;
};

// What the run loop tells before each line it runs (the driver's trace).
class RunTrace {
 public:
  virtual void before_line(int line) = 0;

 protected:
  ~RunTrace() = default;
};

// The interpreter's ports; one left null keeps what it had (at first, the stand-in).
struct InterpreterPorts {
  TextBlockOwner* text = nullptr;
  GraphBlockOwner* graph = nullptr;
  DrawingCommands* commands = nullptr;
  ScriptFiles* files = nullptr;
};

}  // namespace kvel
