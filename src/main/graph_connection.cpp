/*
 * Connects the graph module to the program context. Text and Shapes forward its drawing calls to
 * the typesetter and to the box functions on the context's graphics state, and run_block hands it
 * the lines of one block. Both adapters keep a reference to the context, which must outlive them.
 */
#include "main/graph_connection.h"

#include "graphics/paths.h"
#include "main/context.h"

namespace kvel {

// Graph texts go the way of every text of the program: typeset and measured by the
// typesetter.
class GraphConnection::Text : public graph::GraphText {
 public:
  explicit Text(Context& context) : m_context(context) {}
  void draw(std::string_view text, double height, int justify) override {
    m_context.typesetter.draw_text(text, 0, justify, height);
  }
  Box measure(std::string_view text, double height) override {
    return m_context.typesetter.measure_text(text, 0, height);
  }

 private:
  Context& m_context;
};

class GraphConnection::Shapes : public graph::GraphShapes {
 public:
  explicit Shapes(Context& context) : m_context(context) {}
  void box(double x1, double y1, double x2, double y2) override {
    // The qualifier is needed: a plain box would find this member, which hides the free function.
    kvel::box(m_context.graphics, x1, y1, x2, y2);
  }
  void fill_box(double x1, double y1, double x2, double y2) override {
    kvel::fill_box(m_context.graphics, x1, y1, x2, y2);
  }

 private:
  Context& m_context;
};

GraphConnection::GraphConnection(Context& context)
    : m_text(std::make_unique<Text>(context)),
      m_shapes(std::make_unique<Shapes>(context)),
      m_reader(context.block_lines) {
  // Made in the body, after the initializers, because m_text and m_shapes are dereferenced here.
  m_graph = std::make_unique<graph::Graph>(graph::GraphServices{
      context.memory, context.messages, context.graphics, context.expressions, context.variables,
      context.tokenizer, context.files, context.abort, context.markers, *m_text, *m_shapes,
      context.startup.trace_flag});
}

// Defined where Text and Shapes are complete types, as deleting them through unique_ptr requires.
GraphConnection::~GraphConnection() = default;

void GraphConnection::run_block(BlockPosition& position, bool key) {
  graph::ProgramBlockLines lines(m_reader, position);
  if (key)
    m_graph->begin_key(lines);
  else
    m_graph->begin_graph(lines);
}

}  // namespace kvel
