// The graph module connected to the program: its texts are typeset and measured by the
// typesetter, its boxes drawn by the graphics core, its blocks' lines read through the
// block-line reader over the stored records; it answers the interpreter's graph and key blocks
// and the XG and YG built-ins.
#pragma once

#include <memory>

#include "graph/graph.h"
#include "lang/block_lines.h"
#include "lang/run_ports.h"

namespace kvel {

class Context;

class GraphConnection final : public GraphBlockOwner, public GraphScales {
 public:
  explicit GraphConnection(Context& context);
  ~GraphConnection();

  graph::Graph& graph() { return *m_graph; }

  // BEGIN GRAPH and BEGIN KEY, XG and YG.
  void graph_block(BlockPosition& position) override { run_block(position, false); }
  void key_block(BlockPosition& position) override { run_block(position, true); }
  double graph_xg(double x) override { return m_graph->graph_xg(x); }
  double graph_yg(double y) override { return m_graph->graph_yg(y); }

 private:
  class Text;
  class Shapes;

  // Reads the block whose BEGIN is at `position`, leaving the line at its end line.
  void run_block(BlockPosition& position, bool key);

  std::unique_ptr<Text> m_text;
  std::unique_ptr<Shapes> m_shapes;
  BlockLineReader& m_reader;  // the program's block-line reader
  std::unique_ptr<graph::Graph> m_graph;
};

}  // namespace kvel
