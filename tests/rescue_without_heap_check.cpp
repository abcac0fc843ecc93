// The fatal abort's rescue with no heap at all: in this program `operator new` can be made to
// fail, and from the moment memory runs out both the allocator's heap and `operator new`
// refuse every request. If anything on the rescue path allocated, the new-handler would end
// the program in the middle of the rescue and the transcript would stop short.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "test_system.h"

namespace {
bool g_new_fails = false;
}

void* operator new(std::size_t size) {
  for (;;) {
    if (!g_new_fails) {
      if (void* block = std::malloc(size ? size : 1)) return block;
    }
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace kvel::testing {
namespace {

TEST(RescueWithoutHeapDeathTest, NothingOnTheRescuePathAllocates) {
  TestSystem sys;
  sys.context.buffer.insert_line(1, "box 1 1");
  sys.context.buffer.insert_line(2, "amove 2 2");
  sys.context.memory.allocate_reserve();
  // The console text goes to the screen model only (the test system's copy of it would need
  // the heap); the transcript reaches standard error as it does without a terminal.
  sys.screen.set_console_echo(nullptr);
  sys.system.delays.reserve(16);  // the fake clock's record of the wait
  EXPECT_EXIT(
      {
        sys.context.abort.install_signal_handlers();
        sys.system.failing_allocations = 1 << 30;
        g_new_fails = true;
        sys.context.memory.mem_alloc(100);
      },
      ::testing::ExitedWithCode(1),
      "Memory allocation failure \\(size 100\\).*Vel is aborting.*File is now saved "
      "\\(hopefully\\).*\\(make coppies of these files before altering them\\)");
  EXPECT_EQ(sys.scratch.read("abort.vel"), "box 1 1\namove 2 2\n");
}

}  // namespace
}  // namespace kvel::testing
