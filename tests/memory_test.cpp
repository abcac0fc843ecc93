// The allocator: accounting, the large-request report, the reclaim retry and the fatal paths
// (which end the program, so they run in a child process).
#include <gtest/gtest.h>

#include <cstring>

#include "test_system.h"

namespace kvel::testing {
namespace {

TEST(MemoryTest, CountsBlocksWithTheirHeadersAndKeepsTheHighWaterMark) {
  TestSystem sys;
  Memory& memory = sys.context.memory;
  // Setting up the context may already have allocated memory, so every count below is relative to
  // this base.
  std::int32_t base = memory.mem_in_use();
  void* a = memory.mem_alloc(100);
  void* b = memory.mem_zalloc(50);
  // Each block is counted with its 8 header bytes: 100 + 8 and 50 + 8, 166 together. Freeing the
  // first lowers the usage to base + 58 but leaves the high-water mark at base + 166.
  EXPECT_EQ(memory.mem_in_use(), base + 108 + 58);
  EXPECT_EQ(static_cast<unsigned char*>(b)[49], 0);
  memory.mem_free(a, "a");
  EXPECT_EQ(memory.mem_in_use(), base + 58);
  EXPECT_EQ(memory.high_water_mark(), base + 166);
  memory.mem_free(b, "b");
  EXPECT_EQ(memory.mem_in_use(), base);

  // The explicit length keeps the embedded zero byte in the view. The copy adds a terminator after
  // the three bytes, so four are compared.
  char* copy = memory.mem_strdup(std::string_view("a\0b", 3));
  EXPECT_EQ(std::memcmp(copy, "a\0b\0", 4), 0);
  memory.mem_free(copy);
}

TEST(MemoryTest, HeaderHoldsMagicAndTotalSize) {
  TestSystem sys;
  auto* block = static_cast<unsigned char*>(sys.context.memory.mem_alloc(20));
  std::int32_t magic = 0, total = 0;
  // The header fills the 8 bytes just before the returned pointer, magic at -8 and total size at
  // -4. The total includes the header: 20 + 8 = 28.
  std::memcpy(&magic, block - 8, 4);
  std::memcpy(&total, block - 4, 4);
  EXPECT_EQ(magic, 1234);
  EXPECT_EQ(total, 28);
  sys.context.memory.mem_free(block);
}

TEST(MemoryTest, RequestsAbove40000BytesAreReportedAsMessages) {
  struct Case {
    bool zeroed;
    std::int32_t size;
    const char* message;  // nullptr: no message
  };
  // The limit applies to the requested size, not the block's total: 40000 goes unreported although
  // it takes 40008 bytes with its header.
  const Case cases[] = {
      {false, 40000, nullptr},
      {false, 40001, "0:  allocating alot of memory 40001 "},
      {true, 40000, nullptr},
      {true, 40001, "0:  zallocating alot of memory 40001 "},
  };
  for (const Case& c : cases) {
    TestSystem sys;
    sys.context.startup.trace_flag = 1;  // no source echo
    Memory& memory = sys.context.memory;
    void* block = c.zeroed ? memory.mem_zalloc(c.size) : memory.mem_alloc(c.size);
    memory.mem_free(block);
    if (c.message) {
      ASSERT_EQ(sys.context.messages.stored_count(), 1) << c.size;
      EXPECT_EQ(sys.context.messages.stored_line(1), std::string(c.message));
      EXPECT_EQ(sys.context.messages.errors(), 1);
    } else {
      EXPECT_EQ(sys.context.messages.errors(), 0) << c.size;
    }
  }
}

TEST(MemoryTest, AFailedRequestSucceedsAfterTheFontsReleaseMemory) {
  TestSystem sys;
  struct Counter : MemoryReleaser {
    void release_font_memory() override { ++releases; }
    int releases = 0;
  } counter;
  sys.context.memory.connect(&counter);
  // The one failure is spent on the first attempt, so the retry after the release gets its memory
  // and no message is issued.
  sys.system.failing_allocations = 1;
  void* block = sys.context.memory.mem_alloc(64);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(counter.releases, 1);
  EXPECT_EQ(sys.context.messages.errors(), 0);
  sys.context.memory.mem_free(block);
  // The counter is declared after sys and so destroyed before it; reconnecting the fonts keeps the
  // allocator from pointing to a dead object during teardown.
  sys.context.memory.connect(&sys.context.fonts);
}

TEST(MemoryTest, ReserveIsReleasedOnceAndOnlyOnce) {
  TestSystem sys;
  Memory& memory = sys.context.memory;
  memory.allocate_reserve();
  EXPECT_TRUE(memory.has_reserve());
  memory.release_reserve();
  memory.release_reserve();
  EXPECT_FALSE(memory.has_reserve());
}

// The fatal paths: each ends the program with status 1 after saving the script to abort.vel.
using MemoryDeathTest = ::testing::Test;

void run_and_rescue(const std::function<void(TestSystem&)>& failing_step, const char* expected) {
  TestSystem sys;
  sys.context.buffer.insert_line(1, "size 10 10");
  sys.context.buffer.insert_line(2, "box 1 1");
  std::string scratch = sys.scratch.path();
  // The step runs in a child process, so its changes in memory never reach this sys; only the file
  // on disk does. The expected text is a regular expression matched against the child's stderr,
  // hence the escaped parentheses in the cases.
  EXPECT_EXIT(failing_step(sys), ::testing::ExitedWithCode(1), expected);
  // The child saved the script before it ended.
  EXPECT_EQ(sys.scratch.read("abort.vel"), "size 10 10\nbox 1 1\n");
}

TEST_F(MemoryDeathTest, FatalPathsSaveTheScriptAndEnd) {
  struct Case {
    const char* name;
    std::function<void(TestSystem&)> step;
    const char* expected;
  };
  const Case cases[] = {
      {"zero alloc", [](TestSystem& s) { s.context.memory.mem_alloc(0); },
       "error, attempt to allocate ZERO memory.*Vel is aborting, Attempting to save file in "
       "abort.vel.*File is now saved \\(hopefully\\)"},
      {"zero zalloc", [](TestSystem& s) { s.context.memory.mem_zalloc(0); },
       "zerror, attempt to allocate ZERO memory"},
      {"exhausted", [](TestSystem& s) {
         // Both the first attempt and the retry after the reclaim must fail; with 1 the request
         // would succeed.
         s.system.failing_allocations = 2;
         s.context.memory.mem_alloc(64);
       },
       "Memory allocation failure \\(size 64\\).*VEL is short of memory!!"},
      {"exhausted zeroed", [](TestSystem& s) {
         s.system.failing_allocations = 2;
         s.context.memory.mem_zalloc(64);
       },
       "zMemory allocation failure 64"},
      {"damaged header", [](TestSystem& s) {
         auto* block = static_cast<unsigned char*>(s.context.memory.mem_alloc(16));
         // Clearing one byte of the magic is enough to have the block refused. The size at -4
         // stays intact, so the message can still show 16 + 8 = 24.
         block[-8] = 0;
         s.context.memory.mem_free(block, "gpcode");
       },
       "Free memory \\(gpcode\\) not mine 24  24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_and_rescue(c.step, c.expected);
  }
}

}  // namespace
}  // namespace kvel::testing
