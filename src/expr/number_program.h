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
#include "expr/expression_ports.h"

namespace kvel {

class NumberProgram {
 public:
  static constexpr int kSteps = 15;  // longer expressions are not decoded
  // Indices below this are the global numeric variables, read without a check.
  static constexpr int kGlobalVariables = 100;

  // Register form: a step works on the values below it in place. A constant, or a variable
  // that an operator takes at once as its right operand is one step with it (`a*2` is two
  // steps, not three), and the commonest operators have steps of their own, so a step is one
  // dispatch. A global variable is resolved when decoded to its slot, read in place; any
  // other index is read through the variables' checks each time.
  struct Step {
    enum class Kind : std::uint8_t {
      Constant, Global, Variable,                       // push a value
      Operator, Add, Subtract, Multiply,                // the top two values
      ConstantOperator, ConstantAdd, ConstantSubtract, ConstantMultiply,  // top op constant
      GlobalOperator, GlobalAdd, GlobalSubtract, GlobalMultiply,          // top op global
      VariableOperator,                                                   // top op variable
      Product,          // push global * factor
      GlobalConstant,    // push global op constant
      VariableConstant,  // push variable op constant
      AddProduct,       // top + global * factor
      SubtractProduct,  // top - global * factor
      Call,  // subroutine `index` with `arguments` values below it, through the value stack
    };
    Kind kind = Kind::Constant;
    Operator op = Operator::Add;
    int index = 0;      // a variable's index, a subroutine's number
    int arguments = 0;  // the values a Call takes (it gives one)
    double factor = 0;  // the constant of a product, or of a push with a constant
    union {
      double constant = 0;
      const ExprValue* global;  // the slot of a global variable
    };
  };

  // Decodes the operand at word `at` of `words`: false (and the program empty) for one that
  // holds anything else (a nested argument header too), does not fit the record, or needs
  // more than kSteps steps. With `globals` (the kGlobalVariables global numbers), the global
  // variables are read in place. With `functions`, a call of a defined subroutine whose
  // arguments are all on the program's values is a step too (their nested headers are passed
  // over, as the words' run does).
  bool decode(std::span<const std::uint32_t> words, int at, const ExprValue* globals = nullptr,
              const UserFunctions* functions = nullptr) {
    m_count = 0;
    m_depth = 0;
    m_calls = false;
    int headers = 0;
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
        step.kind = Step::Kind::Constant;
        step.constant = ExprValue::from_number(item.number).number();
        ++depth;
      } else if (item.kind == ExprItem::Kind::NumberVariable) {
        step.index = item.index;
        if (globals && item.index >= 0 && item.index < kGlobalVariables) {
          step.kind = Step::Kind::Global;
          step.global = globals + item.index;
        } else {
          step.kind = Step::Kind::Variable;
        }
        ++depth;
      } else if (item.kind == ExprItem::Kind::NumberOperator && depth >= 2) {
        --depth;
        if (fuse(item.op, depth)) continue;
        // `v + w*c` and `v - w*c`: the product below the top is taken at once.
        if (m_count > 0 && m_steps[static_cast<std::size_t>(m_count) - 1].kind == Step::Kind::Product &&
            (item.op == Operator::Add || item.op == Operator::Subtract)) {
          m_steps[static_cast<std::size_t>(m_count) - 1].kind =
              item.op == Operator::Add ? Step::Kind::AddProduct : Step::Kind::SubtractProduct;
          continue;
        }
        step.kind = with_operator(Step::Kind::Operator, item.op);
        step.op = item.op;
      } else if (item.kind == ExprItem::Kind::Nested && functions && ++headers <= kSteps) {
        continue;
      } else if (item.kind == ExprItem::Kind::Subroutine && functions &&
                 functions->call_arguments(item.index) >= 0 &&
                 functions->call_arguments(item.index) <= depth) {
        step.kind = Step::Kind::Call;
        step.index = item.index;
        step.arguments = functions->call_arguments(item.index);
        depth = depth - step.arguments + 1;
        m_calls = true;
      } else {
        return fail();
      }
      if (m_count == kSteps) return fail();
      m_steps[static_cast<std::size_t>(m_count++)] = step;
      if (depth > m_depth) m_depth = depth;
    }
    if (depth != 1 || (headers > 0 && !m_calls)) return fail();
    m_end = operand.end;
    return true;
  }

  std::span<const Step> steps() const {
    return {m_steps.data(), static_cast<std::size_t>(m_count)};
  }
  // Whether running the steps can do nothing but give a value: a constant, or a global
  // variable (any other index may be reported as wrong or unset).
  bool is_pure() const {
    if (m_count != 1) return false;
    const Step& only = m_steps[0];
    return only.kind == Step::Kind::Constant || only.kind == Step::Kind::Global ||
           (only.kind == Step::Kind::Variable && only.index >= 0 &&
            only.index < kGlobalVariables);
  }
  // Whether a step calls a subroutine (whose body may run this very program again).
  bool calls() const { return m_calls; }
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
    if (last.kind == Step::Kind::Constant && op == Operator::Multiply && m_count >= 2 &&
        m_steps[static_cast<std::size_t>(m_count) - 2].kind == Step::Kind::Global) {
      // A global times a constant is one push.
      Step& global = m_steps[static_cast<std::size_t>(m_count) - 2];
      global.kind = Step::Kind::Product;
      global.factor = last.constant;
      global.op = op;
      --m_count;
      return true;
    }
    if (last.kind == Step::Kind::Constant && m_count >= 2 &&
        (m_steps[static_cast<std::size_t>(m_count) - 2].kind == Step::Kind::Global ||
         m_steps[static_cast<std::size_t>(m_count) - 2].kind == Step::Kind::Variable)) {
      // A variable and a constant are one push: `n-1`, `n<2`.
      Step& variable = m_steps[static_cast<std::size_t>(m_count) - 2];
      variable.kind = variable.kind == Step::Kind::Global ? Step::Kind::GlobalConstant
                                                           : Step::Kind::VariableConstant;
      variable.factor = last.constant;
      variable.op = op;
      --m_count;
      return true;
    }
    if (last.kind == Step::Kind::Constant)
      last.kind = with_operator(Step::Kind::ConstantOperator, op);
    else if (last.kind == Step::Kind::Global)
      last.kind = with_operator(Step::Kind::GlobalOperator, op);
    else if (last.kind == Step::Kind::Variable)
      last.kind = Step::Kind::VariableOperator;
    else
      return false;
    last.op = op;
    return true;
  }
  // The step of `op` in the family that starts at `general` (Operator, ConstantOperator or
  // GlobalOperator, each followed by its Add, Subtract and Multiply).
  static constexpr Step::Kind with_operator(Step::Kind general, Operator op) {
    int offset = 0;
    if (op == Operator::Add) offset = 1;
    else if (op == Operator::Subtract) offset = 2;
    else if (op == Operator::Multiply) offset = 3;
    return static_cast<Step::Kind>(static_cast<int>(general) + offset);
  }

  bool fail() {
    m_count = 0;
    m_depth = 0;
    m_calls = false;
    return false;
  }

  std::array<Step, kSteps> m_steps{};
  int m_count = 0;
  int m_depth = 0;
  int m_end = 0;
  bool m_calls = false;
};

}  // namespace kvel
