// The script buffer: line operations, loading files of any bytes, and saving through a private
// temporary file and the backup NAME.bak without ever losing the user's file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "test_system.h"

namespace kvel::testing {
namespace {

namespace fs = std::filesystem;

std::string path_in(const TestSystem& sys, const std::string& name) { return sys.scratch.file(name); }

// Line numbers start at 1. The texts are copied, so later edits to the buffer do not alter the
// result.
std::vector<std::string> lines_of(const TextBuffer& buffer) {
  std::vector<std::string> lines;
  for (int i = 1; i <= buffer.count(); ++i) lines.emplace_back(buffer.line_text(i));
  return lines;
}

// The buffer reference is bound after sys because members are initialised in the order they are
// declared. Each test gets its own fixture, and with it an empty scratch directory.
struct TextBufferTest : ::testing::Test {
  TestSystem sys;
  TextBuffer& buffer = sys.context.buffer;
  void SetUp() override { buffer.size_line_table(TextBuffer::kInitialCapacity); }
};

TEST_F(TextBufferTest, LineOperations) {
  buffer.insert_line(1, "b");
  buffer.insert_line(1, "a");
  buffer.append_line("c");
  EXPECT_TRUE(buffer.changed());
  buffer.replace_line(2, "B");
  buffer.delete_line(1);
  EXPECT_EQ(lines_of(buffer), (std::vector<std::string>{"B", "c"}));
  EXPECT_EQ(buffer.line_text(3), "[EOB]");
  EXPECT_EQ(buffer.line_text(4), "");
  EXPECT_EQ(buffer.line_text(0), "");
  buffer.release_lines();
  // No lines are left, so the deletion is refused with a message on the status row.
  buffer.delete_line(1);
  EXPECT_EQ(sys.row(25), " too few lines in file");
}

TEST_F(TextBufferTest, GrowsPastItsFirstCapacity) {
  for (int i = 1; i <= 2000; ++i) buffer.append_line(std::to_string(i));
  EXPECT_EQ(buffer.count(), 2000);
  EXPECT_EQ(buffer.line_text(1999), "1999");
  // Growth must leave at least ten entries to spare beyond the 2000 lines in use.
  EXPECT_GE(buffer.capacity(), 2010);
}

TEST_F(TextBufferTest, LoadKeepsLinesWholeAndAddsTheDefaults) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"450 characters", std::string(450, 'a') + "\nnext\n", {std::string(450, 'a'), "next"}},
      {"one line", "amove 1 1\n", {"amove 1 1", ""}},
      {"one line, no final newline", "amove 1 1", {"amove 1 1", ""}},
      {"no final newline", "a\nb", {"a", "b"}},
      {"empty file", "", {"size 24 18", ""}},
      {"blank lines kept", "a\n\n\nb\n", {"a", "", "", "b"}},
      {"CR LF ends", "a\r\nb\r\n", {"a", "b"}},
      {"a CR inside a line", "a\rb\nc\r", {"a\rb", "c\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys.scratch.write("in.vel", c.bytes);
    buffer.release_lines();
    buffer.load_script("in.vel");
    EXPECT_EQ(lines_of(buffer), c.lines);
    EXPECT_FALSE(buffer.changed());
  }
}

// Whatever a file holds, saving it without an edit writes it back byte for byte: long lines,
// CR LF ends, zero bytes, bytes that are not UTF-8, with or without a final line end.
TEST_F(TextBufferTest, ASaveWithoutAnEditWritesTheFileBackByteForByte) {
  std::string odd = std::string("nul\0in", 6) + "\xff\xfe\xc3(" + "\x80";
  std::vector<std::pair<std::string, std::string>> cases;
  for (int length : {198, 199, 200, 5000}) {
    std::string line(static_cast<std::size_t>(length), '!');
    std::string tag = std::to_string(length);
    cases.push_back({tag + " LF", line + "\nsize 1 1\n"});
    cases.push_back({tag + " CRLF", line + "\r\nsize 1 1\r\n"});
    cases.push_back({tag + " NUL and invalid UTF-8", odd + line + odd + "\n" + odd});
    cases.push_back({tag + " alone, no line end", line});
  }
  cases.push_back({"empty", ""});
  cases.push_back({"one line", "size 2 2\n"});
  cases.push_back({"one line, CR LF", "size 2 2\r\n"});
  cases.push_back({"only newlines", "\n\n\n"});
  cases.push_back({"mixed ends", "a\r\nb\nc\r\n"});
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    sys.scratch.write("f.vel", bytes);
    buffer.release_lines();
    buffer.load_script("f.vel");
    ASSERT_TRUE(buffer.save_script());
    EXPECT_EQ(sys.scratch.read("f.vel"), bytes);
  }
}

