#include "platform/poll_clock.h"

#include <time.h>

namespace kvel::platform {

bool PollClock::interval_passed() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const std::int64_t now_ns = std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  if (now_ns < m_next_ns) return false;
  m_next_ns = now_ns + m_interval_ns;
  return true;
}

}  // namespace kvel::platform
