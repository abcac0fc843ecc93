// Lines with arrowheads, box blocks and JOIN between named objects, checked through the calls a
// recording device receives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "device/recording_device.h"
#include "graphics/graphics_state.h"
#include "graphics/names.h"
#include "lang/arrows.h"
#include "lang/command_table.h"
#include "drawing_fixture.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

// The drawing fixture with text height 0.4 and the current point at (0, 0).
struct ArrowsTest : DrawingTest {
  void SetUp() override {
    DrawingTest::SetUp();
    g.set_text_height(0.4);
    g.move_to(0, 0);
    g.reset_bounds();
    rec.clear();
  }
  // The unit square from (x, y), drawn with lines so that it counts in the bounding box.
  void draw_square(double x, double y) {
    g.move_to(x, y);
    g.line_to(x + 1, y);
    g.line_to(x + 1, y + 1);
    g.line_to(x, y + 1);
    g.line_to(x, y);
  }
  // JOIN between two named objects of this system.
  void join(std::string_view first, std::string_view second, int connector) {
    join_objects(g, ctx.names, ctx.messages, first, second, connector);
  }
};

void expect_point(Point actual, double x, double y) {
  EXPECT_NEAR(actual.x, x, 1e-9);
  EXPECT_NEAR(actual.y, y, 1e-9);
}

void expect_bounds(Box b, double xmin, double ymin, double xmax, double ymax) {
  EXPECT_NEAR(b.xmin, xmin, 1e-9);
  EXPECT_NEAR(b.ymin, ymin, 1e-9);
  EXPECT_NEAR(b.xmax, xmax, 1e-9);
  EXPECT_NEAR(b.ymax, ymax, 1e-9);
}

// The points of the `line_to` lines of a log, in order.
std::vector<Point> line_ends(const std::vector<std::string>& lines) {
  std::vector<Point> points;
  for (const std::string& line : lines) {
    Point p;
    if (std::sscanf(line.c_str(), "line_to %lf %lf", &p.x, &p.y) == 2) points.push_back(p);
  }
  return points;
}

// --- Arrowheads ---

// ALINE 2 0 from (0, 0) at text height 0.4: barbs 0.2 long, 10 degrees off the line, drawn
// from the tip back along the line.
TEST_F(ArrowsTest, EachEndStyleDrawsItsBarbs) {
  const std::string start_barbs =
      "line_to 0.196962 0.0347296\nend_line\nmove 0 0\n"
      "line_to 0.196962 -0.0347296\nend_line\nmove 0 0\n";
  const std::string end_barbs =
      "line_to 1.80304 -0.0347296\nend_line\nmove 2 0\n"
      "line_to 1.80304 0.0347296\nend_line\nmove 2 0\n";
  struct EndCase {
    const char* name;
    int flags;
    std::string expected;
  };
  const EndCase cases[] = {
      {"none", arrow_flags::kNone, "line_to 2 0\n"},
      {"start", arrow_flags::kStart, start_barbs + "line_to 2 0\n"},
      {"end", arrow_flags::kEnd, "line_to 2 0\n" + end_barbs},
      {"both", arrow_flags::kBoth, start_barbs + "line_to 2 0\n" + end_barbs},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    g.move_to(0, 0);
    rec.clear();
    arrow_line(ctx.graphics, 2, 0, c.flags);
    EXPECT_EQ(log(), c.expected);
    expect_point(g.get_current_point(), 2, 0);
  }
  EXPECT_TRUE(sys.messages().empty());
}

// Whatever the direction and the text height, each barb is half the text height long and
// makes 10 degrees with the line, pointing from the tip into the line.
TEST_F(ArrowsTest, BarbsFollowTheLineAndTheTextHeight) {
  struct GeometryCase {
    double x0, y0, x1, y1, height;
  };
  const GeometryCase cases[] = {
      {0, 0, 1, 1, 1.0}, {1, 3, 1, 0, 0.2}, {2, 2, -1, 2.5, 0.6}, {0, 0, -2, -2, 2.0},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " h " << c.height);
    g.set_text_height(c.height);
    g.move_to(c.x0, c.y0);
    rec.clear();
    arrow_line(ctx.graphics, c.x1, c.y1, arrow_flags::kBoth);
    std::vector<Point> ends = line_ends(rec.lines());
    ASSERT_EQ(ends.size(), 5u);  // two barbs, the line, two barbs
    expect_point(ends[2], c.x1, c.y1);
    const double line_angle = std::atan2(c.y1 - c.y0, c.x1 - c.x0);
    struct Barb {
      Point end;
      Point tip;
      double direction;  // of the line as seen from the tip
    };
    const Barb barbs[] = {
        {ends[0], {c.x0, c.y0}, line_angle},
        {ends[1], {c.x0, c.y0}, line_angle},
        {ends[3], {c.x1, c.y1}, line_angle + M_PI},
        {ends[4], {c.x1, c.y1}, line_angle + M_PI},
    };
    for (const Barb& barb : barbs) {
      const double dx = barb.end.x - barb.tip.x, dy = barb.end.y - barb.tip.y;
      // The log keeps six significant digits.
      EXPECT_NEAR(std::hypot(dx, dy), c.height / 2, 1e-4);
      double off = std::remainder(std::atan2(dy, dx) - barb.direction, 2 * M_PI);
      EXPECT_NEAR(std::fabs(off) * 180 / M_PI, 10, 1e-2);
    }
    expect_point(g.get_current_point(), c.x1, c.y1);
  }
}

