#include "expr/variables.h"
#include "expr/expr_texts.h"

#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/messages.h"

namespace kvel {

// Releases the names, the global strings and every frame still held.
Variables::~Variables() {
  free_names(m_globals);
  free_names(m_locals);
  Memory& memory = m_memory;
  for (char*& text : m_global_strings) {
    memory.mem_free(text, "variable string");
    text = nullptr;
  }
  while (m_depth > 0) pop_local_frame();
  release_spare_frames();
}

// 2 (String) for a name ending in `$`, else 1 (Number).
int Variables::type_of_name(std::string_view name) {
  return name.ends_with('$') ? kTypeString : kTypeNumber;
}

// Frees the heap copies of a name list and empties it.
void Variables::free_names(std::vector<Name>& names) {
  for (Name& name : names) m_memory.mem_free(name.text, "variable name");
  names.clear();
}

// find_variable: locals first (200 + i), then globals; -1 when absent.
VariableRef Variables::find_variable(std::string_view name) const {
  for (std::size_t i = 0; i < m_locals.size(); ++i)
    if (name == m_locals[i].text) return {kLocalBase + static_cast<int>(i), m_locals[i].type};
  for (std::size_t i = 0; i < m_globals.size(); ++i)
    if (name == m_globals[i].text) return {static_cast<int>(i), m_globals[i].type};
  return {-1, type_of_name(name)};
}

// create_variable: a new local while local naming is on, else a new global. Beyond 90 names
// the creation is reported but goes on; a full table refuses the name.
VariableRef Variables::create_variable(std::string_view name) {
  int type = type_of_name(name);
  bool local = m_local_naming;
  std::vector<Name>& names = local ? m_locals : m_globals;
  int capacity = local ? kLocalSlots : kGlobalSlots;
  if (static_cast<int>(names.size()) > kWarningCount)
    m_messages.emit_message(local ? expr_texts::kTooManyLocals
                                          : expr_texts::kTooManyGlobals);
  if (static_cast<int>(names.size()) >= capacity) {
    std::string shown(name);
    m_messages.emit_message(expr_texts::kTableFull, shown.c_str());
    return {-1, type};
  }
  names.push_back({m_memory.mem_strdup(name), type});
  int index = static_cast<int>(names.size()) - 1;
  return {local ? kLocalBase + index : index, type};
}

// find_or_create_variable: the existing variable, or a new one.
VariableRef Variables::find_or_create_variable(std::string_view name) {
  VariableRef found = find_variable(name);
  return found.found() ? found : create_variable(name);
}

// Local naming on, local names emptied.
void Variables::begin_local_names() {
  m_local_naming = true;
  free_names(m_locals);
}

// Local naming off; the local names stay.
void Variables::end_local_names() { m_local_naming = false; }

// Local names emptied.
void Variables::clear_local_names() { free_names(m_locals); }

// find_dataset_locals: local names D<n> with 0 < n < 100 (by the value of the text after D).
std::vector<DatasetLocal> Variables::find_dataset_locals() const {
  std::vector<DatasetLocal> found;
  for (std::size_t i = 0; i < m_locals.size(); ++i) {
    const char* text = m_locals[i].text;
    if (text[0] != 'D') continue;
    int n = std::atoi(text + 1);
    if (n > 0 && n < 100) found.push_back({kLocalBase + static_cast<int>(i), n});
  }
  return found;
}

// push_local_frame: the next level's frame becomes current, zero-filled: the one an earlier
// call at this depth left cleared, or a new one.
bool Variables::push_new_frame() {
  if (m_depth >= kSavedFrames) {
    m_messages.emit_message(expr_texts::kTooManyFrames, m_depth);
    return false;
  }
  Frame& next = m_frames[m_depth + 1];
  if (!next.numbers) {
    next.numbers = static_cast<ExprValue*>(
        m_memory.mem_zalloc(kLocalSlots, static_cast<std::int32_t>(sizeof(ExprValue))));
    next.strings = static_cast<char**>(
        m_memory.mem_zalloc(kLocalSlots, static_cast<std::int32_t>(sizeof(char*))));
    next.used = 0;
  }
  ++m_depth;
  m_frame = &next;
  return true;
}

// pop_local_frame: releases the current frame's strings, keeps the cleared frame for the next
// call at this depth and makes the caller's frame current.
void Variables::pop_frame_with_strings() {
  if (m_depth == 0) {
    m_messages.emit_message(expr_texts::kNoLocalSaved);
    return;
  }
  clear_frame(*m_frame);
  m_frame = &m_frames[--m_depth];
}

// Frees the kept frames above the current depth.
void Variables::release_spare_frames() {
  for (int depth = m_depth + 1; depth <= kSavedFrames; ++depth) free_frame(m_frames[depth]);
}

// Frees the strings of the slots in use and zeroes them, so the frame reads as a fresh one.
void Variables::clear_frame(Frame& frame) {
  if (!frame.numbers) return;
  Memory& memory = m_memory;
  for (int i = 0; i < frame.used; ++i) {
    if (frame.strings[i]) {
      memory.mem_free(frame.strings[i], "local string");
      frame.strings[i] = nullptr;
    }
    frame.numbers[i] = ExprValue{};
  }
  frame.used = 0;
  frame.strings_set = false;
}

// Frees a frame whole.
void Variables::free_frame(Frame& frame) {
  if (!frame.numbers) return;
  clear_frame(frame);
  m_memory.mem_free(frame.strings, "local strings");
  m_memory.mem_free(frame.numbers, "local numbers");
  frame = {};
}

// The index a run-time access uses: indices that name no slot are reported and replaced by 1,
// local indices without a frame by 0.
int Variables::checked_index(int index) {
  bool global = index >= 0 && index < kGlobalSlots;
  bool local = index >= kLocalBase && index < kLocalBase + kLocalSlots;
  if (!global && !local) {
    m_messages.emit_message(expr_texts::kBadIndex, index);
    return 1;
  }
  if (local && !frame_active()) {
    m_messages.emit_message(expr_texts::kNoLocals);
    return 0;
  }
  return index;
}

// The string slot of a checked index.
char*& Variables::string_slot(int index) {
  if (index >= kLocalBase) return m_frame->strings[index - kLocalBase];
  return m_global_strings[index];
}

// set_number: stores the 8 bytes as they are.
void Variables::set_number_checked(int index, ExprValue value) {
  index = checked_index(index);
  mark_used(index);
  if (index >= kLocalBase)
    m_frame->numbers[index - kLocalBase] = value;
  else
    m_global_numbers[index] = value;
}

// get_number: the 8 bytes of the slot (0 when never set).
ExprValue Variables::get_number_checked(int index) {
  index = checked_index(index);
  return index >= kLocalBase ? m_frame->numbers[index - kLocalBase] : m_global_numbers[index];
}

// set_string: the slot's old string is freed and a heap copy of `text` stored.
void Variables::set_string(int index, std::string_view text) {
  index = checked_index(index);
  mark_used(index);
  char*& slot = string_slot(index);
  if (index >= kLocalBase) m_frame->strings_set = true;
  char* copy = m_memory.mem_strdup(text);
  m_memory.mem_free(slot, "variable string");
  slot = copy;
}

// get_string: copies the slot's string into `out`; an unset slot is reported.
void Variables::get_string(int index, std::string& out) {
  int checked = checked_index(index);
  const char* text = string_slot(checked);
  if (text) {
    out = text;
  } else if (checked >= kLocalBase) {
    m_messages.emit_message(expr_texts::kNotDefined);
  } else {
    out.clear();
    m_messages.emit_message(expr_texts::kStringNotDefined, checked);
  }
}

}  // namespace kvel
