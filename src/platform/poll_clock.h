// A clock that says when a loop polling a device between its steps should look again: at the
// first ask, then once every interval. Reading it costs no system call (the kernel's coarse
// monotonic clock is read in user space), and it is read only on every kAsksPerRead-th ask,
// so it can be asked on every step of a tight loop.
#pragma once

#include <cstdint>

namespace kvel::platform {

class PollClock {
 public:
  // The asks of one clock reading: the asks in between answer false without the clock, so a
  // look comes at most this many steps after its interval has passed.
  static constexpr int kAsksPerRead = 8;

  explicit PollClock(int interval_ms) : m_interval_ns(std::int64_t{interval_ms} * 1000000) {}

  // True when the interval has passed since the last true (and at the first ask).
  bool due() {
    if (--m_asks_left > 0) return false;
    m_asks_left = kAsksPerRead;
    return interval_passed();
  }

 private:
  bool interval_passed();

  std::int64_t m_interval_ns;
  std::int64_t m_next_ns = 0;  // the earliest time of the next true
  int m_asks_left = 1;         // asks until the clock is read again
};

}  // namespace kvel::platform