// A line of zero length has no direction: the line is drawn, the arrowhead is not.
TEST_F(ArrowsTest, AZeroLengthLineGetsNoArrowhead) {
  g.move_to(1, 1);
  rec.clear();
  arrow_line(ctx.graphics, 1, 1, arrow_flags::kEnd);
  EXPECT_EQ(line_ends(rec.lines()).size(), 1u);
  EXPECT_EQ(sys.messages(),
            std::vector<std::string>{"0: Cannot work out angle of zero length vector"});
  expect_point(g.get_current_point(), 1, 1);
}

// --- Box blocks ---

TEST_F(ArrowsTest, ABoxBlockFramesItsContentsWithTheMargin) {
  ASSERT_TRUE(ctx.boxes.open(0.1, 0, BoxStroke::Stroke, std::nullopt));
  draw_square(0, 0);
  g.line_to(0.5, 0.5);
  rec.clear();
  ctx.boxes.close();
  EXPECT_EQ(log(), "box -0.1 -0.1 1.1 1.1\nend_line\nmove 0.5 0.5\nmove 0.5 0.5\n");
  expect_point(g.get_current_point(), 0.5, 0.5);
  EXPECT_EQ(ctx.boxes.depth(), 0);
  EXPECT_TRUE(sys.messages().empty());
}

TEST_F(ArrowsTest, FillAndNoStrokeChooseWhatTheBlockDraws) {
  constexpr std::uint32_t kRed = 0x01FF0000;
  struct FrameCase {
    const char* name;
    std::uint32_t fill;
    BoxStroke stroke;
    std::string expected;
  };
  const FrameCase cases[] = {
      {"outline", 0, BoxStroke::Stroke, "box 0 0 1 1\nmove 0 0\nmove 0 0\n"},
      {"fill and outline", kRed, BoxStroke::Stroke,
       "set_fill 33488896\nfill_box 0 0 1 1\nmove 0 0\nbox 0 0 1 1\nmove 0 0\nmove 0 0\n"},
      {"fill alone", kRed, BoxStroke::NoStroke,
       "set_fill 33488896\nfill_box 0 0 1 1\nmove 0 0\nmove 0 0\n"},
      {"neither", 0, BoxStroke::NoStroke, "move 0 0\n"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ctx.boxes.open(0, c.fill, c.stroke, std::nullopt));
    draw_square(0, 0);
    g.move_to(0, 0);
    rec.clear();
    ctx.boxes.close();
    EXPECT_EQ(log(), c.expected);
  }
}

// Nothing drawn inside: no frame, no name, and the next END BOX closes the enclosing block.
TEST_F(ArrowsTest, AnEmptyBlockDrawsAndNamesNothing) {
  ASSERT_TRUE(ctx.boxes.open(0.2, 0, BoxStroke::Stroke, std::nullopt));
  draw_square(0, 0);
  ASSERT_TRUE(ctx.boxes.open(0.1, 0, BoxStroke::Stroke, std::string_view("inner")));
  rec.clear();
  ctx.boxes.close();
  EXPECT_EQ(log(), "");
  EXPECT_EQ(ctx.boxes.depth(), 1);
  EXPECT_EQ(ctx.names.count(), 0);
  ctx.boxes.close();
  EXPECT_EQ(log(), "box -0.2 -0.2 1.2 1.2\nend_line\nmove 0 0\nmove 0 0\n");
  EXPECT_EQ(ctx.boxes.depth(), 0);
}

