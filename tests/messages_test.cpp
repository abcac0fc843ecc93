// The message routine: line assembly, numbering, the source echo and the 50-line list.
#include <gtest/gtest.h>

#include "test_system.h"

namespace kvel::testing {
namespace {

struct MessagesTest : ::testing::Test {
  TestSystem sys;
  Messages& messages = sys.context.messages;
  void SetUp() override {
    sys.context.buffer.insert_line(1, "size 10 10");
    sys.context.buffer.insert_line(2, "amove 2 2");
    sys.context.buffer.insert_line(3, "box 3 2 fill grey20");
  }
};

TEST_F(MessagesTest, PiecesWithoutNewlineMakeOneLineCountedOnce) {
  messages.set_line(2);
  messages.emit_message("Unable ");
  messages.emit_message("to open ");
  messages.emit_message("input file {%s} ", "A.DAT");
  EXPECT_EQ(messages.stored_count(), 1);  // only the echo, which ends in its own newline
  messages.emit_message("\n");
  EXPECT_EQ(messages.errors(), 1);
  ASSERT_EQ(messages.stored_count(), 2);
  EXPECT_EQ(messages.stored_line(1), "=== amove 2 2");
  EXPECT_EQ(messages.stored_line(2), "2: Unable to open input file {A.DAT} ");
  EXPECT_EQ(sys.console, "=== amove 2 2\n2: Unable to open input file {A.DAT} \n");
}

TEST_F(MessagesTest, EchoOnlyBeforeTheFirstMessageOfALine) {
  messages.set_line(3);
  messages.emit_message("first\n");
  messages.emit_message("second\n");
  messages.set_line(1);
  messages.emit_message("third\n");
  std::vector<std::string> lines;
  for (int i = 1; i <= messages.stored_count(); ++i) lines.emplace_back(messages.stored_line(i));
  EXPECT_EQ(lines, (std::vector<std::string>{"=== box 3 2 fill grey20", "3: first", "3: second",
                                              "=== size 10 10", "1: third"}));
  EXPECT_EQ(messages.errors(), 3);
}

TEST_F(MessagesTest, TraceFlagSuppressesTheEcho) {
  sys.context.startup.trace_flag = 1;
  messages.set_line(1);
  messages.emit_message("Source | %s \n", "size 10 10");
  ASSERT_EQ(messages.stored_count(), 1);
  EXPECT_EQ(messages.stored_line(1), "1: Source | size 10 10 ");
}

TEST_F(MessagesTest, ListKeepsFiftyLinesAndShowsTheRest) {
  sys.context.startup.trace_flag = 1;
  for (int i = 1; i <= 51; ++i) {
    messages.set_line(i);
    messages.emit_message("message %d\n", i);
  }
  EXPECT_EQ(messages.stored_count(), 50);
  EXPECT_EQ(messages.stored_line(50), "50: message 50");
  EXPECT_EQ(messages.errors(), 51);
  EXPECT_NE(sys.console.find("51: message 51\n"), std::string::npos);

  // The next compile overwrites the old entries.
  messages.clear_for_compile();
  messages.emit_message("again\n");
  EXPECT_EQ(messages.stored_count(), 1);
  EXPECT_EQ(messages.stored_line(1), "51: again");
}

// The driver resets the count and the list at each compile, one operation each: neither touches
// what the other keeps, and the line number stays until it is set again.
TEST_F(MessagesTest, CountAndListAreResetApart) {
  messages.set_line(2);
  messages.emit_message("one\n");
  messages.emit_message("two\n");
  messages.reset_errors();
  EXPECT_EQ(messages.errors(), 0);
  EXPECT_EQ(messages.stored_count(), 3);  // the echo and both lines
  messages.emit_message("three\n");     // same line: no second echo
  EXPECT_EQ(messages.errors(), 1);
  EXPECT_EQ(messages.stored_count(), 4);

  messages.clear_for_compile();
  EXPECT_EQ(messages.errors(), 1);
  EXPECT_EQ(messages.stored_count(), 0);
  EXPECT_EQ(messages.line(), 2);
  messages.emit_message("four\n");  // a new compile echoes the source line again
  std::vector<std::string> lines;
  for (int i = 1; i <= messages.stored_count(); ++i) lines.emplace_back(messages.stored_line(i));
  EXPECT_EQ(lines, (std::vector<std::string>{"=== amove 2 2", "2: four"}));
  EXPECT_EQ(messages.errors(), 2);
}

TEST_F(MessagesTest, LongTextIsCutAndPendingTextIsBounded) {
  sys.context.startup.trace_flag = 1;
  std::string long_text(300, 'x');
  messages.set_line(7);
  // Cut at 80 characters; the newline that ended the text still ends the line.
  messages.emit_message("Unable to open {%s}\n", long_text.c_str());
  messages.emit_message("next\n");
  ASSERT_EQ(messages.stored_count(), 2);
  EXPECT_EQ(messages.stored_line(1), "7: Unable to open {" + std::string(79 - 16, 'x'));
  EXPECT_EQ(messages.stored_line(2), "7: next");
  EXPECT_EQ(messages.errors(), 2);

  // A long text without a newline stays open.
  messages.emit_message("%s", long_text.c_str());
  messages.emit_message("\n");
  ASSERT_EQ(messages.stored_count(), 3);
  EXPECT_EQ(messages.stored_line(3), "7: " + std::string(80, 'x'));

  // Pending text that would pass 170 characters is emptied before the new piece is added.
  messages.emit_message("%s", std::string(80, 'a').c_str());  // "7: " + 80 = 83
  messages.emit_message("%s", std::string(80, 'b').c_str());  // 163
  messages.emit_message("%s", std::string(20, 'c').c_str());  // 183 > 170: emptied first
  messages.emit_message("\n");
  ASSERT_EQ(messages.stored_count(), 4);
  EXPECT_EQ(messages.stored_line(4), std::string(20, 'c'));
}

// The parser and the expression compiler format their messages themselves: a long one keeps
// the newline its format ended with, so it neither merges with the next nor stays unshown.
TEST_F(MessagesTest, ALongMessageFormattedByItsCallerKeepsItsNewline) {
  sys.context.startup.trace_flag = 1;
  messages.set_line(4);
  messages.emit_formatted("Unrecognized command verb {" + std::string(60, 'V') + "} \n", true);
  messages.emit_formatted("next \n", true);
  ASSERT_EQ(messages.stored_count(), 2);
  EXPECT_EQ(messages.stored_line(1), "4: Unrecognized command verb {" + std::string(52, 'V'));
  EXPECT_EQ(messages.stored_line(2), "4: next ");
}

TEST_F(MessagesTest, EchoOfAVeryLongSourceLineIsCutToFit) {
  sys.context.buffer.insert_line(4, std::string(199, 'q'));
  messages.set_line(4);
  messages.emit_message("bad\n");
  ASSERT_EQ(messages.stored_count(), 2);
  EXPECT_EQ(messages.stored_line(1).size(), 169u);
  EXPECT_EQ(messages.stored_line(2), "4: bad");
}

}  // namespace
}  // namespace kvel::testing
