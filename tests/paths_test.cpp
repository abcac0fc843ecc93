// Arcs, rounded corners, circles, boxes, Bezier curves and the curve command, checked through
// the calls a recording device receives.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "device/recording_device.h"
#include "expr/polish.h"
#include "graphics/graphics_state.h"
#include "graphics/paths.h"
#include "base/record.h"
#include "drawing_fixture.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

// Adds to the drawing fixture what draw_curve needs to read compiled offsets. The tests compare
// the recording device's log, the current point and the bounds.
struct PathsTest : DrawingTest {
  // The curve's offsets read by the evaluator, as the interpreter reads them.
  NumberReader numbers() {
    // The reader captures the fixture and must not outlive the test. The position is passed on by
    // reference, so the evaluator can move it past each expression it reads.
    return [this](std::span<const std::uint32_t> code, int& position) {
      return ctx.expressions.evaluator.eval_number(code, position);
    };
  }
};

// --- Polar coordinates ---

TEST_F(PathsTest, VectorsBecomeLengthAndAngle) {
  struct PolarCase {
    double dx, dy, length, angle;
  };
  // Angles are in degrees, counterclockwise from the x axis, and negative below it: (0, -2) gives
  // -90, not 270. Straight left gives 180.
  const PolarCase cases[] = {
      {0, 2, 2, 90},  {0, -2, 2, -90},  {-1, 0, 1, 180},
      {1, 1, std::sqrt(2.0), 45}, {3, -4, 5, -53.13010235415598},
  };
  for (const PolarCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    double length = 0, angle = 0;
    ASSERT_TRUE(xy_to_polar(ctx.graphics, c.dx, c.dy, length, angle));
    EXPECT_NEAR(length, c.length, 1e-12);
    EXPECT_NEAR(angle, c.angle, 1e-12);
    // Converting back must restore the vector, which ties the two functions to the same angle
    // convention.
    Point back = polar_to_xy(length, angle);
    expect_point(back, c.dx, c.dy);
  }
  EXPECT_TRUE(sys.messages().empty());
}

TEST_F(PathsTest, AZeroVectorHasNoAngle) {
  // The values 7 and 8 are markers: a failed conversion must leave both outputs untouched.
  double length = 7, angle = 8;
  EXPECT_FALSE(xy_to_polar(ctx.graphics, 0, 0, length, angle));
  EXPECT_EQ(length, 7);
  EXPECT_EQ(angle, 8);
  EXPECT_EQ(sys.messages(),
            std::vector<std::string>{"0: Cannot work out angle of zero length vector"});
}

// --- Arcs ---

TEST_F(PathsTest, ArcsGoToTheDeviceAtTheCentresPageImage) {
  g.move_to(2, 2);
  rec.clear();
  arc(ctx.graphics, 1, 0, 90, 2, 2);
  narc(ctx.graphics, 1, 0, 90, 2, 2);
  // Only the centre goes through the matrix. After the shift by 1 the centre (2, 2) arrives as 3
  // 2, while radius and angles stay as given, even with an end angle below the start angle.
  g.translate(1, 0);
  arc(ctx.graphics, 0.5, 45, 10, 2, 2);
  EXPECT_EQ(log(),
            "arc 1 0 90 2 2\n"
            "narc 1 0 90 2 2\n"
            "matrix_changed 1 0 1 0 1 0\n"
            "arc 0.5 45 10 3 2\n");
  // The current point keeps its user coordinates across the translate, so it still reads 2 2
  // although the origin has moved.
  expect_point(g.get_current_point(), 2, 2);
  EXPECT_TRUE(g.line_in_progress());
  EXPECT_TRUE(g.get_bounds().empty());  // arcs are not recorded
}

// --- Rounded corners ---

struct CornerCase {
  const char* name;
  // (x1, y1) is the corner, (x2, y2) the end point and r the radius; the path starts at the
  // current point, here the origin.
  double x1, y1, x2, y2, r;
  const char* log;
};

