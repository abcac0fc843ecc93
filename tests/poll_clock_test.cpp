// The step poll's clock: the first ask looks, then the clock is read on every kAsksPerRead-th
// ask only, and says yes only once its interval has passed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/poll_clock.h"

namespace kvel::platform {
namespace {

TEST(PollClockTest, ReadsTheClockOnEveryFewAsks) {
  constexpr int kAsks = 3 * PollClock::kAsksPerRead;
  PollClock every_read(0);  // an interval that has always passed
  PollClock never_again(1000000000);
  std::vector<int> looked;
  int long_interval_looks = 0;
  for (int ask = 0; ask < kAsks; ++ask) {
    if (every_read.due()) looked.push_back(ask);
    if (never_again.due()) ++long_interval_looks;
  }
  const int n = PollClock::kAsksPerRead;
  EXPECT_EQ(looked, (std::vector<int>{0, n, 2 * n}));
  EXPECT_EQ(long_interval_looks, 1);
}

}  // namespace
}  // namespace kvel::platform
