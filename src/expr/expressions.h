// The expression subsystem as the program context holds it: the compiler, the evaluator with
// its value stack, and the hooks through which expressions reach other subsystems.
#pragma once

#include <string>
#include <string_view>

#include "expr/eval.h"
#include "expr/expression_hooks.h"
#include "expr/polish.h"

namespace kvel {

class Context;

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
  explicit Expressions(Context& context)
      : compiler(context), evaluator(context) {}

  // Compiles `text` as an expression of any type and evaluates it.
  EvalResult evaluate_text(std::string_view text);

  ExpressionCompiler compiler;
  Evaluator evaluator;
  ExpressionHooks hooks;
};

}  // namespace kvel
