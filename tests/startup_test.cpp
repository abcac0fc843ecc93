// Program entry: the command line, the installation directory and the memory check.
#include <gtest/gtest.h>

#include "test_system.h"

namespace kvel::testing {
namespace {

// Checks the parsing helpers on their own, then whole start-ups through start(), which returns
// because the key that leaves the editor is already queued. Every case gets a fresh StartupState
// or TestSystem, so no state carries over.
TEST(StartupTest, CommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string script;
    int trace;
  };
  // A name is upper-cased and gets .vel unless it has an extension: myplot gives MYPLOT.vel, a.b
  // gives A.B. The last name wins, and a rejected argument leaves test.vel in place.
  const Case cases[] = {
      {{}, "test.vel", 0},
      {{"myplot"}, "MYPLOT.vel", 0},
      {{"a.b"}, "A.B", 0},
      {{"/trace"}, "test.vel", 1},
      {{"/OUT=x.ps", "/OUTPUT", "/debug", "/print", "/menu", "/eps", "/fill", "/font", "/color"},
       "test.vel", 0},
      {{"one", "two"}, "TWO.vel", 0},
      {{".hidden", "\\a.vel", "_a", "-x", "/X", "..\\a.vel"}, "test.vel", 0},
      {{"9lives", "/TRACE"}, "9LIVES.vel", 1},
  };
  for (const Case& c : cases) {
    StartupState state;
    read_command_line(state, c.arguments);
    EXPECT_EQ(state.script_name, c.script);
    EXPECT_EQ(state.trace_flag, c.trace);
  }
}

TEST(StartupTest, ProgramDirectoryIsThePathUpToItsLastSlash) {
  // The slash is kept, so subdirectories can be appended directly; without one the result is
  // empty.
  EXPECT_EQ(directory_of("/usr/lib/kvel/kvel"), "/usr/lib/kvel/");
  EXPECT_EQ(directory_of("kvel"), "");
  TestSystem sys;
  sys.context.startup.program_dir = directory_of(sys.system.program);
  EXPECT_EQ(sys.context.driver.font_path("font.dat"), "/opt/kvel/font/font.dat");
  EXPECT_EQ(sys.context.driver.exe_path(""), "/opt/kvel/exe/");
}

// Start-up runs up to the editor; Alt-X then leaves it at once.
void start(TestSystem& sys, std::vector<std::string> arguments) {
  // The pointers refer to the strings' own buffers, so program and arguments must outlive the
  // kvel_start call.
  std::vector<char*> argv;
  std::string program = "kvel";
  argv.push_back(program.data());
  for (std::string& a : arguments) argv.push_back(a.data());
  sys.keyboard.push(platform::alt_key(platform::scan::kX));
  kvel_start(sys.context, static_cast<int>(argv.size()), argv.data());
}

TEST(StartupTest, LoadsTheNamedScriptFoundWhateverItsCase) {
  TestSystem sys;
  // The file is lower case on disk while the parsed name is MYPLOT.vel, so an exact-case lookup
  // would miss it.
  sys.scratch.write("myplot.vel", "size 5 5\nbox 1 1\n");
  start(sys, {"myplot"});
  EXPECT_EQ(sys.context.buffer.current_file(), "MYPLOT.vel");
  EXPECT_EQ(sys.context.buffer.line_text(2), "box 1 1");
  EXPECT_EQ(sys.context.startup.program_dir, "/opt/kvel/");
  EXPECT_TRUE(sys.context.memory.has_reserve());
}

TEST(StartupTest, MemoryCheckWarnsBelow120000Bytes) {
  for (std::int64_t free_bytes : {120000, 119999}) {
    TestSystem sys;
    sys.system.free_bytes = free_bytes;
    // Queued before start() adds Alt-X, since the warning consumes the first key.
    if (free_bytes < 120000) sys.keyboard.type(" ");  // the key that continues
    start(sys, {});
    bool warned = sys.console.find("There is not enough memory for VEL to run properly") !=
                  std::string::npos;
    EXPECT_EQ(warned, free_bytes < 120000);
    EXPECT_EQ(sys.context.fonts.simple_fonts, free_bytes < 120000);
  }
}

TEST(StartupTest, AProgramPathWithoutADirectoryIsFatal) {
  TestSystem sys;
  sys.system.program = "kvel";
  // The exit happens in a child process, so the test run survives; the pattern is matched against
  // its stderr.
  EXPECT_EXIT(start(sys, {}), ::testing::ExitedWithCode(1), "Unable to locate files AGRV\\[0\\] wrong");
}

}  // namespace
}  // namespace kvel::testing
