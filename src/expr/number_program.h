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
  // Indices below this are the global numeric variables, read without a check.
  static constexpr int kGlobalVariables = 100;

  // A constant or variable that an operator takes at once as its right operand is one step
  // with it (ConstantOperator, VariableOperator): `a*2` is two steps, not three.
  struct Step {
    enum class Kind : std::uint8_t {
      Constant, Variable, Operator, ConstantOperator, VariableOperator
    };
    Kind kind = Kind::Constant;
    Operator op = Operator::Add;
    int index = 0;           // a variable's index
    std::uint64_t bits = 0;  // a constant's value
  };

  // Decodes the operand at word `at` of `words`: false (and the program empty) for one that
  // holds anything else (a nested argument header too), does not fit the record, or needs
  // more than kSteps steps.
  bool decode(std::span<const std::uint32_t> words, int at) {
    m_count = 0;
    m_depth = 0;
    const ExprOperand operand = read_operand(words, at);
    if (operand.form != ExprOperand::Form::Compiled) return false;
    ExprBodyReader reader(words, operand);
    int depth = 0;
    while (reader.more()) {
      const ExprItem item = reader.next();
      // A nested header only stands before a function's argument, so nothing with one decodes
      // (nor a long run of them, which the words' run reports as suspiciously long).
      Step step;
      if (item.kind == ExprItem::Kind::Number) {
        step = {Step::Kind::Constant, Operator::Add, 0, ExprValue::from_number(item.number).bits};
        ++depth;
      } else if (item.kind == ExprItem::Kind::NumberVariable) {
        step = {Step::Kind::Variable, Operator::Add, item.index, 0};
        ++depth;
      } else if (item.kind == ExprItem::Kind::NumberOperator && depth >= 2) {
        --depth;
        if (fuse(item.op, depth)) continue;
        step = {Step::Kind::Operator, item.op, 0, 0};
      } else {
        return fail();
      }
      if (m_count == kSteps) return fail();
      m_steps[static_cast<std::size_t>(m_count++)] = step;
      if (depth > m_depth) m_depth = depth;
    }
    if (depth != 1) return fail();
    m_end = operand.end;
    return true;
  }

  std::span<const Step> steps() const {
    return {m_steps.data(), static_cast<std::size_t>(m_count)};
  }
  // Whether running the steps can do nothing but give a value: a constant, or a global
  // variable (any other index may be reported as wrong or unset).
  bool is_pure() const {
    return m_count == 1 && (m_steps[0].kind == Step::Kind::Constant ||
                            (m_steps[0].kind == Step::Kind::Variable && m_steps[0].index >= 0 &&
                             m_steps[0].index < kGlobalVariables));
  }
  // The most values the steps hold at once.
  int depth() const { return m_depth; }
  // The word just past the operand.
  int end() const { return m_end; }

 private:
  // Makes the last step, a constant or variable pushed onto `depth` values, the right operand
  // of operator `op`; false when the last step is no push or nothing lies below it.
  bool fuse(Operator op, int depth) {
    if (m_count == 0 || depth < 1) return false;
    Step& last = m_steps[static_cast<std::size_t>(m_count) - 1];
    if (last.kind == Step::Kind::Constant)
      last.kind = Step::Kind::ConstantOperator;
    else if (last.kind == Step::Kind::Variable)
      last.kind = Step::Kind::VariableOperator;
    else
      return false;
    last.op = op;
    return true;
  }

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
