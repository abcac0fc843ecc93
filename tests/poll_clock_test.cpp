// The step poll's clock: the first ask looks, then it says yes only once its interval has
// passed, and quick asks are answered without reading the clock.
#include <gtest/gtest.h>

#include "platform/poll_clock.h"

namespace kvel::platform {
namespace {

TEST(PollClockTest, LooksFirstThenOncePerInterval) {
  PollClock every_ask(0);  // an interval that has always passed
  PollClock never_again(1000000000);
  int looks = 0;
  int long_interval_looks = 0;
  for (int ask = 0; ask < 1000; ++ask) {
    if (every_ask.due()) ++looks;
    if (never_again.due()) ++long_interval_looks;
  }
  EXPECT_EQ(looks, 1000);
  EXPECT_EQ(long_interval_looks, 1);
  // A thousand asks take microseconds: the readings were spaced out, within the bound.
  EXPECT_GT(never_again.asks_per_read(), 1);
  EXPECT_LE(never_again.asks_per_read(), PollClock::kMostAsksPerRead);
}

}  // namespace
}  // namespace kvel::platform
