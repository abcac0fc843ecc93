// A clock that says when a loop polling a device between its steps should look again: at the
// first ask, then once every interval. Reading it costs no system call (the kernel's coarse
// monotonic clock is read in user space), so it can be asked on every step.
#pragma once

#include <cstdint>

namespace kvel::platform {

class PollClock {
 public:
  explicit PollClock(int interval_ms) : m_interval_ns(std::int64_t{interval_ms} * 1000000) {}

  // True when the interval has passed since the last true (and at the first ask).
  bool due();

 private:
  std::int64_t m_interval_ns;
  std::int64_t m_next_ns = 0;  // the earliest time of the next true
};

}  // namespace kvel::platform