// Loaded lines lie in shared text blocks; a long line, or one read when no text block can be
// had, gets a block of its own. Either way the lines read back as they were, the save is byte
// for byte, releasing the lines gives back every byte, and edits of them (from text inside the
// buffer too) behave as on any line.
TEST_F(TextBufferTest, LoadedLinesInTextBlocksEditAndReleaseLikeAnyLine) {
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) {
    std::string line(static_cast<std::size_t>(i * 7919 % 97), static_cast<char>('a' + i % 26));
    if (i % 5000 == 17) line = std::string(TextBuffer::kLongLoadedLine + i % 3, 'L');
    if (i == 9000) line = std::string(30000, 'H');  // (below the size whose request is noted)
    lines.push_back(line);
    bytes += line + (i % 3 == 0 ? "\r\n" : "\n");
  }
  buffer.size_line_table(30000);  // the table itself stays
  for (int failing : {0, 2}) {
    SCOPED_TRACE(failing ? "no text block for the first line" : "text blocks");
    buffer.release_lines();
    const std::int64_t before = sys.context.memory.mem_in_use();
    sys.scratch.write("many.vel", bytes);
    sys.system.failing_allocations = failing;
    buffer.load_script("many.vel");
    ASSERT_EQ(lines_of(buffer), lines);
    ASSERT_TRUE(buffer.save_script());
    EXPECT_EQ(sys.scratch.read("many.vel"), bytes);
    buffer.release_lines();
    EXPECT_EQ(sys.context.memory.mem_in_use(), before);

    buffer.load_script("many.vel");
    std::vector<std::string> edited = lines;
    buffer.replace_line(2, buffer.line_text(2).substr(1));
    edited[1] = edited[1].substr(1);
    buffer.insert_line(4, buffer.line_text(9001));
    edited.insert(edited.begin() + 3, edited[9000]);
    buffer.delete_line(18);
    edited.erase(edited.begin() + 17);
    buffer.replace_line(1, "size 5 5");
    edited[0] = "size 5 5";
    buffer.delete_line(1);
    edited.erase(edited.begin());
    EXPECT_EQ(lines_of(buffer), edited);
  }
}

// Lines the editor adds to a CR LF file end with CR LF too; a last line without a line end
// gets one when a line comes after it.
TEST_F(TextBufferTest, NewLinesTakeTheFilesLineEnd) {
  sys.scratch.write("crlf.vel", "size 2 2\r\namove 1 1");
  buffer.load_script("crlf.vel");
  EXPECT_EQ(buffer.line_end(1), TextBuffer::LineEnd::CrLf);
  buffer.append_line("box 1 1");
  ASSERT_TRUE(buffer.save_script());
  EXPECT_EQ(sys.scratch.read("crlf.vel"), "size 2 2\r\namove 1 1\r\nbox 1 1\r\n");

  // An empty file's default lines are written once the user has typed after them.
  sys.scratch.write("empty.vel", "");
  buffer.release_lines();
  buffer.load_script("empty.vel");
  buffer.replace_line(2, "box 1 1");
  ASSERT_TRUE(buffer.save_script());
  EXPECT_EQ(sys.scratch.read("empty.vel"), "size 24 18\nbox 1 1");
}

