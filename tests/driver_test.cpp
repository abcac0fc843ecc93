// The compile-and-run driver: the compile pass, the question after messages, the run pass,
// continuation lines, include files and the record tables.
#include <gtest/gtest.h>

#include "device/recording_device.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

struct DriverTest : ::testing::Test {
  TestSystem sys;
  Driver& driver = sys.context.driver;

  void script(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) sys.context.buffer.append_line(line);
  }
  // The words of every stored record after a compile pass.
  std::vector<std::vector<std::uint32_t>> compile() {
    driver.compile_pass();
    std::vector<std::vector<std::uint32_t>> records;
    for (int i = 1; i <= driver.line_count(); ++i) {
      auto words = driver.record(i);
      records.emplace_back(words.begin(), words.end());
    }
    driver.release_records();
    return records;
  }
};

TEST_F(DriverTest, EmptyBufferCompilesNothingAndStillEndsThePage) {
  driver.compile_and_run();
  EXPECT_EQ(sys.context.messages.errors(), 0);
  EXPECT_EQ(sys.context.interpreter.records_run(), 0);
  EXPECT_EQ(sys.context.graphics.pages_closed, 1);
  EXPECT_EQ(sys.row(25), " KVEL V3.2d,  Running...");
}

// Each compile counts its messages from zero, and each run starts without a page: a script
// without SIZE gets the default page even after one that had SIZE.
TEST_F(DriverTest, EachCompileCountsAfreshAndEachRunOpensItsOwnPage) {
  const std::string no_size = "1: No SIZE command at top of graph, assuming 10cm by 10cm";
  sys.keyboard.set_when_empty(platform::ScriptedKeyboard::WhenEmpty::Enter);  // ends drawings
  script({"size 4 4", "amove 1 1"});
  driver.compile_and_run();
  EXPECT_EQ(sys.context.messages.errors(), 0);
  sys.context.buffer.delete_line(1);  // now "amove 1 1" alone
  for (int run = 1; run <= 2; ++run) {
    driver.compile_and_run();
    EXPECT_EQ(sys.messages(), std::vector<std::string>{no_size}) << run;
    EXPECT_EQ(sys.context.messages.errors(), 1) << run;
  }
}

TEST_F(DriverTest, MessagesLeadToTheQuestion) {
  struct Case {
    const char* name;
    char answer;
    bool runs;
  };
  const Case cases[] = {{"n runs", 'n', true}, {"N runs", 'N', true}, {"y stops", 'y', false},
                        {"Enter stops", '\r', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSystem fresh;
    fresh.context.buffer.append_line("size 10 10");
    fresh.context.buffer.append_line("amove 2 2");
    fresh.context.startup.trace_flag = 1;  // every source line is a message
    fresh.keyboard.push(platform::key_for_char(static_cast<std::uint8_t>(c.answer)));
    // The end of the drawing waits for RETURN.
    fresh.keyboard.set_when_empty(platform::ScriptedKeyboard::WhenEmpty::Enter);
    fresh.context.driver.compile_and_run();
    std::vector<std::string> messages = fresh.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "1: Source | size 10 10 ");
    EXPECT_EQ(messages[1], "2: Source | amove 2 2 ");
    EXPECT_EQ(messages[2], "2: Abort (Y/N)  [Y] ");
    EXPECT_EQ(fresh.context.interpreter.records_run(), c.runs ? 2 : 0);
    EXPECT_EQ(fresh.context.graphics.pages_closed, c.runs ? 1 : 0);
    EXPECT_EQ(fresh.context.driver.line_count(), 0);  // records released either way
    if (c.runs) {
      EXPECT_NE(fresh.console.find("Trace |amove 2 2\n"), std::string::npos);
    }
  }
}

TEST_F(DriverTest, ContinuationLineJoinsTheNextLine) {
  script({"amove 1 &", "2", "amove 1 2"});
  auto records = compile();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], records[1]);
  EXPECT_EQ(sys.context.messages.errors(), 0);
}

