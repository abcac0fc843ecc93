// The block-line reader walks a compiled block's lines and stops at its end line.
#include <gtest/gtest.h>

#include "lang/block_lines.h"
#include "base/tokenizer.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

struct BlockLinesTest : ::testing::Test {
  TestSystem sys;
  Driver& driver = sys.context.driver;
  BlockLineReader reader{sys.context.program, sys.context.tokenizer, sys.context.messages};

  void compile(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) sys.context.buffer.append_line(line);
    driver.compile_pass();
  }
  // The hand-over of the interpreter for the BEGIN record on `line`.
  BlockPosition begin_at(int line) {
    return {driver.record(line), record_layout::kBeginOperands, line};
  }
  // Reads the block as a graph or key block does; every line's tokens joined by "|".
  std::vector<std::string> read_block(BlockPosition& position) {
    std::vector<std::string> lines;
    TokenTable tokens;
    reader.clear_tokens();
    while (reader.next_block_line(position, tokens)) {
      std::string joined;
      for (int i = 1; i <= tokens.count(); ++i) joined += (i > 1 ? "|" : "") + std::string(tokens[i]);
      lines.push_back(joined);
      if (!reader.check_block_record(position)) break;
    }
    return lines;
  }
  void TearDown() override { driver.release_records(); }
};

TEST_F(BlockLinesTest, GraphBlockLinesAreTokenizedAndTheLineEndsAtTheEndLine) {
  compile({"size 10 10", "begin graph", "  size 8 6", "  xaxis min 0 max \"a b\"", "",
           "end graph", "amove 1 1"});
  BlockPosition position = begin_at(2);
  std::vector<std::string> lines = read_block(position);
  // The first two lines are the hand-over: the word after the type and the BEGIN record.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "SIZE|8|6");
  EXPECT_EQ(lines[3], "XAXIS|MIN|0|MAX|\"a b\"");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(position.line, 6);  // the END GRAPH line
  EXPECT_EQ(sys.context.messages.errors(), 0);
}

TEST_F(BlockLinesTest, EmptyBlockAndTokensBeyondTheCountReadAsBlanks) {
  compile({"begin key", "end key"});
  BlockPosition position = begin_at(1);
  TokenTable tokens;
  int lines = 0;
  while (reader.next_block_line(position, tokens)) {
    ++lines;
    EXPECT_EQ(tokens[3], " ");
    if (!reader.check_block_record(position)) break;
  }
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(position.line, 2);
}

TEST_F(BlockLinesTest, ARecordThatIsNoBlockLineIsReportedAndEndsTheBlock) {
  compile({"amove 1 1"});
  BlockPosition position{driver.record(1), 0, 1};
  EXPECT_FALSE(reader.check_block_record(position));
  std::vector<std::string> messages = sys.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "1: Expecting another text in pcode (5) , got 2 ");
}

TEST_F(BlockLinesTest, AnUnendedBlockStopsAtTheEndOfTheProgram) {
  compile({"begin graph", "size 3 3"});
  BlockPosition position = begin_at(1);
  std::vector<std::string> lines = read_block(position);
  EXPECT_EQ(lines.size(), 3u);
  // The reader never walks past the last record, whatever the words it meets.
  BlockPosition damaged{{}, -5, 7};
  std::string text;
  EXPECT_FALSE(reader.next_block_text(damaged, text));
}

TEST_F(BlockLinesTest, TextWalkKeepsLinesWhole) {
  compile({"begin text", "a  b ! not a comment here", "end text"});
  BlockPosition position = begin_at(1);
  std::vector<std::string> texts;
  std::string text;
  while (reader.next_block_text(position, text)) {
    texts.push_back(text);
    if (!reader.check_block_record(position)) break;
  }
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2], "a  b ! not a comment here");
  EXPECT_EQ(position.line, 3);
}

}  // namespace
}  // namespace kvel::testing
