// What the interpreter keeps of the stored records a loop runs again and again: the operands
// of an assignment, a FOR or an IF line decoded into number programs, so that a later pass
// skips reading the expression words. A small table indexed by line number. An entry holds
// for one stored record (its words) under one version of the program; it is decoded the
// second time its line runs, so a script that runs each line once decodes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "expr/number_program.h"

namespace kvel {

class RunCache {
 public:
  static constexpr int kEntries = 64;   // lines kept at once (a line takes entry line % 64)
  static constexpr int kOperands = 2;   // number operands kept per line

  struct Entry {
    enum class State : std::uint8_t {
      New,       // just taken for this line
      Seen,      // the line has run once
      Ready,     // decoded: `variable`, `operands` and `end` hold
      Unusable,  // its operands are not all number programs; the words are read each time
    };
    const std::uint32_t* words = nullptr;
    std::uint64_t version = 0;
    int line = 0;
    State state = State::New;
    int variable = 0;  // an assignment's variable
    std::array<NumberProgram, kOperands> operands;
    int end = 0;  // the read index at which the line's operands end
    // Where the skip an IF or ELSE line starts ends: the line that ends it, kNoJump when the
    // skip must run line by line, kNotLooked before the first look.
    static constexpr int kNotLooked = 0;
    static constexpr int kNoJump = -1;
    int skip_end = kNotLooked;
    // Runs of this entry's programs in progress: a program may call a subroutine whose lines
    // come here too, and an entry is not taken over while it runs.
    int running = 0;
  };

  RunCache() : m_entries(kEntries) {}

  // The entry of `line`, whose stored record is `words` under program version `version`; an
  // entry that held another record is taken over in state New.
  Entry& entry(int line, const std::uint32_t* words, std::uint64_t version) {
    Entry& e = m_entries[static_cast<std::size_t>(static_cast<unsigned>(line) % kEntries)];
    if (e.line != line || e.words != words || e.version != version) {
      if (e.running > 0) {
        // The line reads its words this time.
        m_busy = Entry{};
        m_busy.state = Entry::State::Unusable;
        return m_busy;
      }
      e.line = line;
      e.words = words;
      e.version = version;
      e.state = Entry::State::New;
      e.skip_end = Entry::kNotLooked;
    }
    return e;
  }

 private:
  std::vector<Entry> m_entries;
  Entry m_busy;  // handed out for a line whose entry is taken by a running one
};

// Marks an entry's program as running while it lives.
class RunningEntry {
 public:
  explicit RunningEntry(RunCache::Entry& entry) : m_entry(entry) { ++m_entry.running; }
  ~RunningEntry() { --m_entry.running; }
  RunningEntry(const RunningEntry&) = delete;
  RunningEntry& operator=(const RunningEntry&) = delete;

 private:
  RunCache::Entry& m_entry;
};

}  // namespace kvel
