#include "expr/value_stack.h"

namespace kvel {

// Pushes a number; refused when the stack is full.
bool ValueStack::push_number(ExprValue value) {
  if (full()) return false;
  ++m_top;
  m_numbers[m_top] = value;
  m_is_string[m_top] = false;
  return true;
}

// Pushes a copy of `text`; refused when the stack is full. The slot's old string is replaced.
bool ValueStack::push_string(std::string_view text) {
  if (full()) return false;
  ++m_top;
  m_numbers[m_top] = ExprValue{};
  m_strings[m_top].assign(text);
  m_is_string[m_top] = true;
  return true;
}

// The number at `position` (0 for strings and positions outside the stack).
ExprValue ValueStack::number(int position) const {
  if (!valid(position) || m_is_string[position]) return ExprValue{};
  return m_numbers[position];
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

// Makes `position` hold the number `value`.
void ValueStack::set_number(int position, ExprValue value) {
  if (!valid(position)) return;
  m_numbers[position] = value;
  m_is_string[position] = false;
}

// Makes `position` hold a copy of `text`.
void ValueStack::set_string(int position, std::string_view text) {
  if (!valid(position)) return;
  m_numbers[position] = ExprValue{};
  m_strings[position].assign(text);
  m_is_string[position] = true;
}

// Removes `count` values, never going below position 0.
void ValueStack::pop(int count) {
  m_top = count >= m_top ? 0 : m_top - count;
}

// Sets the top, kept within 0..kCapacity.
void ValueStack::set_top(int top) {
  m_top = top < 0 ? 0 : top > kCapacity ? kCapacity : top;
}

}  // namespace kvel
