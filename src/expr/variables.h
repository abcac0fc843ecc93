// The variable store: maps variable names to small indices while lines are compiled, and
// holds the values behind the indices while the p-code runs. Indices 0-99 are globals,
// 200-299 locals (subroutine parameters, the graph `let`), which live in a frame pushed per
// call. A name ending in `$` is a String, any other a Number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/expr_code.h"

namespace kvel {

class Memory;
class Messages;

// A variable as the compiler sees it; index -1 when there is none.
struct VariableRef {
  int index = -1;
  int type = kTypeNumber;
  bool found() const { return index >= 0; }
};

// A local variable named D1..D99, as the graph `let` needs them.
struct DatasetLocal {
  int index;    // variable index (200 + i)
  int dataset;  // the number after the D
};

class Variables {
 public:
  static constexpr int kGlobalSlots = 100;
  static constexpr int kLocalSlots = 100;
  static constexpr int kWarningCount = 90;   // creating beyond this many names is reported
  static constexpr int kLocalBase = 200;     // index of the first local
  static constexpr int kSavedFrames = 99;    // depth of the stack of saved frames
  static constexpr int kHighestIndex = 400;  // run-time indices above this are "wrong"

  Variables(Memory& memory, Messages& messages) : m_memory(memory), m_messages(messages) {}
  Variables(const Variables&) = delete;
  Variables& operator=(const Variables&) = delete;
  ~Variables();

  // Compile time.
  // Locals first, in order of creation (200 + i), then globals; index -1 when absent.
  VariableRef find_variable(std::string_view name) const;
  // A new local (while local naming is on) or global of that name. Creating beyond 90 names
  // is reported; a full table refuses the name (index -1) with a message.
  VariableRef create_variable(std::string_view name);
  VariableRef find_or_create_variable(std::string_view name);
  // Local naming on, local names emptied (a `sub` line before its parameters, a graph `let`).
  void begin_local_names();
  // Local naming off; the local names stay visible to find_variable.
  void end_local_names();
  // Local names emptied (`end sub`, end of a `let`).
  void clear_local_names();
  // Local names D1..D99 in creation order.
  std::vector<DatasetLocal> find_dataset_locals() const;

  // Run time.
  // A fresh zero-filled frame, the current one saved; false (with a message) when the stack
  // of saved frames is full, in which case nothing changes. A frame given back earlier in the
  // run is reused.
  bool push_local_frame() {
    if (m_depth < kSavedFrames && m_frames[m_depth + 1].numbers) {
      m_frame = &m_frames[++m_depth];
      return true;
    }
    return push_new_frame();
  }
  // Releases the current frame's strings, keeps the cleared frame for the next call and
  // restores the saved one; reported when none is saved.
  void pop_local_frame() {
    if (m_depth > 0 && !m_frame->strings_set) {
      // A frame of numbers only is cleared in place.
      for (int i = 0; i < m_frame->used; ++i) m_frame->numbers[i] = ExprValue{};
      m_frame->used = 0;
      m_frame = &m_frames[--m_depth];
      return;
    }
    pop_frame_with_strings();
  }
  // Frees the frames kept for reuse (at the end of a run, so that the memory in use after it
  // is what it was before).
  void release_spare_frames();
  bool frame_active() const { return m_frame->numbers != nullptr; }
  int frame_depth() const { return m_depth; }

  // A global, or a local of the current frame, is reached inline; any other index goes
  // through the checks and their reports.
  void set_number(int index, ExprValue value) {
    if (index >= 0 && index < kGlobalSlots) {
      m_global_numbers[index] = value;
    } else if (is_local(index) && m_frame->numbers) {
      mark_used(index);
      m_frame->numbers[index - kLocalBase] = value;
    } else {
      set_number_checked(index, value);
    }
  }
  ExprValue get_number(int index) {
    if (index >= 0 && index < kGlobalSlots) return m_global_numbers[index];
    if (is_local(index) && m_frame->numbers) return m_frame->numbers[index - kLocalBase];
    return get_number_checked(index);
  }
  static constexpr bool is_local(int index) {
    return static_cast<unsigned>(index - kLocalBase) < static_cast<unsigned>(kLocalSlots);
  }
  // The global numbers, for the number programs that read them in place (kGlobalSlots).
  const ExprValue* global_numbers() const { return m_global_numbers; }
  void set_string(int index, std::string_view text);
  // Copies the string into `out`. An unset global gives "" with a report; an unset local is
  // reported and leaves `out` as it was.
  void get_string(int index, std::string& out);

  int global_count() const { return static_cast<int>(m_globals.size()); }
  int local_count() const { return static_cast<int>(m_locals.size()); }
  bool local_naming() const { return m_local_naming; }

 private:
  struct Name {
    char* text;  // heap copy, upper case as given
    int type;
  };
  static int type_of_name(std::string_view name);
  void free_names(std::vector<Name>& names);
  // A frame's slots: numbers and strings, and how many of them from the first may hold
  // something (every slot at or above `used` is zero).
  struct Frame {
    ExprValue* numbers = nullptr;  // kLocalSlots entries, or none
    char** strings = nullptr;
    int used = 0;
    bool strings_set = false;  // a string slot may hold a string
  };
  // push_local_frame for a depth without a kept frame, or past the last.
  bool push_new_frame();
  // pop_local_frame for a frame that may hold strings, or none to pop.
  void pop_frame_with_strings();
  int checked_index(int index);
  // set_number and get_number for the indices other than a global's.
  void set_number_checked(int index, ExprValue value);
  ExprValue get_number_checked(int index);
  char*& string_slot(int index);
  void mark_used(int index) {
    if (index >= kLocalBase && index - kLocalBase >= m_frame->used)
      m_frame->used = index - kLocalBase + 1;
  }
  void clear_frame(Frame& frame);
  void free_frame(Frame& frame);

  Memory& m_memory;
  Messages& m_messages;
  std::vector<Name> m_globals;  // at most kGlobalSlots
  std::vector<Name> m_locals;   // at most kLocalSlots
  bool m_local_naming = false;

  ExprValue m_global_numbers[kGlobalSlots] = {};
  char* m_global_strings[kGlobalSlots] = {};
  // The frame of each depth of calls: 0 is none (no locals at the top level); the frames
  // above the current depth are kept cleared for the next call at their depth.
  Frame m_frames[kSavedFrames + 1] = {};
  Frame* m_frame = &m_frames[0];  // the current frame
  int m_depth = 0;                // calls in progress
};

}  // namespace kvel
