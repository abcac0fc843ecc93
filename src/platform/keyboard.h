// The BIOS-style keyboard: keys as (scan code, character) pairs with the shift state, a
// blocking read and a non-blocking test for a waiting key.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>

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
  // lines of a run). A real terminal or window is looked at only every kStepPollMilliseconds
  // by the clock, so a step costs no system call; in between it answers from the keys it
  // already holds. A scripted keyboard answers at once, as key_waiting does.
  virtual bool key_waiting_between_steps() { return key_waiting(); }
  // key_waiting_between_steps, and the waiting key (not taken) in `key` when it says true.
  virtual bool peek_between_steps(BiosKey& key) {
    if (!key_waiting_between_steps()) return false;
    key = peek_key();
    return true;
  }

  static constexpr int kStepPollMilliseconds = 5;

  // A keyboard whose keys come only from its own queue (a scripted one) counts the changes of
  // that queue. A loop that asked between its steps and found no key to act on need not ask
  // again until the count moves; a keyboard with keys from outside (a terminal, a window) has
  // no such count and is always asked.
  bool unchanged_since(std::uint64_t mark) const { return m_queue_only && mark == m_changes; }
  std::uint64_t change_mark() const { return m_changes; }

 protected:
  Keyboard() = default;
  explicit Keyboard(bool queue_only) : m_queue_only(queue_only) {}
  void mark_change() { ++m_changes; }

 private:
  bool m_queue_only = false;
  std::uint64_t m_changes = 0;
};

// A keyboard fed from a queue, for tests and batch runs.
class ScriptedKeyboard : public Keyboard {
 public:
  // What a read does when the queue is empty.
  enum class WhenEmpty { Throw, Enter };
  struct Exhausted {};  // thrown by a read from an empty queue under WhenEmpty::Throw

  explicit ScriptedKeyboard(WhenEmpty when_empty = WhenEmpty::Throw)
      : Keyboard(true), m_when_empty(when_empty) {}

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
  bool key_waiting_between_steps() override { return !m_keys.empty(); }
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
