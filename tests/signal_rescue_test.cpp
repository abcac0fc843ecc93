// The fatal signals' rescue where a signal finds the program: in the middle of a save's stdio
// write, with the stdio locks held, and in the wait at the end of a drawing, which a terminal
// that has gone never ends. Either way the script reaches a new abort file, the terminal is
// put back, and the program ends (a child that has not ended after many seconds counts as
// hung); an abort file that is there already is never written over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "main/language_ports.h"
#include "platform/rescue_file.h"
#include "platform/terminal.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

struct ChildEnd {
  bool ended = false;  // false: still running at the deadline (then killed)
  int status = -1;     // the exit status, when it exited
  std::string error_output;
};

// Runs `body` in a child process whose standard error goes to `error_file`.
ChildEnd run_child(const std::string& error_file, const std::function<void()>& body) {
  constexpr auto kDeadline = std::chrono::seconds(20);  // a hang, not a slow end
  const pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    body();
    ::_exit(99);
  }
  ChildEnd end;
  int status = 0;
  const auto give_up = std::chrono::steady_clock::now() + kDeadline;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  end.ended = true;
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return end;
}

// A thread that holds the stdio locks of standard output and error for good, as an
// interrupted fwrite or printf holds its stream's.
void hold_stdio_locks() {
  std::thread([] {
    ::flockfile(stdout);
    ::flockfile(stderr);
    for (;;) ::pause();
  }).detach();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

struct Place {
  const char* name;
  // Prepares the system so that `signal` comes at that place, then goes there.
  std::function<void(TestSystem&, int signal)> go;
};

const Place kPlaces[] = {
    {"a stdio write of a save",
     [](TestSystem& sys, int signal) {
       sys.files.after_operation = [signal](int n, std::string_view kind) {
         if (kind == "write" && n > 4) {
           hold_stdio_locks();
           std::raise(signal);
         }
       };
       sys.context.buffer.save_script();
     }},
    {"the wait at the end of a drawing",
     [](TestSystem& sys, int signal) {
       // The wait reads a terminal that never gives a key.
       struct NeverEnding final : DrawingSessionPort {
         int signal = 0;
         bool end_of_drawing() override {
           std::raise(signal);
           for (;;) ::pause();
         }
       };
       static NeverEnding wait;
       wait.signal = signal;
       sys.context.drawing_session.connect(wait);
       sys.keyboard.set_when_empty(platform::ScriptedKeyboard::WhenEmpty::Throw);
       sys.context.graphics.G_OPEN(5, 5);
       sys.context.graphics.close_page();
     }},
};

TEST(SignalRescueTest, TerminationAndHangUpRescueTheScriptWhereverTheyCome) {
  for (int signal : {SIGTERM, SIGHUP}) {
    for (const Place& place : kPlaces) {
      SCOPED_TRACE(std::string(place.name) + ", signal " + std::to_string(signal));
      TestSystem sys;
      sys.scratch.write("plot.vel", "size 5 5\nbox 1 1\n");
      sys.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
      sys.context.buffer.load_script("plot.vel");
      sys.context.buffer.append_line("amove 2 2");
      sys.scratch.write("abort.vel", "another program's rescue\n");
      struct Terminal final : TerminalHandover {
        std::string log;
        void release() override {}
        void reclaim() override {}
        void restore_at_once() override {
          int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
          platform::write_all(fd, "restored\n");
          ::close(fd);
        }
      } terminal;
      terminal.log = sys.scratch.file("terminal.log");
      sys.context.connect_terminal(&terminal);
      ChildEnd end = run_child(sys.scratch.file("stderr.log"), [&] {
        sys.context.abort.install_signal_handlers();
        place.go(sys, signal);
      });
      ASSERT_TRUE(end.ended) << "the program hung";
      EXPECT_EQ(end.status, 1);
      EXPECT_EQ(sys.scratch.read("abort1.vel"), "size 5 5\nbox 1 1\namove 2 2\n");
      EXPECT_EQ(sys.scratch.read("abort.vel"), "another program's rescue\n");
      EXPECT_EQ(sys.scratch.read("terminal.log"), "restored\n");
      EXPECT_EQ(sys.scratch.read("plot.vel"), "size 5 5\nbox 1 1\n");
      const std::string said = sys.scratch.read("stderr.log");
      EXPECT_NE(said.find("Exit handler called " + std::to_string(signal)), std::string::npos)
          << said;
      EXPECT_NE(said.find("Vel is aborting, Attempting to save file in abort1.vel\n"
                          "File is now saved (hopefully)\n"),
                std::string::npos)
          << said;
    }
  }
}

// The rescue file is always new: a link planted under the rescue's name is not followed, and
// the next free number is taken.
TEST(SignalRescueTest, TheRescueNeverWritesThroughALinkOrOverAFile) {
  TestSystem sys;
  sys.context.buffer.insert_line(1, "box 1 1");
  sys.scratch.write("target", "not yours\n");
  ASSERT_EQ(::symlink(sys.scratch.file("target").c_str(), sys.scratch.file("abort.vel").c_str()), 0);
  sys.scratch.write("abort1.vel", "earlier rescue\n");
  TextBuffer::RescueName name;
  ASSERT_TRUE(sys.context.buffer.rescue_save("abort", ".vel", name));
  EXPECT_STREQ(name, "abort2.vel");
  EXPECT_EQ(sys.scratch.read("abort2.vel"), "box 1 1\n");
  EXPECT_EQ(sys.scratch.read("target"), "not yours\n");
  EXPECT_EQ(sys.scratch.read("abort1.vel"), "earlier rescue\n");
}

// A terminal whose other end has closed is seen as gone (the program then ends through the
// hang-up's rescue instead of reading nothing for ever); a terminal still there is not.
TEST(SignalRescueTest, ATerminalWhoseOtherEndClosedIsGone) {
  ScratchDirectory scratch;
  ChildEnd end = run_child(scratch.file("stderr.log"), [] {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) ::_exit(10);
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0 || ::dup2(slave, STDIN_FILENO) < 0) ::_exit(11);
    if (platform::Terminal::gone()) ::_exit(12);
    ::close(master);
    ::_exit(platform::Terminal::gone() ? 0 : 13);
  });
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
}

}  // namespace
}  // namespace kvel::testing
