// A clock that says when a loop polling a device between its steps should look again: at the
// first ask, then once every interval. Reading it costs no system call (the kernel's coarse
// monotonic clock is read in user space), and it is read only on every few asks: the number of
// asks between two readings doubles while readings come much sooner than the interval needs
// and halves when they come late, so a loop of quick steps reads it a few times an interval
// and a loop of slow steps reads it on every ask.
#pragma once

#include <cstdint>

namespace kvel::platform {

class PollClock {
 public:
  // The most asks between two readings: after a run of quick steps, a step that takes long
  // delays a look by at most this many steps (the spacing then shrinks at once).
  static constexpr int kMostAsksPerRead = 64;
  // Readings aimed at per interval.
  static constexpr int kReadsPerInterval = 8;

  explicit PollClock(int interval_ms) : m_interval_ns(std::int64_t{interval_ms} * 1000000) {}

  // True when the interval has passed since the last true (and at the first ask).
  bool due() {
    if (--m_asks_left > 0) return false;
    return read();
  }

  // The asks between two readings now.
  int asks_per_read() const { return m_asks_per_read; }

 private:
  bool read();

  std::int64_t m_interval_ns;
  std::int64_t m_next_ns = 0;  // the earliest time of the next true
  std::int64_t m_read_ns = 0;  // the time of the last reading (0: none yet)
  int m_asks_per_read = 1;
  int m_asks_left = 1;  // asks until the clock is read again
};

}  // namespace kvel::platform