// An inner block's frame counts as drawn, so the outer frame goes round it; what was drawn
// before a block is still in the bounding box after it.
TEST_F(ArrowsTest, NestedBlocksFrameEachOther) {
  g.move_to(5, 5);
  g.line_to(6, 6);
  ASSERT_TRUE(ctx.boxes.open(0.1, 0, BoxStroke::Stroke, std::nullopt));
  ASSERT_TRUE(ctx.boxes.open(0.1, 0, BoxStroke::Stroke, std::nullopt));
  EXPECT_EQ(ctx.boxes.depth(), 2);
  EXPECT_TRUE(g.get_bounds().empty());
  draw_square(0, 0);
  ctx.boxes.close();
  expect_bounds(g.get_bounds(), -0.1, -0.1, 1.1, 1.1);
  rec.clear();
  ctx.boxes.close();
  EXPECT_EQ(rec.lines().front(), "box -0.2 -0.2 1.2 1.2");
  expect_bounds(g.get_bounds(), -0.2, -0.2, 6, 6);
}

TEST_F(ArrowsTest, BeginNameNamesTheContentsWithoutAFrame) {
  ASSERT_TRUE(ctx.boxes.open(0, 0, BoxStroke::NoStroke, std::string_view("a")));
  g.move_to(1, 2);
  g.line_to(3, 2.5);
  rec.clear();
  ctx.boxes.close();
  EXPECT_EQ(log(), "end_line\nmove 3 2.5\n");
  std::optional<NamedRect> a = ctx.names.find_name("A");
  ASSERT_TRUE(a);
  EXPECT_DOUBLE_EQ(a->x1, 1);
  EXPECT_DOUBLE_EQ(a->y1, 2);
  EXPECT_DOUBLE_EQ(a->x2, 3);
  EXPECT_DOUBLE_EQ(a->y2, 2.5);
}

TEST_F(ArrowsTest, AnEndWithoutABlockIsReported) {
  ctx.boxes.close();
  EXPECT_EQ(sys.messages(), std::vector<std::string>{"0: Too many end boxes "});
  EXPECT_EQ(ctx.boxes.depth(), 0);
  EXPECT_EQ(log(), "message \"0: Too many end boxes \"\n");
}

// Nine blocks open at once; a tenth is refused and its END closes nothing, so the next END
// closes the ninth.
TEST_F(ArrowsTest, TheNinthLevelIsTheLast) {
  for (int i = 1; i <= BoxBlocks::kLevels; ++i)
    ASSERT_TRUE(ctx.boxes.open(0.1 * i, 0, BoxStroke::Stroke, std::nullopt));
  EXPECT_FALSE(ctx.boxes.open(5, 0, BoxStroke::Stroke, std::string_view("deep")));
  EXPECT_EQ(sys.messages(),
            std::vector<std::string>{"0: Too many nested begin box's, at most 9 "});
  EXPECT_EQ(ctx.boxes.depth(), 9);
  EXPECT_EQ(ctx.boxes.refused(), 1);
  draw_square(0, 0);
  rec.clear();
  ctx.boxes.close();  // the refused block's END
  EXPECT_EQ(log(), "");
  EXPECT_EQ(ctx.boxes.depth(), 9);
  EXPECT_EQ(ctx.boxes.refused(), 0);
  ctx.boxes.close();
  EXPECT_EQ(rec.lines().front(), "box -0.9 -0.9 1.9 1.9");
  EXPECT_EQ(ctx.boxes.depth(), 8);
  EXPECT_EQ(ctx.names.count(), 0);
}

// --- JOIN ---

// Unit boxes A and B side by side, C above A, D to the right, E up to the right and F up to
// the left.
struct JoinTest : ArrowsTest {
  void SetUp() override {
    ArrowsTest::SetUp();
    Names& names = ctx.names;
    names.define_name("A", 0, 0, 1, 1);
    names.define_name("B", 3, 0, 4, 1);
    names.define_name("C", 0.5, 3, 2.5, 4);
    names.define_name("D", 3, 0.25, 4, 2);
    names.define_name("E", 3, 3, 4, 5);
    names.define_name("F", -3, 3, -2, 5);
  }
  // What arrow_line draws from (x0, y0) to (x1, y1) with `flags`, on a system of its own.
  static std::string arrow_log(double x0, double y0, double x1, double y1, int flags) {
    RecordingDevice other_rec;
    TestSystem other;
    other.context.device = &other_rec;
    other.context.graphics.G_OPEN(10, 10);
    other.context.graphics.set_text_height(0.4);
    other.context.graphics.move_to(x0, y0);
    other_rec.clear();
    other.context.graphics.move_to(x0, y0);
    arrow_line(other.context.graphics, x1, y1, flags);
    return other_rec.text();
  }
};