// A command continued with & is reported under the editor line it starts on, with that line's
// text, when it is compiled and when it runs; so is every command after it.
TEST_F(DriverTest, MessagesNameTheEditorLineACommandStartsOn) {
  RecordingDevice rec;
  sys.context.device = &rec;
  script({"size 10 10", "amove 1 &", "1", "frobnicate &", "2", "x = 1/0"});
  sys.keyboard.push(platform::key_for_char('n'));  // run despite the compile message
  driver.compile_and_run();
  std::vector<std::string> stored;
  for (int i = 1; i <= sys.context.messages.stored_count(); ++i)
    stored.emplace_back(sys.context.messages.stored_line(i));
  EXPECT_EQ(stored, (std::vector<std::string>{"=== frobnicate &",
                                               "4: Unrecognized command verb {FROBNICATE}   0 ",
                                               "=== x = 1/0", "6: Abort (Y/N)  [Y] ",
                                               "6: Divide by zero 1 0 "}));
  sys.context.device = &sys.context.screen_device;
}

// The program keeps, for each record, the editor line its command starts on: the first line
// of a continued command, the INCLUDE line for the lines of the included file.
TEST_F(DriverTest, EachRecordKeepsTheEditorLineItsCommandStartsOn) {
  sys.scratch.write("inc.vel", "amove 1 0\namove 2 0\n");
  script({"size 10 10", "amove 1 &", "1", "include inc.vel", "amove 3 3"});
  ASSERT_TRUE(driver.compile_pass());
  ProgramStore& program = sys.context.program;
  std::vector<int> lines;
  for (int i = 1; i <= program.line_count(); ++i) lines.push_back(program.source_line(i));
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 4, 4, 4, 5}));
  // A record the program does not hold is its own line.
  EXPECT_EQ(program.source_line(program.line_count() + 1), program.line_count() + 1);
  driver.release_records();
}

// The stored records read back as they were stored, across many blocks of words, for a
// record larger than a block, for empty records and when the system has no block to give
// (the record then gets a block of its own); a record equal to a recent one shares its words;
// releasing gives every byte back.
TEST_F(DriverTest, TheProgramStoreKeepsEveryRecordAsStored) {
  ProgramStore& program = sys.context.program;
  Memory& memory = sys.context.memory;
  std::vector<std::vector<std::uint32_t>> stored;
  for (int i = 0; i < 4000; ++i) {
    std::vector<std::uint32_t> words(static_cast<std::size_t>(i % 40),
                                     static_cast<std::uint32_t>(i));
    if (i % 7 == 0) words = {2, 1, 3, 2, 0, 1072693248};  // a line met again and again
    if (i == 1234) words.assign(ProgramStore::kBlockWords + 5, 9);
    stored.push_back(words);
  }
  for (int failing : {0, 2}) {
    SCOPED_TRACE(failing ? "no block for the first record" : "blocks");
    // Tables for every record (grown tables would be noted as large requests).
    program.start(4000);
    const std::int64_t before = memory.mem_in_use();
    sys.system.failing_allocations = failing;
    for (std::size_t i = 0; i < stored.size(); ++i)
      program.store(stored[i], static_cast<int>(i) + 1);
    ASSERT_EQ(program.line_count(), static_cast<int>(stored.size()));
    for (std::size_t i = 0; i < stored.size(); ++i) {
      std::span<const std::uint32_t> words = program.record(static_cast<int>(i) + 1);
      ASSERT_TRUE(std::equal(words.begin(), words.end(), stored[i].begin(), stored[i].end())) << i;
    }
    EXPECT_EQ(program.record(8).data(), program.record(15).data());
    EXPECT_EQ(program.source_line(4000), 4000);
    program.release();
    EXPECT_EQ(program.line_count(), 0);
    EXPECT_TRUE(program.record(1).empty());
    program.start(4000);
    EXPECT_EQ(memory.mem_in_use(), before);
  }
}

TEST_F(DriverTest, LimitsOfTheLineAreReported) {
  // A comment of any length is a comment; a longer command is reported once, by its number.
  script({"amove 1 1 !" + std::string(250, 'x'), "! " + std::string(5002, 'X'),
          "amove 1 1 " + std::string(250, ' ') + "2 2", "amove 1 1 &"});
  compile();
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{
                                "3: Line too long (more than 199 characters), the rest is ignored ",
                                "4: Continuation & on the last line, there is nothing to join "}));
}

TEST_F(DriverTest, IncludeFilesAreCompiledInPlaceUpToNineDeep) {
  // inc1 includes inc2 ... inc10; only nine can be open at once.
  for (int i = 1; i <= 10; ++i)
    sys.scratch.write("inc" + std::to_string(i) + ".vel",
                      "amove " + std::to_string(i) + " 0\ninclude inc" + std::to_string(i + 1) +
                          ".vel\n");
  script({"include inc1.vel", "amove 0 0"});
  auto records = compile();
  // The INCLUDE line, then two records per open file (nine files), then the last line.
  EXPECT_EQ(records.size(), 1u + 2u * 9u + 1u);
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{
                                "1: Too many nested include files (at most 9) {INC10.VEL} "}));
}

