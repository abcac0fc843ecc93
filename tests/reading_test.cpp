// Reading the files a script names: only regular files are opened, and data files, BIGFILE
// datasets and EPS pictures are read with a question to stop every few milliseconds of
// reading.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "graph/data_file.h"
#include "platform/files.h"
#include "platform/text_reader.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

// A stop question answered by the test.
struct AnsweredStop final : platform::StopCheck {
  explicit AnsweredStop(std::function<bool()> a) : answer(std::move(a)) {}
  bool stop_requested() override { return answer(); }
  std::function<bool()> answer;
};

using platform::TextReader;

TEST(ReadingTest, OnlyRegularFilesAreOpened) {
  ScratchDirectory scratch;
  platform::FileSystem files(scratch.path());
  scratch.write("plain.dat", "1 2\n");
  ASSERT_EQ(::mkfifo(scratch.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch.file("dir"));
  std::filesystem::create_symlink("/dev/zero", scratch.file("zero-link"));
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {{"plain.dat", 0},
                        {"fifo", platform::kNotRegularFile},  // would block in open
                        {"dir", EISDIR},
                        {"zero-link", platform::kNotRegularFile},
                        {"/dev/zero", platform::kNotRegularFile},
                        {"/dev/urandom", platform::kNotRegularFile},
                        {"missing", ENOENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int error = -1;
    platform::File file = files.open_read(c.name, error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(file.is_open(), c.error == 0);
  }
  EXPECT_STREQ(platform::error_text(platform::kNotRegularFile), "Not a regular file");
}

// Pieces of a limited length, every byte as it is (zero bytes too), and the question to stop
// asked once every kPollBytes bytes, which ends the reading when it says so.
TEST(ReadingTest, TheTextReaderCutsPiecesAndAsksToStop) {
  ScratchDirectory scratch;
  platform::FileSystem files(scratch.path());
  const std::string bytes = "ab\n" + std::string(10, 'c') + std::string("\nd\0e\n", 5);
  scratch.write("text", bytes);
  int error = 0;
  platform::File file = files.open_read("text", error);
  TextReader reader(file.stream());
  std::vector<std::string> pieces;
  std::string piece;
  while (reader.next(piece, 4)) pieces.push_back(piece);
  EXPECT_EQ(pieces, (std::vector<std::string>{"ab\n", "cccc", "cccc", "cc\n",
                                              std::string("d\0e\n", 4)}));
  EXPECT_EQ(reader.end(), TextReader::End::kEndOfFile);

  const std::size_t size = 10 * TextReader::kPollBytes + 7;
  scratch.write("big", std::string(size, '\n'));
  for (int stop_at : {0, 3}) {
    SCOPED_TRACE(stop_at);
    platform::File big = files.open_read("big", error);
    int asked = 0;
    AnsweredStop stop([&] { return ++asked == stop_at; });
    TextReader polled(big.stream(), &stop);
    std::size_t read = 0;
    while (polled.next(piece, 199)) read += piece.size();
    if (stop_at == 0) {
      EXPECT_EQ(read, size);
      EXPECT_EQ(asked, 10);
      EXPECT_EQ(polled.end(), TextReader::End::kEndOfFile);
    } else {
      EXPECT_EQ(asked, 3);
      EXPECT_LT(read, 3 * TextReader::kPollBytes);
      EXPECT_EQ(polled.end(), TextReader::End::kStopped);
    }
  }
}

struct DataReadingTest : ::testing::Test {
  TestSystem sys;
  Messages& messages = sys.context.messages;
};

// A large data file (of lines with no value, which never fill the points) is read with the
// abort test asked every few milliseconds of reading; its answer stops the reading.
TEST_F(DataReadingTest, TheAbortKeyStopsTheReadingOfALargeDataFile) {
  std::string text(40 * TextReader::kPollBytes, '\n');
  text += "1 2 3\n";
  sys.scratch.write("big.dat", text);
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "read through");
    int asked = 0;
    AnsweredStop stop([&] {
      ++asked;
      return stopped;
    });
    graph::ScratchValues values(sys.context.memory);
    graph::read_data_file(sys.files, messages, "big.dat", false, values, &stop);
    EXPECT_EQ(values.size(), stopped ? 0 : 3);
    EXPECT_EQ(asked, stopped ? 1 : 40);
    graph::BigfileStream stream(sys.files, messages, &stop);
    ASSERT_TRUE(stream.open("big.dat"));
    double x = 0, y = 0;
    bool missing = false;
    EXPECT_EQ(stream.next(x, y, missing), !stopped);
    EXPECT_EQ(asked, stopped ? 2 : 80);
  }
}

}  // namespace
}  // namespace kvel::testing
