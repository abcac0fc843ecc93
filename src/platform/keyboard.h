// The BIOS-style keyboard: keys as (scan code, character) pairs with the shift state, a
// blocking read and a non-blocking test for a waiting key.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>

#include "platform/poll_clock.h"

namespace kvel::platform {

// Shift-state bits as the BIOS reports them.
enum ShiftState : std::uint8_t {
  kShiftRight = 0x01, kShiftLeft = 0x02, kControl = 0x04, kAlt = 0x08
};

struct BiosKey {
  std::uint8_t scan = 0;
  std::uint8_t ch = 0;
  std::uint8_t shift = 0;  // the shift state when the key was pressed
  bool operator==(const BiosKey&) const = default;
};

// Scan codes of the keys the system tells apart by scan code.
namespace scan {
inline constexpr std::uint8_t kEsc = 1, kBackspace = 14, kTab = 15, kEnter = 28, kX = 45,
                              kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64,
                              kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68, kHome = 71, kUp = 72,
                              kPgUp = 73, kKeypadMinus = 74, kLeft = 75, kRight = 77, kEnd = 79,
                              kDown = 80, kPgDn = 81, kInsert = 82, kDel = 83;
}  // namespace scan

// The key a PC keyboard gives for an ASCII character typed on it (US layout).
BiosKey key_for_char(std::uint8_t ch);
// The key for a scan code without a character (arrows, function keys, ...).
constexpr BiosKey special_key(std::uint8_t scan_code) { return BiosKey{scan_code, 0, 0}; }
constexpr BiosKey alt_key(std::uint8_t scan_code) { return BiosKey{scan_code, 0, kAlt}; }

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for a key and takes it.
  virtual BiosKey read_key() = 0;
  // True when a key is waiting; never blocks.
  virtual bool key_waiting() = 0;
  // The waiting key without taking it; only valid after `key_waiting` returned true.
  virtual BiosKey peek_key() = 0;
  // The shift state of the last key read.
  virtual std::uint8_t shift_state() = 0;
  // The test of a loop that looks for a key between its steps (the abort test between the
  // lines of a run): whether a key is waiting, and that key (not taken) in `key`. How often a
  // loop asks at all is below.
  virtual bool peek_between_steps(BiosKey& key) {
    if (!key_waiting()) return false;
    key = peek_key();
    return true;
  }

  // How a loop that asks between its steps may spare itself the asking, so that a step costs
  // no system call and next to no time. A scripted keyboard counts the changes of its queue:
  // after an answer with no key to act on it need not be asked again until the count moves.
  // A terminal or a window is asked once every kStepPollMilliseconds by the clock. Any other
  // keyboard is asked on every step.
  enum class StepAsks : std::uint8_t { Every, WhenQueueChanged, ByClock };
  static constexpr int kStepPollMilliseconds = 5;

  // True when the loop need not ask now; `mark` is change_mark() of its last quiet answer.
  bool quiet_since(std::uint64_t mark) {
    switch (m_step_asks) {
      case StepAsks::WhenQueueChanged: return mark == m_changes;
      case StepAsks::ByClock: return !m_step_clock.due();
      case StepAsks::Every: break;
    }
    return false;
  }
  std::uint64_t change_mark() const { return m_changes; }

 protected:
  Keyboard() = default;
  explicit Keyboard(StepAsks step_asks) : m_step_asks(step_asks) {}
  // The keys held have changed (one added or taken).
  void mark_change() { ++m_changes; }

 private:
  StepAsks m_step_asks = StepAsks::Every;
  PollClock m_step_clock{kStepPollMilliseconds};
  std::uint64_t m_changes = 0;
};

// A keyboard fed from a queue, for tests and batch runs.
class ScriptedKeyboard : public Keyboard {
 public:
  // What a read does when the queue is empty.
  enum class WhenEmpty { Throw, Enter };
  struct Exhausted {};  // thrown by a read from an empty queue under WhenEmpty::Throw

  explicit ScriptedKeyboard(WhenEmpty when_empty = WhenEmpty::Throw)
      : Keyboard(StepAsks::WhenQueueChanged), m_when_empty(when_empty) {}

  void push(BiosKey key) {
    m_keys.push_back(key);
    mark_change();
  }
  void push(std::initializer_list<BiosKey> keys) {
    for (BiosKey k : keys) push(k);
  }
  // Every byte of `text` as the key that types it.
  void type(std::string_view text);
  std::size_t pending() const { return m_keys.size(); }
  void set_when_empty(WhenEmpty when_empty) { m_when_empty = when_empty; }

  BiosKey read_key() override;
  bool key_waiting() override { return !m_keys.empty(); }
  bool peek_between_steps(BiosKey& key) override {
    if (m_keys.empty()) return false;
    key = m_keys.front();
    return true;
  }
  BiosKey peek_key() override { return m_keys.empty() ? BiosKey{} : m_keys.front(); }
  std::uint8_t shift_state() override { return m_shift; }

 private:
  std::deque<BiosKey> m_keys;
  WhenEmpty m_when_empty;
  std::uint8_t m_shift = 0;
};

}  // namespace kvel::platform
