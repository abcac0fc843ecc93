/*
 * Retunes the spacing of clock readings from the last gap, then tests the deadline.
 */
#include "platform/poll_clock.h"

#include <time.h>

namespace kvel::platform {

bool PollClock::read() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const std::int64_t now_ns = std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  if (m_read_ns != 0) {
    const std::int64_t since = now_ns - m_read_ns;
    // At a 160 ms interval, gaps under 10 ms double the spacing and gaps over 20 ms halve it.
    if (since < m_interval_ns / (2 * kReadsPerInterval)) {
      if (m_asks_per_read < kMostAsksPerRead) m_asks_per_read *= 2;
    } else if (since > m_interval_ns / kReadsPerInterval && m_asks_per_read > 1) {
      m_asks_per_read /= 2;
    }
  }
  m_read_ns = now_ns;
  m_asks_left = m_asks_per_read;
  if (now_ns < m_next_ns) return false;
  // Counted from now, so missed intervals are not made up.
  m_next_ns = now_ns + m_interval_ns;
  return true;
}

}  // namespace kvel::platform
