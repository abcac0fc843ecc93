// Fault sweeps: a representative script run with the allocator failing from its k-th request
// on, for every k up to the run's total; and the save with its k-th file operation failing,
// for every k. Each run either succeeds or ends through the fatal abort with the script in
// "abort.vel" and the terminal given back; the user's file is always whole, old or new.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "device/recording_device.h"
#include "font_fixture.h"
#include "main/language_ports.h"
#include "test_system.h"

// LeakSanitizer's switch, when the tests are built with it.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace kvel::testing {
namespace {

// Blocks in flight when the fatal abort ends the program go back to the system with the
// process; here the process goes on, so what such a run allocates is not checked for leaks.
struct LeaksOfAnAbortedRunIgnored {
  LeaksOfAnAbortedRunIgnored() {
    if (__lsan_disable) __lsan_disable();
  }
  ~LeaksOfAnAbortedRunIgnored() {
    if (__lsan_enable) __lsan_enable();
  }
};

// Text, markers, a subroutine, a loop, boxes, a path and a named object: most of what a run
// allocates.
const char* const kScript =
    "size 10 10\n"
    "set font rm\n"
    "sub sq x\n"
    " box x x fill red\n"
    "end sub\n"
    "for i = 1 to 3\n"
    " amove i i\n"
    " call sq 0.5\n"
    " marker 2\n"
    "next i\n"
    "begin box name b\n"
    " text Hello &\n"
    "   world\n"
    "end box\n"
    "begin path stroke\n"
    " aline 5 5\n"
    " curve 1 1 2 2\n"
    "end path\n"
    "set color blue\n"
    "write 1 1 \"done\"\n";

void prepare(TestSystem& sys) {
  write_font_file(sys, "font.dat", std::string("rm 1 f.fmt f.fve\ntexsy 2 f.fmt f.fve\n"));
  write_font_file(sys, "f.fmt", metric_file(0.3f, 0.1f, 0.1f, {{'H', {0.7f, 0, 0, 0.7f, 0.7f}}}));
  write_font_file(sys, "f.fve", vector_file({{'H', {1, 0, 0, 2, 50, 50, 0}}}));
  // The typesetter's definitions as the build installs them (here the defaults).
  std::filesystem::create_directories(sys.scratch.file("exe"));
  sys.context.typesetter.save_inittex();
  sys.scratch.write("plot.vel", kScript);
  sys.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
  sys.context.buffer.load_script("plot.vel");
}

// Compiles and runs; true when the run came to its end, false when it ended in the fatal
// abort (whose rescue is then checked).
bool run(TestSystem& sys, RecordingDevice& device) {
  struct Terminal final : TerminalHandover {
    void release() override { given_back = true; }
    void reclaim() override {}
    bool given_back = false;
  } terminal;
  sys.context.connect_terminal(&terminal);
  sys.context.device = &device;
  sys.keyboard.set_when_empty(platform::ScriptedKeyboard::WhenEmpty::Enter);
  sys.keyboard.push(platform::key_for_char('n'));
  sys.system.exit_throws = true;
  try {
    sys.context.driver.compile_and_run();
    return true;
  } catch (const FakeSystem::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
    EXPECT_TRUE(terminal.given_back);
    EXPECT_EQ(sys.scratch.read("abort.vel"), kScript);
    EXPECT_EQ(sys.scratch.read("plot.vel"), kScript);
    return false;
  }
}

TEST(SweepTest, EveryAllocationFailingEndsInTheRescueOrNowhere) {
  long total = 0;
  {
    TestSystem sys;
    prepare(sys);
    RecordingDevice device;
    long before = sys.system.allocations;
    ASSERT_TRUE(run(sys, device));
    total = sys.system.allocations - before;
    ASSERT_EQ(sys.messages(), std::vector<std::string>{}) << "the script runs clean";
  }
  ASSERT_GT(total, 50);
  int aborted = 0;
  for (long k = 1; k <= total + 1; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    TestSystem sys;
    prepare(sys);
    RecordingDevice device;
    sys.system.fail_from_allocation = sys.system.allocations + k;
    if (k <= total) {
      LeaksOfAnAbortedRunIgnored ignored;
      if (!run(sys, device)) ++aborted;
    } else {
      EXPECT_TRUE(run(sys, device));  // no failure comes: no leak either
    }
    if (::testing::Test::HasFailure()) break;
  }
  // Every allocation of the run is needed, so each failure but the one past the end aborts.
  EXPECT_EQ(aborted, total);
}

TEST(SweepTest, EveryFileOperationOfASaveFailingLeavesTheFileWhole) {
  const std::string old_text = "size 10 10\nbox 1 1\n";
  int total = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("file operation " + std::to_string(k));
    TestSystem sys;
    sys.scratch.write("plot.vel", old_text);
    TextBuffer& buffer = sys.context.buffer;
    buffer.size_line_table(TextBuffer::kInitialCapacity);
    buffer.load_script("plot.vel");
    for (int i = 0; i < 100; ++i) buffer.append_line("amove " + std::to_string(i) + " 1");
    std::string new_text = old_text;
    for (int i = 0; i < 100; ++i) new_text += "amove " + std::to_string(i) + " 1\n";
    sys.files.operations = 0;
    sys.files.fail_operation = k;
    bool saved = buffer.save_script();
    std::string on_disk = sys.scratch.read("plot.vel");
    if (saved) {
      EXPECT_EQ(on_disk, new_text);
      EXPECT_FALSE(buffer.changed());
    } else {
      EXPECT_TRUE(on_disk == old_text || on_disk == new_text) << on_disk.size() << " bytes";
      EXPECT_TRUE(buffer.changed());
    }
    if (sys.files.operations < k || ::testing::Test::HasFailure()) {
      total = k - 1;
      break;
    }
  }
  EXPECT_GT(total, 200);  // a write per line and its line end, the renames
}

// \presave writes inittex.ini through inittex.tmp: with any of its file operations failing,
// inittex.ini holds the old definitions or the new ones, whole.
TEST(SweepTest, EveryFileOperationOfPresaveFailingLeavesInittexWhole) {
  const char* const kNewDefinitions = "\\def\\p#1{(#1)}\\mathchardef{alpha}{$010B}";
  auto fresh = [&](TestSystem& sys) {
    std::filesystem::create_directories(sys.scratch.file("exe"));
    EXPECT_TRUE(sys.context.typesetter.save_inittex());
    sys.context.typesetter.compile_textdef(kNewDefinitions);
  };
  std::string old_image, new_image;
  {
    TestSystem sys;
    fresh(sys);
    old_image = sys.scratch.read("exe/inittex.ini");
    ASSERT_TRUE(sys.context.typesetter.save_inittex());
    new_image = sys.scratch.read("exe/inittex.ini");
    ASSERT_NE(old_image, new_image);
  }
  int total = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("file operation " + std::to_string(k));
    TestSystem sys;
    fresh(sys);
    sys.files.operations = 0;
    sys.files.fail_operation = k;
    bool saved = sys.context.typesetter.save_inittex();
    std::string on_disk = sys.scratch.read("exe/inittex.ini");
    if (saved) {
      EXPECT_EQ(on_disk, new_image);
    } else {
      EXPECT_TRUE(on_disk == old_image || on_disk == new_image) << on_disk.size() << " bytes";
    }
    if (sys.files.operations < k || ::testing::Test::HasFailure()) {
      total = k - 1;
      break;
    }
  }
  EXPECT_GE(total, 4);  // create, write, flush, close, rename
}

}  // namespace
}  // namespace kvel::testing
