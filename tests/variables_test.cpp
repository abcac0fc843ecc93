// The variable store: indices and types of names, local naming, frames, the run-time index
// checks and the messages at the limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/variables.h"
#include "low_layers.h"

namespace kvel::testing {
namespace {

// Checks a variable store through its public calls, with a fresh set of low layers for each test.
// Names map to indices, globals from 0 and locals from 200, and the indices reach values either in
// the global slots or in the current local frame. Errors do not stop the store: it reports a
// message and carries on, so the tests compare both the values read and the stored messages.
// Memory tests read the use counter of the same low layers before and after an action.
struct VariablesTest : ::testing::Test {
  LowLayers low;
  Variables& variables = low.variables;

  // Stored messages begin with the current line number, so every expected text below starts with
  // "4: ".
  void SetUp() override { low.messages.set_line(4); }

  std::vector<std::string> messages() const { return low.stored_messages(); }
};

struct NameCase {
  const char* name;
  int index;
  int type;
};

// Indices follow the order of creation and both types share one numbering; a trailing $ makes the
// name a string.
TEST_F(VariablesTest, GlobalsAndLocalsGetTheirIndicesAndTypes) {
  const NameCase globals[] = {{"X", 0, kTypeNumber}, {"NAME$", 1, kTypeString}, {"Y2", 2, 1}};
  for (const NameCase& c : globals) {
    VariableRef v = variables.create_variable(c.name);
    EXPECT_EQ(v.index, c.index) << c.name;
    EXPECT_EQ(v.type, c.type) << c.name;
  }
  // This name exists in both tables later, so the lookup of B$ can show which table wins: 201
  // rather than 3.
  variables.create_variable("B$");  // a global B$, index 3
  variables.begin_local_names();
  const NameCase locals[] = {{"A", 200, kTypeNumber}, {"B$", 201, kTypeString}};
  for (const NameCase& c : locals) {
    VariableRef v = variables.create_variable(c.name);
    EXPECT_EQ(v.index, c.index) << c.name;
    EXPECT_EQ(v.type, c.type) << c.name;
  }
  EXPECT_EQ(variables.find_variable("B$").index, 201);  // locals are searched first
  EXPECT_EQ(variables.find_variable("X").index, 0);
  EXPECT_EQ(variables.find_variable("Q").index, -1);
  // The type comes from the spelling of the name, so it is set even for a name that was never
  // created.
  EXPECT_EQ(variables.find_variable("Q$").type, kTypeString);
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

// Local naming has three steps: after begin new names are local, after end they are global while
// the locals can still be found, and after clear the locals are forgotten.
TEST_F(VariablesTest, LocalNamingPhases) {
  variables.begin_local_names();
  variables.create_variable("P");
  variables.end_local_names();
  EXPECT_EQ(variables.find_variable("P").index, 200);    // the body finds its parameter
  EXPECT_EQ(variables.create_variable("G").index, 0);   // other new names are global
  EXPECT_EQ(variables.find_or_create_variable("P").index, 200);
  EXPECT_EQ(variables.find_or_create_variable("H").index, 1);
  variables.clear_local_names();
  EXPECT_EQ(variables.find_variable("P").index, -1);
  variables.begin_local_names();
  EXPECT_EQ(variables.create_variable("Q").index, 200);  // numbering starts again
}

// Only D followed by a number from 1 to 99 counts, so D0, D100 and DX are passed over. The skipped
// names still use up indices: X takes 201 and D0 takes 202, which puts D12 at 203.
TEST_F(VariablesTest, DatasetLocals) {
  variables.begin_local_names();
  for (const char* name : {"D1", "X", "D0", "D12", "D100", "DX", "D99"})
    variables.create_variable(name);
  std::vector<std::pair<int, int>> found;
  for (const DatasetLocal& d : variables.find_dataset_locals()) found.emplace_back(d.index, d.dataset);
  EXPECT_EQ(found, (std::vector<std::pair<int, int>>{{200, 1}, {203, 12}, {206, 99}}));
}

// Unset numbers read as 0 without a message. An unset global string empties the caller's text,
// while an unset local string leaves it alone; both report.
TEST_F(VariablesTest, UnsetValues) {
  EXPECT_EQ(variables.get_number(5).number(), 0);
  std::string text = "old";
  variables.get_string(6, text);
  EXPECT_EQ(text, "");
  variables.push_local_frame();
  text = "old";
  variables.get_string(201, text);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(variables.get_number(200).number(), 0);
  variables.pop_local_frame();
  EXPECT_EQ(messages(), (std::vector<std::string>{"4: String Variable not defined 6 ",
                                                   "4: ERROR, variable not defined"}));
}

TEST_F(VariablesTest, ValuesAreKeptAsTheirEightBytes) {
  variables.set_number(3, ExprValue::from_number(2.5));
  variables.set_number(4, ExprValue::from_packed(-7));
  EXPECT_EQ(variables.get_number(3).number(), 2.5);
  EXPECT_EQ(variables.get_number(4).packed(), -7);
  // The packed -7 fills only the low 32 bits (2^32 - 7 = 0xFFFFFFF9); the sign is not extended
  // into the upper half.
  EXPECT_EQ(variables.get_number(4).bits, 0xFFFFFFF9u);
  variables.set_string(3, "text");
  std::string text;
  variables.get_string(3, text);
  EXPECT_EQ(text, "text");
  EXPECT_EQ(variables.get_number(3).number(), 2.5);  // the other slot of the index
}

// Both texts have five characters, so the memory in use stays equal only if the first copy is
// released on reassignment.
TEST_F(VariablesTest, StringAssignedTwiceKeepsOneCopy) {
  variables.set_string(2, "first");
  std::int32_t after_first = low.memory.mem_in_use();
  variables.set_string(2, "later");
  EXPECT_EQ(low.memory.mem_in_use(), after_first);
  std::string text;
  variables.get_string(2, text);
  EXPECT_EQ(text, "later");
}

TEST_F(VariablesTest, FramesNestAndRestore) {
  ASSERT_TRUE(variables.push_local_frame());
  variables.set_number(200, ExprValue::from_number(1));
  variables.set_string(201, "outer");
  ASSERT_TRUE(variables.push_local_frame());
  EXPECT_EQ(variables.get_number(200).number(), 0);  // a fresh frame is zero-filled
  variables.set_number(200, ExprValue::from_number(2));
  variables.set_string(201, "inner");
  variables.pop_local_frame();
  EXPECT_EQ(variables.get_number(200).number(), 1);
  std::string text;
  variables.get_string(201, text);
  EXPECT_EQ(text, "outer");
  variables.pop_local_frame();
  EXPECT_FALSE(variables.frame_active());
  // One pop more than the pushes is reported and changes nothing else; it gives the only message
  // of this test.
  variables.pop_local_frame();
  EXPECT_EQ(messages(), std::vector<std::string>{"4: Cannot free local as none saved "});
}

// A popped frame's strings are freed at once; the cleared frame is kept for the next call
// until the end of the run gives it back.
TEST_F(VariablesTest, PoppedFramesReleaseTheirMemory) {
  std::int32_t before = low.memory.mem_in_use();
  variables.push_local_frame();
  // Measured after the push, so the frame's own memory is included and the comparison after the
  // pop isolates the string.
  std::int32_t empty_frame = low.memory.mem_in_use();
  variables.set_string(205, "a string of the frame");
  variables.pop_local_frame();
  EXPECT_EQ(low.memory.mem_in_use(), empty_frame);
  variables.release_spare_frames();
  EXPECT_EQ(low.memory.mem_in_use(), before);
}

// A frame used before reads as a fresh one in every slot, at any depth, and reuse allocates
// nothing new.
TEST_F(VariablesTest, ReusedFramesReadAsFresh) {
  // Each round goes one frame deeper, so the later rounds mix reused frames with one new one, and
  // three used frames are left at the end.
  for (int depth = 1; depth <= 3; ++depth) {
    for (int k = 0; k < depth; ++k) {
      ASSERT_TRUE(variables.push_local_frame());
      variables.set_number(200, ExprValue::from_number(7));
      // 200 and 299 are the first and last slots of a frame; with 250 between them, a partial
      // clearing would show.
      variables.set_number(299, ExprValue::from_number(8));
      variables.set_string(250, "kept?");
    }
    for (int k = 0; k < depth; ++k) variables.pop_local_frame();
  }
  std::int32_t with_spares = low.memory.mem_in_use();
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(variables.push_local_frame());
  EXPECT_EQ(low.memory.mem_in_use(), with_spares);
  for (int k = 0; k < 3; ++k) {
    for (int index : {200, 250, 299}) EXPECT_EQ(variables.get_number(index).number(), 0) << index;
    std::string text = "untouched";
    variables.get_string(250, text);
    EXPECT_EQ(text, "untouched");  // an unset local leaves the text as it was
    variables.pop_local_frame();
  }
  // One message for each of the three string reads; the number reads add none.
  EXPECT_EQ(messages(), std::vector<std::string>(3, "4: ERROR, variable not defined"));
}

struct IndexCase {
  int index;
  int used;  // the global the access goes to
  const char* message;
};

// Globals 0 and 1 hold 10 and 11, so the value read tells which one stood in. An index that names
// no slot goes to global 1 (-1 reads 11), and a local index without a frame goes to global 0 (200
// reads 10).
TEST_F(VariablesTest, RunTimeIndexChecks) {
  variables.set_number(0, ExprValue::from_number(10));
  variables.set_number(1, ExprValue::from_number(11));
  const IndexCase cases[] = {
      {-1, 1, "4: Variable index is wrong -1 "},
      {401, 1, "4: Variable index is wrong 401 "},
      {150, 1, "4: Variable index is wrong 150 "},  // names no slot
      {300, 1, "4: Variable index is wrong 300 "},
      {200, 0, "4: No local variables assigned "},
      {299, 0, "4: No local variables assigned "},
  };
  for (const IndexCase& c : cases) {
    EXPECT_EQ(variables.get_number(c.index).number(), 10 + c.used) << c.index;
    // Messages pile up over the cases, so only the newest belongs to this one.
    EXPECT_EQ(messages().back(), c.message) << c.index;
  }
}

TEST_F(VariablesTest, TableLimits) {
  for (int i = 0; i < 100; ++i) {
    VariableRef v = variables.create_variable("V" + std::to_string(i));
    EXPECT_EQ(v.index, i);
  }
  // Creating the 92nd to the 100th name is reported; the 101st is refused.
  std::vector<std::string> expected(9, "4: Too many global variables ");
  EXPECT_EQ(messages(), expected);
  VariableRef refused = variables.create_variable("ONEMORE");
  EXPECT_EQ(refused.index, -1);
  // The refused name gives two messages, first the limit warning and then the refusal with the
  // name.
  expected.push_back("4: Too many global variables ");
  expected.push_back("4: Variable table full, {ONEMORE} not created ");
  EXPECT_EQ(messages(), expected);

  // The local table has its own 100 places, so the full global table does not hinder it.
  variables.begin_local_names();
  for (int i = 0; i < 100; ++i) variables.create_variable("L" + std::to_string(i));
  EXPECT_EQ(variables.create_variable("L100").index, -1);
  EXPECT_EQ(messages().back(), "4: Variable table full, {L100} not created ");
  EXPECT_EQ(messages()[messages().size() - 2], "4: Too many local variables ");
}

TEST_F(VariablesTest, FrameStackLimit) {
  for (int i = 0; i < Variables::kSavedFrames; ++i) ASSERT_TRUE(variables.push_local_frame());
  EXPECT_FALSE(variables.push_local_frame());
  EXPECT_EQ(messages(), std::vector<std::string>{"4: Too many nested local frames (99) "});
  // The refused push leaves the depth as it was, so exactly kSavedFrames pops empty the stack
  // again.
  EXPECT_EQ(variables.frame_depth(), Variables::kSavedFrames);
  for (int i = 0; i < Variables::kSavedFrames; ++i) variables.pop_local_frame();
  EXPECT_FALSE(variables.frame_active());
}

}  // namespace
}  // namespace kvel::testing
