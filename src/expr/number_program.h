// A compiled expression operand made only of numbers, numeric variables and number operators,
// decoded once into a short list of steps. A loop runs the same records again and again; the
// list lets a later pass skip reading the expression's words. The evaluator runs the list
// (Evaluator::run_number_program) with the same variables, operators and messages as the
// words themselves would give.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "expr/expr_code.h"

namespace kvel {

class NumberProgram {
 public:
  static constexpr int kSteps = 15;  // longer expressions are not decoded

  struct Step {
    enum class Kind : std::uint8_t { Constant, Variable, Operator };
    Kind kind = Kind::Constant;
    Operator op = Operator::Add;
    int index = 0;           // a variable's index
    std::uint64_t bits = 0;  // a constant's value
  };

  // Decodes the operand at word `at` of `words`: false (and the program empty) for one that
  // holds anything else, does not fit the record, or has more than kSteps items.
  bool decode(std::span<const std::uint32_t> words, int at) {
    m_count = 0;
    m_depth = 0;
    const ExprOperand operand = read_operand(words, at);
    if (operand.form != ExprOperand::Form::Compiled) return false;
    ExprBodyReader reader(words, operand);
    int depth = 0;
    while (reader.more()) {
      const ExprItem item = reader.next();
      if (item.kind == ExprItem::Kind::Nested) continue;  // a nested body simply follows
      if (m_count == kSteps) return fail();
      Step& step = m_steps[static_cast<std::size_t>(m_count)];
      if (item.kind == ExprItem::Kind::Number) {
        step = {Step::Kind::Constant, Operator::Add, 0, ExprValue::from_number(item.number).bits};
        ++depth;
      } else if (item.kind == ExprItem::Kind::NumberVariable) {
        step = {Step::Kind::Variable, Operator::Add, item.index, 0};
        ++depth;
      } else if (item.kind == ExprItem::Kind::NumberOperator && depth >= 2) {
        step = {Step::Kind::Operator, item.op, 0, 0};
        --depth;
      } else {
        return fail();
      }
      ++m_count;
      if (depth > m_depth) m_depth = depth;
    }
    if (depth != 1) return fail();
    m_end = operand.end;
    return true;
  }

  std::span<const Step> steps() const {
    return {m_steps.data(), static_cast<std::size_t>(m_count)};
  }
  // The most values the steps hold at once.
  int depth() const { return m_depth; }
  // The word just past the operand.
  int end() const { return m_end; }

 private:
  bool fail() {
    m_count = 0;
    m_depth = 0;
    return false;
  }

  std::array<Step, kSteps> m_steps{};
  int m_count = 0;
  int m_depth = 0;
  int m_end = 0;
};

}  // namespace kvel