// The name has no extension, so ".vel" is added before the file is looked for. The one-second
// pause is recorded by the fake clock rather than slept.
TEST_F(TextBufferTest, MissingFileOpensAsDefaultPageWithMessage) {
  buffer.load_script("plot");
  EXPECT_EQ(buffer.current_file(), "plot.vel");
  EXPECT_EQ(lines_of(buffer), (std::vector<std::string>{"size 24 18", ""}));
  EXPECT_EQ(sys.row(25), " Input file does not exist (plot.vel)");
  EXPECT_EQ(sys.system.delays, std::vector<int>{1000});
}

TEST_F(TextBufferTest, UnreadableFileIsReportedAndWaitsForAKey) {
  // The fault is answered before the disk is asked, so the reason shown is EACCES although no such
  // file was created.
  sys.files.fail_opens = 1;
  sys.files.error = EACCES;
  sys.keyboard.type("\r");
  buffer.load_script("locked.vel");
  EXPECT_NE(sys.console.find("0: Unable to open input file {locked.vel} \n"
                             "Reason: Permission denied\n"),
            std::string::npos);
  EXPECT_EQ(sys.row(25), " Press return to continue");
  // Nothing pending shows that the wait really took the RETURN typed above.
  EXPECT_EQ(sys.keyboard.pending(), 0u);
  EXPECT_EQ(lines_of(buffer), (std::vector<std::string>{"size 24 18", ""}));
}

TEST_F(TextBufferTest, FindsTheFileWhateverItsCaseAndSavesItUnderItsOwnName) {
  sys.scratch.write("MyPlot.Vel", "size 10 10\nbox 1 1\n");
  buffer.load_script("MYPLOT.vel");
  ASSERT_EQ(buffer.line_text(2), "box 1 1");
  buffer.replace_line(2, "box 2 2");
  EXPECT_TRUE(buffer.save_script());
  EXPECT_EQ(sys.scratch.read("MyPlot.Vel"), "size 10 10\nbox 2 2\n");
  EXPECT_FALSE(sys.scratch.exists("MYPLOT.vel"));
  EXPECT_EQ(sys.scratch.read("MyPlot.Vel.bak"), "size 10 10\nbox 1 1\n");
}

TEST_F(TextBufferTest, TwoSavesKeepTheFirstInTheBackup) {
  buffer.load_script("new.vel");
  ASSERT_TRUE(buffer.save_script());
  EXPECT_FALSE(sys.scratch.exists("new.vel.bak"));  // no earlier file to back up
  buffer.replace_line(1, "size 5 5");
  ASSERT_TRUE(buffer.save_script());
  EXPECT_EQ(sys.scratch.read("new.vel.bak"), "size 24 18\n\n");
  EXPECT_EQ(sys.scratch.read("new.vel"), "size 5 5\n\n");
  buffer.replace_line(1, "size 6 6");
  ASSERT_TRUE(buffer.save_script());
  EXPECT_EQ(sys.scratch.read("new.vel.bak"), "size 5 5\n\n");
  EXPECT_EQ(sys.scratch.read("new.vel"), "size 6 6\n\n");
  EXPECT_EQ(sys.scratch.names(), (std::vector<std::string>{"new.vel", "new.vel.bak"}));
  EXPECT_EQ(sys.row(25).substr(0, 8), " F1-Help");
}

