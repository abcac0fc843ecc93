// Fault sweeps: a representative script run with the allocator failing from its k-th request
// on, for every k up to the run's total; the save with its k-th file operation failing, and
// the save stopped after its k-th file operation, for every k. Each run either succeeds or
// ends through the fatal abort with the script in "abort.vel" and the terminal given back; the
// user's file is always whole, old or new, and its backup holds its own old text.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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
    std::string failed_kind;
    sys.files.after_operation = [&](int n, std::string_view kind) {
      if (n == k) failed_kind = kind;
    };
    bool saved = buffer.save_script();
    std::string on_disk = sys.scratch.read("plot.vel");
    if (saved) {
      EXPECT_EQ(on_disk, new_text);
      EXPECT_FALSE(buffer.changed());
    } else {
      EXPECT_TRUE(on_disk == old_text || on_disk == new_text) << on_disk.size() << " bytes";
      EXPECT_TRUE(buffer.changed());
    }
    if (sys.scratch.exists("plot.vel.bak")) EXPECT_EQ(sys.scratch.read("plot.vel.bak"), old_text);
    // What the save made is gone again, unless removing it was what failed.
    std::vector<std::string> names = sys.scratch.names();
    std::erase(names, "plot.vel.bak");
    if (failed_kind != "remove") EXPECT_EQ(names, std::vector<std::string>{"plot.vel"}) << failed_kind;
    if (sys.files.operations < k || ::testing::Test::HasFailure()) {
      total = k - 1;
      break;
    }
  }
  EXPECT_GT(total, 200);  // a write per line and its line end, the link and the renames
}

// A save stopped after each of its file operations, as a kill or a crash stops it (the saver
// is a child process, stopped there with SIGSTOP), alone or while a second saver saves another
// script of the same directory; then the stopped save is killed or resumed. Every script
// holds its old text or its new one, every backup its own script's old text; a killed save
// leaves at most its temporary files, and the next save of the script goes through.
TEST(SweepTest, ASaveStoppedAfterEachFileOperationLeavesEveryFileOldOrNew) {
  const std::string old_a = "size 1 1\nbox 1 1\n", old_b = "size 2 2\nbox 2 2\n";
  const std::string new_a = old_a + "amove 1 1\n", new_b = old_b + "amove 2 2\n";
  for (bool second_saver : {false, true}) {
    for (bool resumed : {false, true}) {
      int total = 0;
      for (int k = 1;; ++k) {
        SCOPED_TRACE(std::string(second_saver ? "two savers" : "one saver") +
                     (resumed ? ", resumed" : ", killed") + " after file operation " +
                     std::to_string(k));
        TestSystem a, b;
        a.scratch.write("AAA.vel", old_a);
        a.scratch.write("BBB.vel", old_b);
        a.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
        a.context.buffer.load_script("AAA.vel");
        a.context.buffer.append_line("amove 1 1");
        b.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
        b.context.buffer.load_script(a.scratch.file("BBB.vel"));
        b.context.buffer.append_line("amove 2 2");
        a.files.operations = 0;

        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
          a.files.after_operation = [k](int n, std::string_view) {
            if (n == k) ::raise(SIGSTOP);
          };
          ::_exit(a.context.buffer.save_script() ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(saver, &status, WUNTRACED), saver);
        if (WIFEXITED(status)) {  // the save has fewer operations than k
          EXPECT_EQ(WEXITSTATUS(status), 0);
          total = k - 1;
          break;
        }
        ASSERT_TRUE(WIFSTOPPED(status));
        if (second_saver) EXPECT_TRUE(b.context.buffer.save_script());
        ::kill(saver, resumed ? SIGCONT : SIGKILL);
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        if (resumed) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        const std::string a_now = a.scratch.read("AAA.vel");
        EXPECT_TRUE(a_now == (resumed ? new_a : old_a) || a_now == new_a) << a_now;
        if (resumed || a.scratch.exists("AAA.vel.bak")) EXPECT_EQ(a.scratch.read("AAA.vel.bak"), old_a);
        EXPECT_EQ(a.scratch.read("BBB.vel"), second_saver ? new_b : old_b);
        EXPECT_EQ(a.scratch.exists("BBB.vel.bak"), second_saver);
        if (second_saver) EXPECT_EQ(a.scratch.read("BBB.vel.bak"), old_b);
        for (const std::string& name : a.scratch.names()) {
          const bool own = name == "AAA.vel" || name == "AAA.vel.bak" || name == "BBB.vel" ||
                           name == "BBB.vel.bak";
          const bool temporary = name.starts_with("AAA.vel") && name.find(".kvel-") != std::string::npos;
          EXPECT_TRUE(own || (temporary && !resumed)) << name;
        }
        // The next save (the same buffer, in this process) goes through.
        EXPECT_TRUE(a.context.buffer.save_script());
        EXPECT_EQ(a.scratch.read("AAA.vel"), new_a);
        EXPECT_EQ(a.scratch.read("AAA.vel.bak"), a_now);
        if (::testing::Test::HasFailure()) break;
      }
      EXPECT_GT(total, 8);  // create, a write per line and line end, finish, link, renames
    }
  }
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
