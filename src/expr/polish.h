// The expression compiler `polish`: turns the infix text of one expression into postfix
// expression p-code (expr/expr_code.h) with an operator stack, resolving names to built-in
// functions, user subroutines or variables.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/record.h"
#include "base/tokenizer.h"

namespace kvel {

class Messages;
class Variables;
struct ExpressionPorts;

// ExpressionCompiler::polish compiles the expression in `text` into `record` at its current length, which is left just
// past the expression. `type` is in/out: on entry the expected type (1 Number, 2 String,
// 0 any), on return the type of the expression, or 0 when compilation was aborted (then
// nothing is left in the record). An empty text is reported and leaves `type` unchanged.
// Problems are reported through the message routine; compilation of the line goes on.
class ExpressionCompiler {
 public:
  static constexpr int kTokenSlots = 500;     // tokens of one top-level expression
  static constexpr int kTokenText = 500;      // bytes of their text
  static constexpr int kOperatorStack = 49;   // pending operators per (sub-)expression
  static constexpr int kArgumentWords = 100;  // words of one compiled function argument
  static constexpr int kNumberText = 50;      // buffer for a number joined with its exponent

  ExpressionCompiler(Messages& messages, Variables& variables, Tokenizer& tokenizer,
                     const ExpressionPorts& ports)
      : m_messages(messages), m_variables(variables), m_tokenizer(tokenizer), m_ports(ports),
        m_tokens(kTokenSlots, kTokenText) {}

  // See above.
  void polish(std::string_view text, RecordBuffer& record, int& type);

 private:
  bool plain_number(std::string_view text, RecordBuffer& record, int& type);
  // Marks the compiler busy for as long as it lives.
  struct BusyMark {
    explicit BusyMark(bool& busy) : m_was(busy), m_busy(busy) { busy = true; }
    ~BusyMark() { m_busy = m_was; }
    bool m_was;
    bool& m_busy;
  };
  Messages& m_messages;
  Variables& m_variables;
  Tokenizer& m_tokenizer;
  const ExpressionPorts& m_ports;
  TokenTable m_tokens;  // reused by every compilation
  bool m_busy = false;  // a compilation is under way
};

}  // namespace kvel
