#include "expr/value_stack.h"

namespace kvel {

// Pushes a copy of `text`; refused when the stack is full. The slot's old string is replaced.
bool ValueStack::push_string(std::string_view text) {
  if (full()) return false;
  ++m_top;
  m_numbers[m_top] = ExprValue{};
  m_strings[m_top].assign(text);
  m_is_string[m_top] = true;
  return true;
}

// The string at `position` (empty for numbers and positions outside the stack).
std::string_view ValueStack::string(int position) const {
  if (!valid(position) || !m_is_string[position]) return {};
  return m_strings[position];
}

// Whether `position` holds a string.
bool ValueStack::holds_string(int position) const {
  return valid(position) && m_is_string[position];
}

// Makes `position` hold a copy of `text`.
void ValueStack::set_string(int position, std::string_view text) {
  if (!valid(position)) return;
  m_numbers[position] = ExprValue{};
  m_strings[position].assign(text);
  m_is_string[position] = true;
}

}  // namespace kvel