TEST_F(JoinTest, AnchorsAndEdgesPlaceTheConnector) {
  struct JoinCase {
    const char* first;
    const char* second;
    std::string expected;
  };
  const JoinCase cases[] = {
      // Facing edges at mid-height.
      {"a", "b", "move 1 0.5\nline_to 3 0.5\n"},
      // Corner to corner, no edge adjustment.
      {"a.tr", "b.bl", "move 1 1\nline_to 3 0\n"},
      {"A.BO", "b.box", "move 1 0.5\nline_to 3 0.5\n"},
      // Edges met on the slant: A's top and E's left side; A's top and F's right side.
      {"a", "e", "move 0.928571 1\nline_to 3 3.41667\n"},
      {"a", "f", "move 0.0714286 1\nline_to -2 3.41667\n"},
      // Circles through the boxes' widths.
      {"a.c", "e.ci", "move 0.825396 0.879628\nline_to 3.1746 3.62037\n"},
      // Straight up from A's centre to C, straight across to D; the V or H object goes second.
      {"a.c", "c.v", "move 0.5 1\nline_to 0.5 3\n"},
      {"c.v", "a.c", "move 0.5 1\nline_to 0.5 3\n"},
      {"a", "d.h", "move 1 0.5\nline_to 3 0.5\n"},
      {"d.h", "a.cc", "move 0.5 0.5\nline_to 3 0.5\n"},
      // Both straight: measured from the centre of the object named first.
      {"a.v", "c.v", "move 0.5 3\nline_to 0.5 1\n"},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " - " << c.second);
    g.move_to(0, 0);
    rec.clear();
    join(c.first, c.second, join_connector::kPlain);
    EXPECT_EQ(log(), c.expected);
  }
  EXPECT_TRUE(sys.messages().empty());
}

// Each connector puts its arrowheads on its own ends, also when the texts are exchanged.
TEST_F(JoinTest, ConnectorsChooseTheArrowheads) {
  struct ConnectorCase {
    const char* first;
    const char* second;
    int connector;
    double x0, y0, x1, y1;
    int flags;
  };
  const ConnectorCase cases[] = {
      {"a", "b", join_connector::kForward, 1, 0.5, 3, 0.5, arrow_flags::kEnd},
      {"a", "b", join_connector::kBackward, 1, 0.5, 3, 0.5, arrow_flags::kStart},
      {"a", "b", join_connector::kBoth, 1, 0.5, 3, 0.5, arrow_flags::kBoth},
      {"a", "b", join_connector::kPlain, 1, 0.5, 3, 0.5, arrow_flags::kNone},
      // C -> A: the head is at A, which is drawn first after the exchange.
      {"c.v", "a.c", join_connector::kForward, 0.5, 1, 0.5, 3, arrow_flags::kStart},
      {"c.v", "a.c", join_connector::kBackward, 0.5, 1, 0.5, 3, arrow_flags::kEnd},
  };
  for (const ConnectorCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " " << c.connector << " " << c.second);
    g.move_to(0, 0);
    rec.clear();
    join(c.first, c.second, c.connector);
    EXPECT_EQ(log(), arrow_log(c.x0, c.y0, c.x1, c.y1, c.flags));
    expect_point(g.get_current_point(), c.x1, c.y1);
  }
}

TEST_F(JoinTest, AnUndefinedNameDrawsNothing) {
  g.move_to(2, 2);
  rec.clear();
  join("a", "zz.tr", join_connector::kForward);
  join("yy", "xx", join_connector::kForward);
  EXPECT_EQ(sys.messages(),
            (std::vector<std::string>{"0: Name not defined {ZZ} ", "0: Name not defined {YY} ",
                                      "0: Name not defined {XX} "}));
  EXPECT_EQ(line_ends(rec.lines()).size(), 0u);
  expect_point(g.get_current_point(), 2, 2);
}

// An unknown point keyword is listed against the table and taken as the lower-left corner.
TEST_F(JoinTest, AnUnknownPointKeywordIsReported) {
  rec.clear();
  join("a.xx", "b.bl", join_connector::kPlain);
  std::vector<std::string> expected{"0: Found {XX} expecting one of: "};
  for (const KeywordValue& entry : kJustifyCodes)
    expected.push_back("0: \t\t" + std::string(entry.keyword) + " ");
  EXPECT_EQ(sys.messages(), expected);
  std::vector<Point> ends = line_ends(rec.lines());
  ASSERT_EQ(ends.size(), 1u);
  expect_point(ends[0], 3, 0);
  expect_point(g.get_current_point(), 3, 0);
}

// Names are looked up in the coordinates current at the JOIN.
TEST_F(JoinTest, JoinsWorkInTheCurrentUserCoordinates) {
  g.translate(1, 0);
  rec.clear();
  join("a.tr", "b.bl", join_connector::kPlain);
  // User (0, 1)-(2, 0) is page (1, 1)-(3, 0).
  EXPECT_EQ(log(), "move 1 1\nline_to 3 0\n");
  expect_point(g.get_current_point(), 2, 0);
}

}  // namespace
}  // namespace kvel::testing
