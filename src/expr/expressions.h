// The expression subsystem as the program context holds it: the compiler, the evaluator with
// its value stack, and the ports through which expressions reach other subsystems.
#pragma once

#include <string>
#include <string_view>

#include "expr/eval.h"
#include "expr/expression_ports.h"
#include "expr/polish.h"

namespace kvel {

class Messages;
class Tokenizer;
class Variables;

// The value of one text compiled and evaluated as an expression of any type.
struct EvalResult {
  bool ok = false;  // false when the text did not compile
  int type = 0;
  double number = 0;
  ExprValue value;  // the 8 bytes of the result (a packed integer for CVTINT, CVTGREY, ...)
  std::string text;
  // "number %.17g" or "string \"%s\"" (or "error" when it did not compile).
  std::string formatted() const;
};

class Expressions {
  // What an expression gets from a port that is not connected: 0, nothing, or the name of
  // the screen for DEVICE$.
  struct StandIns final : UserFunctions, DrawingQueries, TextMeasures, GraphScales,
                          NameConversions {
    SubroutineSignature find_subroutine(std::string_view) const override { return {}; }
    void sub_call(int, ValueStack&) override {}
    Point current_point() override { return {}; }
    Point page_size() override { return {}; }
    std::string device_name() override { return "INTERACTIVE, PC"; }
    std::optional<NamedRect> find_name(std::string_view) override { return std::nullopt; }
    Box measure_text(std::string_view) override { return {}; }
    Point text_end_point() override { return {}; }
    double graph_xg(double) override { return 0; }
    double graph_yg(double) override { return 0; }
    std::int32_t cvtcolor(std::string_view) override { return 0; }
    std::int32_t cvtmarker(std::string_view) override { return 0; }
    std::int32_t cvtfont(std::string_view) override { return 0; }
  };
  // The ports come first: the compiler and the evaluator hold them.
  StandIns m_stand_ins;
  ExpressionPorts m_ports{&m_stand_ins, &m_stand_ins, &m_stand_ins, &m_stand_ins, &m_stand_ins};

 public:
  Expressions(Messages& messages, Variables& variables, Tokenizer& tokenizer,
              platform::System& system)
      : compiler(messages, variables, tokenizer, m_ports),
        evaluator(messages, variables, system, m_ports) {}
  Expressions(const Expressions&) = delete;
  Expressions& operator=(const Expressions&) = delete;

  // Compiles `text` as an expression of any type and evaluates it.
  EvalResult evaluate_text(std::string_view text);

  // Connects the ports that are given (not null); the others keep what they had.
  void connect(const ExpressionPorts& ports) {
    if (ports.functions) m_ports.functions = ports.functions;
    if (ports.drawing) m_ports.drawing = ports.drawing;
    if (ports.text) m_ports.text = ports.text;
    if (ports.graph) m_ports.graph = ports.graph;
    if (ports.names) m_ports.names = ports.names;
  }
  const ExpressionPorts& ports() const { return m_ports; }

  ExpressionCompiler compiler;
  Evaluator evaluator;
};

}  // namespace kvel