class PathsCorner : public PathsTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(PathsCorner, IsBuiltFromLinesAndACurve) {
  const CornerCase& c = GetParam();
  // In LeftTurn the corner is (2, 0), so with r = 0.5 the tangent points are (1.5, 0) and (2,
  // 0.5). The control points lie between them and the corner: 1.5 + 0.282843 = 1.78284 and 0.5 -
  // 0.282843 = 0.217157. When no corner can be formed, one line to the end point replaces all
  // three calls.
  arcto(ctx.graphics, c.x1, c.y1, c.x2, c.y2, c.r);
  EXPECT_EQ(log(), c.log);
  expect_point(g.get_current_point(), c.x2, c.y2);
  EXPECT_TRUE(g.line_in_progress());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathsCorner,
    ::testing::Values(
        // c = sqrt(0.5): the control points lie c/2.5 = 0.282843 beyond the tangent points.
        CornerCase{"LeftTurn", 2, 0, 2, 2, 0.5,
                   "line_to 1.5 0\n"
                   "curve 1.78284 0 2 0.217157 2 0.5\n"
                   "line_to 2 2\n"},
        CornerCase{"RightTurn", 2, 0, 2, -2, 0.5,
                   "line_to 1.5 0\n"
                   "curve 1.78284 0 2 -0.217157 2 -0.5\n"
                   "line_to 2 -2\n"},
        CornerCase{"StraightOnIsAPlainLine", 1, 0, 3, 0, 0.5, "line_to 3 0\n"},
        CornerCase{"TurningBackIsAPlainLine", 2, 0, 1, 0, 0.5, "line_to 1 0\n"},
        CornerCase{"ZeroFirstSegmentIsAPlainLine", 0, 0, 2, 2, 0.5,
                   "message \"0: Cannot work out angle of zero length vector\"\n"
                   "line_to 2 2\n"},
        CornerCase{"ZeroSecondSegmentIsAPlainLine", 2, 0, 2, 0, 0.5,
                   "message \"0: Cannot work out angle of zero length vector\"\n"
                   "line_to 2 0\n"}),
    [](const ::testing::TestParamInfo<CornerCase>& param) { return param.param.name; });

TEST_F(PathsTest, ACornerGrowsTheBoxByItsLinesAndCurve) {
  arcto(ctx.graphics, 2, 0, 2, 2, 0.5);
  expect_bounds(g.get_bounds(), 0, 0, 2, 2);
}

TEST_F(PathsTest, ADeviceThatDrawsCornersGetsThemWhole) {
  rec.draws_rounded_corners = true;
  g.translate(1, 1);
  // Drops the matrix_changed call made by the translate, leaving only the corner in the log.
  rec.clear();
  arcto(ctx.graphics, 2, 0, 2, 2, 0.5);
  // The device receives page coordinates, so both points are shifted by (1, 1); the current point
  // checked next is in user coordinates.
  EXPECT_EQ(log(), "arcto 3 1 3 3 0.5\n");
  expect_point(g.get_current_point(), 2, 2);
  EXPECT_TRUE(g.line_in_progress());
}

// --- Circles and boxes ---

TEST_F(PathsTest, CirclesLeaveTheLineAndRecordTheirSquare) {
  g.move_to(1, 1);
  g.line_to(2, 1);
  // Forgets the line just drawn, so the bounds hold the circles alone: the centre (2, 1) with
  // radius 0.5 gives x 1.5 to 2.5 and y 0.5 to 1.5.
  g.reset_bounds();
  rec.clear();
  circle(ctx.graphics, 0.5);
  fill_circle(ctx.graphics, 0.25);
  EXPECT_EQ(log(), "circle 0.5\nfill_circle 0.25\n");
  EXPECT_TRUE(g.line_in_progress());
  expect_point(g.get_current_point(), 2, 1);
  expect_bounds(g.get_bounds(), 1.5, 0.5, 2.5, 1.5);
}

TEST_F(PathsTest, BoxesEndTheLineAndKeepTheCurrentPoint) {
  g.move_to(1, 1);
  g.line_to(1, 2);
  g.reset_bounds();
  rec.clear();
  fill_box(ctx.graphics, 0, 0, 2, 1);
  box(ctx.graphics, 0, 0, 2, 1);
  // The open line is ended once, after the filled box has gone out; the second box finds none to
  // end. A move after each box puts the device back at the current point, 1 2.
  EXPECT_EQ(log(),
            "fill_box 0 0 2 1\n"
            "end_line\n"
            "move 1 2\n"
            "box 0 0 2 1\n"
            "move 1 2\n");
  expect_point(g.get_current_point(), 1, 2);
  EXPECT_FALSE(g.line_in_progress());
  expect_bounds(g.get_bounds(), 0, 0, 2, 1);  // a box counts as drawn
}

TEST_F(PathsTest, ARotatedBoxArrivesAsItsTwoTransformedCorners) {
  g.rotate(45);
  rec.clear();
  // A box of zero height in user coordinates. Rotated by 45 degrees, its corner (2, 0) lands on
  // (1.41421, 1.41421), so the device receives the corners of a square: the sides themselves are
  // not turned.
  box(ctx.graphics, 0, 0, 2, 0);
  EXPECT_EQ(log(), "box 0 0 1.41421 1.41421\nmove 0 0\n");
}

// --- Bezier curves ---