// Every way the save can fail leaves the user's file as it was, keeps the buffer and its
// changed flag, says what happened and leaves nothing of its own behind but, when the failure
// comes after it, the backup of the old file.
TEST_F(TextBufferTest, FailedSavesNeverLoseTheScript) {
  struct Case {
    const char* name;
    std::function<void(FaultyFileSystem&)> inject;
    const char* console_text;
    bool backup_made;
  };
  const Case cases[] = {
      {"create fails", [](FaultyFileSystem& f) { f.fail_creates = 1; },
       "Unable to open output file VELVEL.TMP: No space left on device", false},
      {"first write fails", [](FaultyFileSystem& f) { f.fail_writes = 1; },
       "Unable to write line 1 {size 3 3} ", false},
      {"write of the last line fails", [](FaultyFileSystem& f) {
         f.fail_writes = 1;
         f.writes_before_failure = 3;
       },
       "Unable to write line 2 {box 9 9} ", false},
      {"flush fails", [](FaultyFileSystem& f) { f.fail_flushes = 1; },
       "Unable to close output file VELVEL.TMP: No space left on device", false},
      {"close fails", [](FaultyFileSystem& f) { f.fail_closes = 1; },
       "Unable to close output file VELVEL.TMP: No space left on device", false},
      {"the backup's rename fails", [](FaultyFileSystem& f) { f.fail_renames = 1; },
       "Unable to keep the old file as {plot.vel.bak}: No space left on device", false},
      {"no link and no room for a copy", [](FaultyFileSystem& f) {
         f.fail_links = 1;
         f.fail_writes = 1;
         f.writes_before_failure = 4;  // the new text's two lines and their ends
       },
       "Unable to keep the old file as {plot.vel.bak}: No space left on device", false},
      {"final rename fails", [](FaultyFileSystem& f) {
         f.fail_renames = 1;
         f.renames_before_failure = 1;
       },
       "Unable to rename VELVEL.TMP to output file: No space left on device", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSystem fresh;
    TextBuffer& b = fresh.context.buffer;
    fresh.scratch.write("plot.vel", "size 10 10\nbox 1 1\n");
    b.load_script("plot.vel");
    b.replace_line(1, "size 3 3");
    b.replace_line(2, "box 9 9");
    b.mark_changed();
    c.inject(fresh.files);
    EXPECT_FALSE(b.save_script());
    EXPECT_TRUE(b.changed());
    EXPECT_EQ(lines_of(b), (std::vector<std::string>{"size 3 3", "box 9 9"}));
    EXPECT_NE(fresh.console.find(c.console_text), std::string::npos) << fresh.console;
    EXPECT_EQ(fresh.scratch.read("plot.vel"), "size 10 10\nbox 1 1\n");
    if (c.backup_made) {
      EXPECT_EQ(fresh.scratch.names(), (std::vector<std::string>{"plot.vel", "plot.vel.bak"}));
      EXPECT_EQ(fresh.scratch.read("plot.vel.bak"), "size 10 10\nbox 1 1\n");
    } else {
      EXPECT_EQ(fresh.scratch.names(), std::vector<std::string>{"plot.vel"});
    }
    // The status line says why, not only the console.
    EXPECT_NE(fresh.row(25).find("No space left on device"), std::string::npos) << fresh.row(25);
    // Once the disk recovers, the next save goes through.
    EXPECT_TRUE(b.save_script());
    EXPECT_EQ(fresh.scratch.read("plot.vel"), "size 3 3\nbox 9 9\n");
    EXPECT_EQ(fresh.scratch.read("plot.vel.bak"), "size 10 10\nbox 1 1\n");
  }
}

// The backup is the old file itself (a hard link) or, on a file system without links, a copy
// with its permissions; either way an earlier backup is replaced, and a backup name taken by
// something that is not a file stops the save before the old file could be lost.
TEST_F(TextBufferTest, TheBackupIsALinkOrACopyOfTheOldFile) {
  for (bool links : {true, false}) {
    SCOPED_TRACE(links ? "hard links" : "no hard links");
    TestSystem fresh;
    TextBuffer& b = fresh.context.buffer;
    fresh.scratch.write("plot.vel", "old\n");
    ::chmod(fresh.scratch.file("plot.vel").c_str(), 0640);
    fresh.scratch.write("plot.vel.bak", "older\n");
    struct stat before {};
    ::stat(fresh.scratch.file("plot.vel").c_str(), &before);
    b.load_script("plot.vel");
    b.replace_line(1, "new");
    if (!links) fresh.files.fail_links = 1;
    ASSERT_TRUE(b.save_script());
    EXPECT_EQ(fresh.scratch.read("plot.vel"), "new\n");
    EXPECT_EQ(fresh.scratch.read("plot.vel.bak"), "old\n");
    struct stat backup {}, saved {};
    ::stat(fresh.scratch.file("plot.vel.bak").c_str(), &backup);
    ::stat(fresh.scratch.file("plot.vel").c_str(), &saved);
    EXPECT_EQ(backup.st_ino == before.st_ino, links);
    EXPECT_EQ(backup.st_mode & 07777, 0640u);
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    EXPECT_EQ(fresh.scratch.names(), (std::vector<std::string>{"plot.vel", "plot.vel.bak"}));
  }
  fs::remove(path_in(sys, "plot.vel.bak"));
  sys.scratch.write("plot.vel", "old\n");
  fs::create_directory(path_in(sys, "plot.vel.bak"));
  buffer.load_script("plot.vel");
  buffer.replace_line(1, "new");
  EXPECT_FALSE(buffer.save_script());
  EXPECT_EQ(sys.scratch.read("plot.vel"), "old\n");
  EXPECT_EQ(sys.scratch.names(), (std::vector<std::string>{"plot.vel", "plot.vel.bak"}));
  EXPECT_NE(sys.row(25).find("Unable to keep the old file as {plot.vel.bak}"), std::string::npos)
      << sys.row(25);
}

// The temporary file is new and private: a link planted under any name beside the script is
// never written through, and until the save is complete only its owner may read it.
TEST_F(TextBufferTest, TheTemporaryFileIsNewAndPrivate) {
  sys.scratch.write("plot.vel", "old\n");
  ::chmod(sys.scratch.file("plot.vel").c_str(), 0600);
  sys.scratch.write("elsewhere", "keep\n");
  for (const char* planted : {"velvel.tmp", "velvel.bak"})
    fs::create_symlink(sys.scratch.file("elsewhere"), path_in(sys, planted));
  buffer.load_script("plot.vel");
  buffer.replace_line(1, "secret");
  unsigned temporary_mode = 0;
  sys.files.after_operation = [&](int, std::string_view) {
    for (const std::string& name : sys.scratch.names())
      if (name.find(".kvel-") != std::string::npos) {
        struct stat st {};
        ::stat(sys.scratch.file(name).c_str(), &st);
        temporary_mode |= st.st_mode & 0777;
      }
  };
  ASSERT_TRUE(buffer.save_script());
  EXPECT_EQ(temporary_mode, 0600u);
  EXPECT_EQ(sys.scratch.read("elsewhere"), "keep\n");
  EXPECT_EQ(sys.scratch.read("plot.vel"), "secret\n");
}

// Saving on Linux: through symbolic links, keeping the permissions, in the target's own
// directory, and never over something that is not a plain file or that may not be written.
struct SaveOnDiskTest : TextBufferTest {
  std::string path(const std::string& name) const { return sys.scratch.file(name); }
  unsigned mode_of(const std::string& name) const {
    struct stat st {};
    ::stat(path(name).c_str(), &st);
    // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640. If stat
    // fails, the zeroed structure gives 0.
    return st.st_mode & 07777;
  }
  void edit(const std::string& name) {
    buffer.release_lines();
    buffer.load_script(name);
    buffer.replace_line(1, "size 5 5");
    buffer.mark_changed();
  }
};

TEST_F(SaveOnDiskTest, ADirectoryOfTheScriptsNameIsLeftAlone) {
  fs::create_directory(path("plot.vel"));
  sys.scratch.write("plot.vel/inside", "x");
  buffer.set_file_name("plot.vel");
  buffer.insert_line(1, "size 5 5");
  EXPECT_FALSE(buffer.save_script());
  EXPECT_TRUE(fs::is_directory(path("plot.vel")));
  EXPECT_EQ(sys.scratch.read("plot.vel/inside"), "x");
  EXPECT_EQ(sys.scratch.names(), std::vector<std::string>{"plot.vel"});
  EXPECT_EQ(sys.row(25), " Unable to save {plot.vel}: not a regular file, file not saved");
}

TEST_F(SaveOnDiskTest, ASymbolicLinkIsSavedThroughToItsTarget) {
  fs::create_directory(path("real"));
  sys.scratch.write("real/target.vel", "size 1 1\nbox 1 1\n");
  fs::create_symlink("real/target.vel", path("link.vel"));
  edit("link.vel");
  ASSERT_TRUE(buffer.save_script());
  EXPECT_TRUE(fs::is_symlink(path("link.vel")));
  EXPECT_EQ(sys.scratch.read("real/target.vel"), "size 5 5\nbox 1 1\n");
  // The backup and the temporary file live beside the target.
  EXPECT_EQ(sys.scratch.read("real/target.vel.bak"), "size 1 1\nbox 1 1\n");
  EXPECT_EQ(sys.scratch.names(), (std::vector<std::string>{"link.vel", "real"}));
  EXPECT_EQ(sys.scratch.names("real"), (std::vector<std::string>{"target.vel", "target.vel.bak"}));
}

TEST_F(SaveOnDiskTest, AScriptInAnotherDirectoryIsWrittenThere) {
  fs::create_directory(path("sub"));
  sys.scratch.write("sub/plot.vel", "size 1 1\nbox 1 1\n");
  edit("sub/plot.vel");
  ASSERT_TRUE(buffer.save_script());
  EXPECT_EQ(sys.scratch.read("sub/plot.vel"), "size 5 5\nbox 1 1\n");
  EXPECT_EQ(sys.scratch.read("sub/plot.vel.bak"), "size 1 1\nbox 1 1\n");
  EXPECT_EQ(sys.scratch.names(), std::vector<std::string>{"sub"});
}

TEST_F(SaveOnDiskTest, ThePermissionsAreKept) {
  for (unsigned mode : {0600u, 0640u, 0755u}) {
    SCOPED_TRACE(mode);
    // All three modes let the owner write, so each pass can overwrite the file the previous one
    // left.
    sys.scratch.write("plot.vel", "size 1 1\nbox 1 1\n");
    fs::permissions(path("plot.vel"), static_cast<fs::perms>(mode));
    edit("plot.vel");
    ASSERT_TRUE(buffer.save_script());
    // The save puts a newly created file under the script's name, so the old mode has to be
    // carried over to it.
    EXPECT_EQ(mode_of("plot.vel"), mode);
    EXPECT_EQ(sys.scratch.read("plot.vel"), "size 5 5\nbox 1 1\n");
  }
}

TEST_F(SaveOnDiskTest, AReadOnlyFileIsNotOverwritten) {
  sys.scratch.write("plot.vel", "size 1 1\nbox 1 1\n");
  fs::permissions(path("plot.vel"), static_cast<fs::perms>(0444));
  edit("plot.vel");
  EXPECT_FALSE(buffer.save_script());
  EXPECT_TRUE(buffer.changed());
  EXPECT_EQ(sys.scratch.read("plot.vel"), "size 1 1\nbox 1 1\n");
  EXPECT_EQ(mode_of("plot.vel"), 0444u);
  EXPECT_EQ(sys.scratch.names(), std::vector<std::string>{"plot.vel"});
  EXPECT_EQ(sys.row(25), " Unable to save {plot.vel}: read-only file, file not saved");
}

}  // namespace
}  // namespace kvel::testing
