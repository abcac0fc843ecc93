// The user's abort: Esc and Ctrl-C waiting in the keyboard stop a run, other keys stay.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "test_system.h"

namespace kvel::testing {
namespace {

TEST(AbortTest, WaitingKeys) {
  struct Case {
    const char* name;
    std::uint8_t key;
    int requested;
    std::size_t keys_left;
    const char* console;
  };
  const Case cases[] = {
      {"Esc is taken and stops", 27, 1, 0, ""},
      {"Ctrl-C is the break key", 3, 1, 0, "Abort key\n"},
      {"another key stays", 'a', 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSystem sys;
    sys.keyboard.push(platform::key_for_char(c.key));
    EXPECT_EQ(sys.context.abort.abort_requested(), c.requested);
    EXPECT_EQ(sys.keyboard.pending(), c.keys_left);
    EXPECT_EQ(sys.context.abort.abort_flag(), c.requested);
    EXPECT_EQ(sys.console, c.console);
    // Once set, the flag answers without looking at the keyboard.
    if (c.requested) {
      EXPECT_EQ(sys.context.abort.abort_requested(), 1);
    }
  }
}

// The poll remembers that the scripted queue held no abort key, and looks again once the
// queue has changed: a key pushed, or the key in front taken by a read.
TEST(AbortTest, KeysArrivingBetweenQuietPolls) {
  struct Case {
    const char* name;
    void (*change)(platform::ScriptedKeyboard& keys);
    int requested;
  };
  const Case cases[] = {
      {"Esc pushed behind nothing", [](platform::ScriptedKeyboard& k) { k.type("\x1b"); }, 1},
      {"Esc behind the waiting key, which stays in front",
       [](platform::ScriptedKeyboard& k) { k.type("a\x1b"); }, 0},
      {"the key in front read, Esc behind it comes forward",
       [](platform::ScriptedKeyboard& k) {
         k.type("a\x1b");
         k.read_key();
       }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSystem sys;
    for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(sys.context.abort.abort_requested(), 0);
    c.change(sys.keyboard);
    EXPECT_EQ(sys.context.abort.abort_requested(), c.requested);
  }
}

// How often the poll between lines asks each kind of keyboard, over lines with no key.
TEST(AbortTest, StepAsksOfEachKindOfKeyboard) {
  using StepAsks = platform::Keyboard::StepAsks;
  class CountingKeyboard : public platform::Keyboard {
   public:
    explicit CountingKeyboard(StepAsks asks) : Keyboard(asks) {}
    platform::BiosKey read_key() override { return {}; }
    bool key_waiting() override {
      ++asked;
      return false;
    }
    platform::BiosKey peek_key() override { return {}; }
    std::uint8_t shift_state() override { return 0; }
    int asked = 0;
  };
  struct Case {
    const char* name;
    StepAsks asks;
    int fewest;
    int most;
  };
  constexpr int kLines = 100;
  const Case cases[] = {
      {"asked on every line", StepAsks::Every, kLines, kLines},
      {"a queue that never changes is asked once", StepAsks::WhenQueueChanged, 1, 1},
      // The lines take microseconds: the clock's interval passes at most once in between.
      {"a terminal or window once per interval", StepAsks::ByClock, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSystem sys;
    CountingKeyboard keyboard(c.asks);
    AbortControl abort({sys.system, keyboard, sys.screen, sys.context.console,
                        sys.context.status_line, sys.context.buffer});
    for (int line = 0; line < kLines; ++line) EXPECT_EQ(abort.abort_requested(), 0);
    EXPECT_GE(keyboard.asked, c.fewest);
    EXPECT_LE(keyboard.asked, c.most);
  }
}

// A key that a wait of the run has read itself (the end of a drawing, a typed line) follows
// the same rule as one the poll finds waiting.
TEST(AbortTest, KeysReadDuringTheRun) {
  struct Case {
    const char* name;
    std::uint8_t key;
    bool taken;
    const char* console;
  };
  const Case cases[] = {
      {"Esc stops", 27, true, ""},
      {"Ctrl-C stops and says so", 3, true, "Abort key\n"},
      {"Enter does not stop", '\r', false, ""},
      {"a letter does not stop", 'q', false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSystem sys;
    EXPECT_EQ(sys.context.abort.take_abort_key(c.key), c.taken);
    EXPECT_EQ(sys.context.abort.abort_flag(), c.taken ? 1 : 0);
    EXPECT_EQ(sys.console, c.console);
  }
}

TEST(AbortTest, BreakSignalSetsTheFlagAndTheNextPollSaysSo) {
  TestSystem sys;
  sys.context.abort.install_signal_handlers();
  std::raise(SIGINT);
  EXPECT_EQ(sys.context.abort.abort_flag(), 1);
  EXPECT_EQ(sys.context.abort.abort_requested(), 1);
  EXPECT_EQ(sys.console, "Abort key\n");
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGSEGV, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  std::signal(SIGABRT, SIG_DFL);
  std::signal(SIGILL, SIG_DFL);
  std::signal(SIGFPE, SIG_DFL);
}

// Once a system is gone its handlers are too: the handlers found before it are back, so a late
// signal reaches them and never the freed system.
volatile std::sig_atomic_t g_own_breaks = 0;
void count_break(int) { g_own_breaks = g_own_breaks + 1; }

TEST(AbortTest, SignalAfterTheSystemIsGoneReachesTheHandlerFoundBefore) {
  std::signal(SIGINT, count_break);
  {
    TestSystem sys;
    sys.context.abort.install_signal_handlers();
    std::raise(SIGINT);
    EXPECT_EQ(sys.context.abort.abort_flag(), 1);
    EXPECT_EQ(g_own_breaks, 0);
  }
  std::raise(SIGINT);
  EXPECT_EQ(g_own_breaks, 1);
  std::signal(SIGINT, SIG_DFL);
}

TEST(AbortDeathTest, FatalSignalAfterTheSystemIsGoneIsNotHandled) {
  EXPECT_EXIT(
      {
        { TestSystem sys; sys.context.abort.install_signal_handlers(); }
        std::raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// Termination, and the hang-up of a closed terminal.
TEST(AbortDeathTest, FatalSignalRescuesTheScript) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TestSystem sys;
    sys.context.buffer.insert_line(1, "box 1 1");
    sys.context.buffer.insert_line(2, "");
    EXPECT_EXIT(
        {
          sys.context.abort.install_signal_handlers();
          std::raise(signal_number);
        },
        ::testing::ExitedWithCode(1),
        "Exit handler called " + std::to_string(signal_number) + " .*Vel is aborting");
    EXPECT_EQ(sys.scratch.read("abort.vel"), "box 1 1\n\n");
  }
}

}  // namespace
}  // namespace kvel::testing
