// The named-object table: rectangles kept in page coordinates and handed back in the current
// user coordinates, SAVE and MOVE, the table's limit and its messages.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "device/recording_device.h"
#include "graphics/graphics_state.h"
#include "graphics/names.h"
#include "drawing_fixture.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

struct NamesTest : DrawingTest {
  Names& names = sys.context.names;
};

void expect_rect(const std::optional<NamedRect>& rect, double x1, double y1, double x2,
                 double y2) {
  ASSERT_TRUE(rect);
  EXPECT_NEAR(rect->x1, x1, 1e-9);
  EXPECT_NEAR(rect->y1, y1, 1e-9);
  EXPECT_NEAR(rect->x2, x2, 1e-9);
  EXPECT_NEAR(rect->y2, y2, 1e-9);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void expect_point(Point actual, double x, double y) {
  EXPECT_NEAR(actual.x, x, 1e-9);
  EXPECT_NEAR(actual.y, y, 1e-9);
}

// Names are stored in upper case and found byte for byte as they are asked for.
TEST_F(NamesTest, NamesAreStoredUpperCaseAndOrdered) {
  ASSERT_TRUE(names.define_name("box1", 3, 4, 1, 2));
  expect_rect(names.find_name("BOX1"), 1, 2, 3, 4);
  EXPECT_TRUE(sys.messages().empty());
  // Looked up upper-cased as well, so a quoted lower-case name finds its box.
  expect_rect(names.find_name("box1"), 1, 2, 3, 4);
  EXPECT_FALSE(names.find_name("box2"));
  EXPECT_EQ(sys.messages(), std::vector<std::string>{"0: Name not defined {box2} "});
}

TEST_F(NamesTest, DefiningANameAgainReplacesItsRectangle) {
  names.define_name("A", 0, 0, 1, 1);
  names.define_name("b", 5, 5, 6, 6);
  names.define_name("a", 2, 2, 4, 3);
  EXPECT_EQ(names.count(), 2);
  expect_rect(names.find_name("A"), 2, 2, 4, 3);
}

// Rectangles are kept in page coordinates: a box named inside a transform is found in the
// coordinates of the lookup.
TEST_F(NamesTest, RectanglesFollowTheTransform) {
  struct TransformCase {
    const char* name;
    void (*transform)(GraphicsState&);
    // The rectangle (0, 0)-(1, 1) named under the transform, looked up after it.
    double x1, y1, x2, y2;
  };
  const TransformCase cases[] = {
      {"translate", [](GraphicsState& s) { s.translate(2, 3); }, 2, 3, 3, 4},
      {"scale", [](GraphicsState& s) { s.scale(2, 0.5); }, 0, 0, 2, 0.5},
      {"rotate", [](GraphicsState& s) { s.rotate(90); }, -1, 0, 0, 1},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE(c.name);
    g.move_to(0, 0);
    g.gsave();
    c.transform(g);
    names.define_name(c.name, 0, 0, 1, 1);
    // Inside the transform the rectangle is what was named.
    expect_rect(names.find_name(upper(c.name)), 0, 0, 1, 1);
    g.grestore();
    expect_rect(names.find_name(upper(c.name)), c.x1, c.y1, c.x2, c.y2);
  }
  EXPECT_TRUE(sys.messages().empty());
}

TEST_F(NamesTest, SaveNamesThePointAndMoveReturnsToIt) {
  g.move_to(2, 3);
  ASSERT_TRUE(names.save_name("p"));
  expect_rect(names.find_name("P"), 2, 3, 2, 3);
  g.move_to(0, 0);
  rec.clear();
  EXPECT_TRUE(names.move_to_name("P"));
  EXPECT_EQ(rec.text(), "move 2 3\n");
  expect_point(g.get_current_point(), 2, 3);
}

TEST_F(NamesTest, MoveGoesToTheLowerLeftCorner) {
  names.define_name("B", 4, 5, 1, 2);
  EXPECT_TRUE(names.move_to_name("B"));
  expect_point(g.get_current_point(), 1, 2);
}

// MOVE to a name that is not defined is reported and leaves the current point alone.
TEST_F(NamesTest, MoveToAnUndefinedNameStaysPut) {
  g.move_to(1.5, 2.5);
  rec.clear();
  EXPECT_FALSE(names.move_to_name("NOWHERE"));
  EXPECT_EQ(sys.messages(), std::vector<std::string>{"0: Name not defined {NOWHERE} "});
  EXPECT_EQ(rec.text(), "message \"0: Name not defined {NOWHERE} \"\n");
  expect_point(g.get_current_point(), 1.5, 2.5);
}

// 39 names fit; a 40th is refused and the table stays as it was, but the stored names can
// still be given new rectangles.
TEST_F(NamesTest, TheTableHoldsThirtyNineNames) {
  for (int i = 1; i <= Names::kMaxNames; ++i)
    ASSERT_TRUE(names.define_name("N" + std::to_string(i), i, i, i + 1, i + 1));
  EXPECT_TRUE(sys.messages().empty());
  EXPECT_FALSE(names.define_name("ONE_MORE", 0, 0, 1, 1));
  EXPECT_EQ(sys.messages(),
            std::vector<std::string>{"0: Too many names in vel file, reuse them"});
  EXPECT_EQ(names.count(), 39);
  EXPECT_FALSE(names.find_name("ONE_MORE"));
  EXPECT_TRUE(names.define_name("n7", 0, 0, 2, 2));
  EXPECT_EQ(names.count(), 39);
  expect_rect(names.find_name("N7"), 0, 0, 2, 2);
  expect_rect(names.find_name("N39"), 39, 39, 40, 40);
}

// With a flat matrix there are no user coordinates to give back.
TEST_F(NamesTest, AFlatMatrixFindsNoRectangle) {
  names.define_name("A", 0, 0, 1, 1);
  g.scale(0, 1);
  EXPECT_FALSE(names.find_name("A"));
  ASSERT_FALSE(sys.messages().empty());
  EXPECT_TRUE(sys.messages().front().starts_with("0: Image matrix FLAT"));
}

// The evaluator's named-object functions look names up in this table.
TEST_F(NamesTest, ExpressionsSeeTheNamedRectangles) {
  names.define_name("A", 1, 2, 4, 7);
  struct FunctionCase {
    const char* text;
    double value;
  };
  const FunctionCase cases[] = {
      {"WIDTH(\"A\")", 3}, {"HEIGHT(\"A\")", 5}, {"XMIN(\"A\")", 1},
      {"XMAX(\"A\")", 4},  {"YMIN(\"A\")", 2},   {"YMAX(\"A\")", 7},
  };
  for (const FunctionCase& c : cases) {
    SCOPED_TRACE(c.text);
    EvalResult result = ctx.expressions.evaluate_text(c.text);
    ASSERT_TRUE(result.ok);
    EXPECT_DOUBLE_EQ(result.number, c.value);
  }
  EXPECT_TRUE(sys.messages().empty());
}

}  // namespace
}  // namespace kvel::testing
