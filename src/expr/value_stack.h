// The value stack of the evaluator, shared by all evaluations (nested ones work above their
// caller's items). Position 0 is never used; a push increments the top first. Each position
// holds a number or a string; a string slot owns its text.
#pragma once

#include <string>
#include <string_view>

#include "expr/expr_code.h"

namespace kvel {

class ValueStack {
 public:
  static constexpr int kCapacity = 84;  // positions 1..84

  int top() const { return m_top; }
  bool full() const { return m_top >= kCapacity; }
  bool valid(int position) const { return position >= 1 && position <= m_top; }

  // Pushes a value; false (nothing pushed) when the stack is full.
  bool push_number(ExprValue value) {
    if (full()) return false;
    ++m_top;
    m_numbers[m_top] = value;
    m_is_string[m_top] = false;
    return true;
  }
  bool push_string(std::string_view text);

  // The value at `position`; 0 for a position outside 1..top() or one that holds a string.
  ExprValue number(int position) const {
    if (!valid(position) || m_is_string[position]) return ExprValue{};
    return m_numbers[position];
  }
  // The string at `position`; empty for a position outside 1..top() or one holding a number.
  std::string_view string(int position) const;
  bool holds_string(int position) const;

  // Replace the value at `position` (ignored outside 1..top()).
  void set_number(int position, ExprValue value) {
    if (!valid(position)) return;
    m_numbers[position] = value;
    m_is_string[position] = false;
  }
  void set_string(int position, std::string_view text);

  // Removes `count` values (never below position 0).
  void pop(int count = 1) { m_top = count >= m_top ? 0 : m_top - count; }
  // Sets the top directly (kept within 0..kCapacity).
  void set_top(int top) { m_top = top < 0 ? 0 : top > kCapacity ? kCapacity : top; }

 private:
  ExprValue m_numbers[kCapacity + 1] = {};
  std::string m_strings[kCapacity + 1];
  bool m_is_string[kCapacity + 1] = {};
  int m_top = 0;
};

}  // namespace kvel