TEST_F(DriverTest, ScriptsWithDosLineEndsCompileCleanly) {
  sys.scratch.write("dos.vel", "size 10 10\r\nbox 2 2 fill red\r\nbegin box add 0.1\r\nend box\r\n"
                               "include part.vel\r\n");
  sys.scratch.write("part.vel", "amove 1 1\r\nbegin box\r\nend box\r\n");
  sys.context.buffer.load_script("dos.vel");
  auto records = compile();
  EXPECT_EQ(records.size(), 8u);
  EXPECT_EQ(sys.messages(), std::vector<std::string>{});
  // The buffer keeps the carriage returns, so the file saves back as it was.
  ASSERT_TRUE(sys.context.buffer.save_script());
  EXPECT_EQ(sys.scratch.read("dos.vel"),
            "size 10 10\r\nbox 2 2 fill red\r\nbegin box add 0.1\r\nend box\r\ninclude part.vel\r\n");
}

TEST_F(DriverTest, MissingIncludeFileIsReportedWithTheReason) {
  script({"include nothere.vel"});
  compile();
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{"1: Unable to open input file {NOTHERE.VEL} "}));
  EXPECT_NE(sys.console.find("Reason: No such file or directory\n"), std::string::npos);
}

TEST_F(DriverTest, TablesGrowForLongScripts) {
  for (int i = 0; i < 3000; ++i) sys.context.buffer.append_line("amove 1 1");
  auto records = compile();
  EXPECT_EQ(records.size(), 3000u);
  EXPECT_GE(driver.table_capacity(), 3000);
}

TEST_F(DriverTest, EscDuringTheCompileSkipsTheRun) {
  script({"amove 1 1", "amove 2 2"});
  sys.keyboard.push(platform::key_for_char(27));
  driver.compile_and_run();
  EXPECT_EQ(sys.context.interpreter.records_run(), 0);
  EXPECT_EQ(sys.context.graphics.pages_closed, 1);
  EXPECT_EQ(sys.context.abort.abort_flag(), 1);
}

TEST_F(DriverTest, BigfileRunsEachLineAtOnce) {
  sys.scratch.write("big.vel", "amove 1 1\namove 2 2\namove 3 3\n");
  sys.context.messages.set_line(7);
  sys.context.interpreter.mark_size_seen();  // as after SIZE: the lines run without a default page
  driver.run_bigfile("BIG.VEL");
  EXPECT_EQ(sys.context.interpreter.records_run(), 3);
  EXPECT_EQ(driver.line_count(), 0);
  driver.run_bigfile("NONE.VEL");
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{"7: Unable to open bigfile {NONE.VEL} "}));
  EXPECT_NE(sys.console.find("Reason: No such file or directory\n"), std::string::npos);
}

TEST_F(DriverTest, BigfileSkipsTheLinesOfBlocks) {
  sys.scratch.write("blk.vel", "amove 1 1\nbegin text\n\xff\xff\xff\x7f\xff\xff\xff\x7f\nhello\n"
                               "end text\namove 2 2\n");
  sys.context.messages.set_line(3);
  sys.context.interpreter.mark_size_seen();
  driver.run_bigfile("BLK.VEL");
  EXPECT_EQ(sys.context.interpreter.records_run(), 2);  // the two AMOVE lines
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{
                                "3: Blocks cannot run from a BIGFILE file, their lines are skipped "}));
}

TEST_F(DriverTest, InstallationPaths) {
  sys.context.startup.program_dir = "/opt/kvel/";
  EXPECT_EQ(driver.font_path("font.dat"), "/opt/kvel/font/font.dat");
  EXPECT_EQ(driver.exe_path("graph.hlp"), "/opt/kvel/exe/graph.hlp");
  EXPECT_EQ(driver.bgi_path(), "/opt/kvel/exe/");
  sys.system.environment["VEL_BGI"] = "/usr/share/bgi/";
  EXPECT_EQ(driver.bgi_path(), "/usr/share/bgi/");
}

}  // namespace
}  // namespace kvel::testing