TEST_F(PathsTest, BezierRecordsTheCurveAsDrawnButNotItsControlPoints) {
  bezier(ctx.graphics, 0, 5, 3, 5, 3, 0);
  g.translate(1, 1);
  // Starts at (3, 0) in the new coordinates, because the translate keeps the current point's user
  // coordinates.
  bezier(ctx.graphics, 3, 1, 4, 1, 4, 0);
  EXPECT_EQ(log(),
            "curve 0 5 3 5 3 0\n"
            "matrix_changed 1 0 1 0 1 1\n"
            "curve 4 2 5 2 5 1\n");
  expect_point(g.get_current_point(), 4, 0);
  EXPECT_TRUE(g.line_in_progress());
  // The first curve reaches 3.75 at its middle, the second 0.75; in the new origin.
  expect_bounds(g.get_bounds(), -1, -1, 4, 2.75);
}

struct FlattenCase {
  const char* name;
  double end_x, end_y;
  int lines;  // line_to calls: the segments and the start point
};

class PathsFlatten : public PathsTest, public ::testing::WithParamInterface<FlattenCase> {};

TEST_P(PathsFlatten, ACurveTheDeviceCannotDrawBecomesSegments) {
  const FlattenCase& c = GetParam();
  rec.draws_curves = false;
  // The control points sit at one and two thirds of the way, so the curve is a straight line and
  // only its length decides the number of segments.
  bezier(ctx.graphics, c.end_x / 3, c.end_y / 3, 2 * c.end_x / 3, 2 * c.end_y / 3, c.end_x, c.end_y);
  EXPECT_EQ(static_cast<int>(rec.lines().size()), c.lines);
  for (const std::string& line : rec.lines()) EXPECT_TRUE(line.starts_with("line_to "));
  expect_point(g.get_current_point(), c.end_x, c.end_y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathsFlatten,
    ::testing::Values(FlattenCase{"EndWithinATenthIsOneLine", 0.05, 0, 1},
                      FlattenCase{"BelowHalfACentimetreThreeSegments", 0.3, 0.1, 4},
                      FlattenCase{"BelowOneCentimetreSevenSegments", 0.7, 0, 8},
                      FlattenCase{"LongerTwelveSegments", 2, 0, 13}),
    [](const ::testing::TestParamInfo<FlattenCase>& param) { return param.param.name; });

TEST_F(PathsTest, FlattenedCurvePointsLieOnTheCurveAndGrowTheBox) {
  rec.draws_curves = false;
  // The end is 0.3 away, which gives three segments and points at t = 1/3 and 2/3. At t = 1/3, y =
  // (4/9 + 2/9) * 0.3 = 0.2. The curve's peak of 0.225 at t = 1/2 falls between these points, so
  // the box below stops at 0.2.
  bezier(ctx.graphics, 0, 0.3, 0.3, 0.3, 0.3, 0);
  EXPECT_EQ(log(),
            "line_to 0 0\n"
            "line_to 0.0777778 0.2\n"
            "line_to 0.222222 0.2\n"
            "line_to 0.3 0\n");
  expect_bounds(g.get_bounds(), 0, 0, 0.3, 0.2);
}

// The bounding box is the same whether the device draws curves and corners itself or the core
// sends it their straight segments.
TEST_F(PathsTest, TheBoundingBoxDoesNotDependOnWhatTheDeviceDraws) {
  struct ShapeCase {
    const char* name;
    void (*draw)(GraphicsState&);
  };
  const ShapeCase cases[] = {
      {"bezier", [](GraphicsState& s) { bezier(s, 0, 5, 3, 5, 3, 0); }},
      {"rotated bezier",
       [](GraphicsState& s) {
         s.rotate(30);
         bezier(s, 1, -2, 2, 4, 3, 1);
       }},
      {"arcto", [](GraphicsState& s) { arcto(s, 2, 0, 2, 2, 0.5); }},
      {"sharp arcto", [](GraphicsState& s) { arcto(s, 4, 0, 0, 1, 0.8); }},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Box boxes[2];
    // Pass 0 has the core flatten the shape and pass 1 leaves it to the device; the box from pass
    // 0 is the reference for pass 1.
    for (int own = 0; own < 2; ++own) {
      // Clears the rotation left by an earlier pass, which would otherwise add up and give the two
      // passes different shapes.
      g.reset_graphics_state();
      g.reset_bounds();
      rec.draws_curves = own == 1;
      rec.draws_rounded_corners = own == 1;
      g.move_to(0, 0);
      c.draw(g);
      boxes[own] = g.get_bounds();
    }
    expect_bounds(boxes[1], boxes[0].xmin, boxes[0].ymin, boxes[0].xmax, boxes[0].ymax);
  }
}

// --- The curve command ---

struct CurveStream {
  // The record writes into this array, so the array has to be declared, and thus constructed,
  // before it.
  std::array<std::uint32_t, kCommandRecordWords> words{};
  RecordBuffer record{words};
  std::vector<int> point_positions;  // index of each point word

  // Appends one point: the point word and the two offsets compiled as expressions.
  void point(Context& ctx, std::string_view dx, std::string_view dy) {
    // Noted before the append, so it is the index of the point word itself, where a reader that
    // stops early should be left.
    point_positions.push_back(record.length);
    record.append(kCurvePointWord);
    int type = kTypeNumber;
    ctx.expressions.compiler.polish(dx, record, type);
    // Set again so that the second compile does not depend on what the first left in the variable.
    type = kTypeNumber;
    ctx.expressions.compiler.polish(dy, record, type);
  }
  void end() { record.append(kCurveEndWord); }
  std::span<const std::uint32_t> code() const {
    return {words.data(), static_cast<std::size_t>(record.length)};
  }
};

TEST_F(PathsTest, CurvePassesThroughTheInnerPoints) {
  CurveStream s;
  s.point(ctx, "1", "0");
  s.point(ctx, "1", "1");
  s.point(ctx, "0.5*2", "0");
  s.point(ctx, "1", "0");
  s.end();
  int position = 0;
  // Each offset is relative to the point before it. The first and last only steer the ends, so n
  // offsets draw n - 2 curves. A control point lies a quarter of the sum of two neighbouring
  // offsets from its end of the curve: ((1, 0) + (1, 1)) / 4 = (0.5, 0.25) after the start, and
  // (1, 1) - ((1, 1) + (1, 0)) / 4 = (0.5, 0.75) before the end.
  draw_curve(ctx.graphics, s.code(), position, numbers());
  EXPECT_EQ(position, s.record.length);
  EXPECT_EQ(log(),
            "curve 0.5 0.25 0.5 0.75 1 1\n"
            "curve 1.5 1.25 1.5 1 2 1\n");
  expect_point(g.get_current_point(), 2, 1);
}

TEST_F(PathsTest, CurvePointsAreRelativeToTheCurrentPoint) {
  g.move_to(1, 1);
  rec.clear();
  CurveStream s;
  s.point(ctx, "1", "0");
  s.point(ctx, "1", "1");
  s.point(ctx, "1", "0");
  s.end();
  int position = 0;
  draw_curve(ctx.graphics, s.code(), position, numbers());
  EXPECT_EQ(log(), "curve 1.5 1.25 1.5 1.75 2 2\n");
}

TEST_F(PathsTest, CurveWithFewerThanThreePointsDrawsNothing) {
  CurveStream s;
  s.point(ctx, "1", "0");
  s.point(ctx, "1", "1");
  s.end();
  int position = 0;
  draw_curve(ctx.graphics, s.code(), position, numbers());
  EXPECT_EQ(log(), "");
  // The offsets and the end word are consumed even though nothing is drawn, so the position is
  // still past the whole curve.
  EXPECT_EQ(position, s.record.length);
  expect_point(g.get_current_point(), 0, 0);
}

TEST_F(PathsTest, CurveReadsAt28PointsAndDrawsThose) {
  CurveStream s;
  for (int i = 0; i < 30; ++i) s.point(ctx, "1", "0");
  s.end();
  int position = 0;
  draw_curve(ctx.graphics, s.code(), position, numbers());
  EXPECT_EQ(sys.messages(), std::vector<std::string>{"0: Too many param in curve"});
  // Positions count from 0, so this is the first point beyond the limit: its point word is left
  // unread.
  EXPECT_EQ(position, s.point_positions.at(kMaxCurveOffsets));
  int curves = 0;
  for (const std::string& line : rec.lines()) curves += line.starts_with("curve ");
  EXPECT_EQ(curves, kMaxCurveOffsets - 2);
  // Each curve advances x by 1, so the end point equals the number of curves drawn.
  expect_point(g.get_current_point(), kMaxCurveOffsets - 2, 0);
}

TEST_F(PathsTest, CurveStreamCutShortIsReadToItsEnd) {
  CurveStream s;
  s.point(ctx, "1", "0");
  s.point(ctx, "1", "1");
  s.point(ctx, "1", "0");  // no end word, the record simply stops
  int position = 0;
  // Without an end word, the length of the span is what stops the reading; the three complete
  // points still draw their one curve.
  draw_curve(ctx.graphics, s.code(), position, numbers());
  EXPECT_EQ(position, s.record.length);
  EXPECT_EQ(log(), "curve 0.5 0.25 0.5 0.75 1 1\n");
}

}  // namespace
}  // namespace kvel::testing
