// The adapters by which main/ connects the graphics and text layers' ports to the subsystems
// above them that cannot implement a lower layer's interface themselves: subroutine markers
// call the script's subroutines, font names given as expressions go to the evaluator.
#pragma once

#include <string_view>

#include "expr/expressions.h"
#include "graphics/markers.h"
#include "lang/subroutines.h"
#include "text/font_table.h"

namespace kvel {

class CorePorts : public MarkerSubroutines, public FontExpressions {
 public:
  CorePorts(Subroutines& subroutines, Expressions& expressions)
      : m_subroutines(subroutines), m_expressions(expressions) {}

  int find_subroutine(std::string_view name) override {
    return m_subroutines.find_subroutine(name).number;
  }
  void call_subroutine(int number, double size, double value) override {
    ValueStack arguments;
    arguments.push_number(ExprValue::from_number(size));
    arguments.push_number(ExprValue::from_number(value));
    m_subroutines.sub_call(number, arguments);
  }
  std::int32_t evaluate_font(std::string_view text) override {
    EvalResult result = m_expressions.evaluate_text(text);
    return result.ok ? result.value.packed() : 1;
  }

 private:
  Subroutines& m_subroutines;
  Expressions& m_expressions;
};

}  // namespace kvel
