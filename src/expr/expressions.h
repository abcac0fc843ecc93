// The expression subsystem as the program context holds it: the compiler, the evaluator with
// its value stack, and the hooks through which expressions reach other subsystems.
#pragma once

#include <string>
#include <string_view>

#include "expr/eval.h"
#include "expr/expression_hooks.h"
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
 public:
  Expressions(Messages& messages, Variables& variables, Tokenizer& tokenizer,
              platform::System& system)
      : compiler(messages, variables, tokenizer, hooks),
        evaluator(messages, variables, system, hooks) {}

  // Compiles `text` as an expression of any type and evaluates it.
  EvalResult evaluate_text(std::string_view text);

  // The hooks come first: the compiler and the evaluator hold them. Main fills them in.
  ExpressionHooks hooks;
  ExpressionCompiler compiler;
  Evaluator evaluator;
};

}  // namespace kvel
