// The graph module connected to the program: its text goes through the plain-text stand-in
// until the typesetter takes over, its boxes through the graphics core, its blocks' lines
// through the block-line reader over the driver's records; the interpreter's graph and key
// blocks and the XG and YG built-ins call it.
#pragma once

#include <memory>

#include "graph/graph.h"
#include "lang/block_lines.h"

namespace kvel {

class Context;

class GraphConnection {
 public:
  explicit GraphConnection(Context& context);
  ~GraphConnection();

  graph::Graph& graph() { return *m_graph; }

 private:
  class Text;
  class Shapes;

  // Runs `read` on the block whose BEGIN is `record`, leaving the line at its end line.
  void run_block(int& line, std::span<const std::uint32_t> record, int& read_index, bool key);

  Context& m_context;
  std::unique_ptr<Text> m_text;
  std::unique_ptr<Shapes> m_shapes;
  BlockLineReader m_reader;
  std::unique_ptr<graph::Graph> m_graph;
};

}  // namespace kvel
