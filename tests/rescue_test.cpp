// The last moments of a program in trouble: the fatal abort saves the script to "abort.vel"
// when memory is gone, an uncaught std::bad_alloc ends in it, a repeated termination signal
// does not skip it; a load that could not hold the whole file is never saved over it; the
// memory count does not overflow.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "device/recording_device.h"
#include "platform/rescue_file.h"
#include "main/language_ports.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

void throw_bad_alloc() { throw std::bad_alloc(); }
// An exception leaving a noexcept function reaches std::terminate, as one that nobody catches.
void call_without_catching(void (*f)()) noexcept { f(); }

void script_of_two_lines(TestSystem& sys) {
  sys.context.buffer.insert_line(1, "box 1 1");
  sys.context.buffer.insert_line(2, "amove 2 2");
}

TEST(RescueDeathTest, ExhaustedHeapStillSavesTheScript) {
  TestSystem sys;
  script_of_two_lines(sys);
  sys.context.memory.allocate_reserve();
  EXPECT_EXIT(
      {
        sys.context.abort.install_signal_handlers();
        sys.system.failing_allocations = 1 << 30;  // nothing more from the heap
        sys.context.memory.mem_alloc(100);
      },
      ::testing::ExitedWithCode(1),
      "Memory allocation failure \\(size 100\\).*Vel is aborting, Attempting to save file in "
      "abort.vel\n.*File is now saved \\(hopefully\\).*VEL is short of memory");
  EXPECT_EQ(sys.scratch.read("abort.vel"), "box 1 1\namove 2 2\n");
}

TEST(RescueDeathTest, UncaughtBadAllocEndsInTheFatalAbort) {
  TestSystem sys;
  script_of_two_lines(sys);
  EXPECT_EXIT(
      {
        sys.context.abort.install_signal_handlers();
        call_without_catching(throw_bad_alloc);
      },
      ::testing::ExitedWithCode(1),
      "Memory allocation failure \\(operator new\\).*Vel is aborting.*VEL is short of memory");
  EXPECT_EQ(sys.scratch.read("abort.vel"), "box 1 1\namove 2 2\n");
}

// A second SIGTERM while the first one's rescue puts the terminal back, as a user pressing
// the key of a window manager twice would send, does not cut the rescue short.
TEST(RescueDeathTest, RepeatedTerminationSignalDoesNotSkipTheRescue) {
  TestSystem sys;
  script_of_two_lines(sys);
  struct Terminal final : TerminalHandover {
    void release() override {}
    void reclaim() override {}
    void restore_at_once() override {
      std::raise(SIGTERM);
      platform::write_all(2, "[terminal restored]");
    }
  } terminal;
  sys.context.connect_terminal(&terminal);
  EXPECT_EXIT(
      {
        sys.context.abort.install_signal_handlers();
        std::raise(SIGTERM);
      },
      ::testing::ExitedWithCode(1),
      "\\[terminal restored\\].*Exit handler called 15 .*Vel is aborting, Attempting to "
      "save file in abort.vel\nFile is now saved \\(hopefully\\)");
  EXPECT_EQ(sys.scratch.read("abort.vel"), "box 1 1\namove 2 2\n");
}

// Memory that runs out while a file is loaded rescues the lines read whole and nothing after
// them: whichever request fails (the line table, a text block, a long line's own block), the
// rescue is the file's first lines, never an empty line where the failed one was to go.
TEST(RescueDeathTest, AFailedLoadRescuesOnlyWholeLines) {
  const std::string first = "box 1 1\namove 2 2\n";
  const std::string file = first + std::string(TextBuffer::kLongLoadedLine + 10, 'x') + "\n";
  const auto ended = [](int status) {
    return ::testing::ExitedWithCode(0)(status) || ::testing::ExitedWithCode(1)(status);
  };
  for (long nth = 1; nth <= 8; ++nth) {
    SCOPED_TRACE("request " + std::to_string(nth) + " of the load fails");
    TestSystem sys;
    sys.scratch.write("long.vel", file);
    sys.context.memory.allocate_reserve();
    EXPECT_EXIT(
        {
          sys.context.abort.install_signal_handlers();
          sys.system.fail_from_allocation = sys.system.allocations + nth;
          sys.context.buffer.load_script("long.vel");
          std::exit(0);
        },
        ended, "");
    if (!sys.scratch.exists("abort.vel")) continue;
    const std::string rescued = sys.scratch.read("abort.vel");
    EXPECT_TRUE(rescued.empty() || rescued == "box 1 1\n" || rescued == first || rescued == file)
        << rescued.substr(0, 40);
  }
}

TEST(RescueTest, CutLoadIsNeverSavedOverItsFile) {
  TestSystem sys;
  TextBuffer& buffer = sys.context.buffer;
  buffer.size_line_table(TextBuffer::kInitialCapacity);
  // Past the line table's largest size, every line numbered so that a cut shows.
  const int lines = TextBuffer::kMaxCapacity + 100;
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * 8);
  for (int i = 1; i <= lines; ++i) text += std::to_string(i) + "\n";
  sys.scratch.write("big.vel", text);

  buffer.load_script("big.vel");
  ASSERT_TRUE(buffer.load_was_cut());
  EXPECT_EQ(buffer.count(), TextBuffer::kMaxCapacity - 9);
  EXPECT_EQ(buffer.cut_at_line(), buffer.count() + 1);
  EXPECT_EQ(buffer.line_text(buffer.count()), std::to_string(buffer.count()));
  EXPECT_NE(sys.row(25).find("too many lines in file"), std::string::npos);

  buffer.mark_changed();
  EXPECT_FALSE(buffer.save_script());
  EXPECT_TRUE(buffer.changed());
  EXPECT_EQ(sys.scratch.read("big.vel"), text);
  EXPECT_NE(sys.row(25).find("cut when loaded"), std::string::npos);

  // A whole file loaded afterwards saves as usual.
  buffer.release_lines();
  sys.scratch.write("small.vel", "box 1 1\n\n");
  buffer.load_script("small.vel");
  EXPECT_FALSE(buffer.load_was_cut());
  buffer.insert_line(1, "size 5 5");
  EXPECT_TRUE(buffer.save_script());
  EXPECT_EQ(sys.scratch.read("small.vel"), "size 5 5\nbox 1 1\n\n");
}

TEST(RescueTest, MemoryInUseCountsPastTwoGibibytesAndIsShownCapped) {
  TestSystem sys;
  Memory& memory = sys.context.memory;
  std::int64_t base = memory.mem_in_use();
  constexpr std::int32_t kBlock = 1100 * 1000 * 1000;
  void* a = memory.mem_alloc(kBlock);
  void* b = memory.mem_alloc(kBlock);
  // Each large request is also reported as a message, whose stored line takes a little more.
  EXPECT_GE(memory.mem_in_use(), base + 2 * (std::int64_t{kBlock} + 8));
  EXPECT_LT(memory.mem_in_use(), base + 2 * (std::int64_t{kBlock} + 8) + 10000);
  EXPECT_EQ(memory.high_water_mark(), memory.mem_in_use());
  EXPECT_EQ(memory.mem_in_use_shown(), INT32_MAX);
  memory.mem_free(a);
  memory.mem_free(b);
  EXPECT_LT(memory.mem_in_use(), base + 10000);
  EXPECT_EQ(memory.mem_in_use_shown(), memory.mem_in_use());
}

}  // namespace
}  // namespace kvel::testing
