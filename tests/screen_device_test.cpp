// The screen device: the page-to-pixel mapping, the colour rules, the shapes as pixels of the
// framebuffer, the status area with its pacing keys, the end of a drawing, snapshots and the
// pages that would break a careless mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "device/screen_device.h"
#include "graphics/colors.h"
#include "graphics/graphics_state.h"
#include "graphics/paths.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

using platform::BiosKey;
using platform::key_for_char;
using platform::ScriptedKeyboard;

constexpr int kWhite = 15;
constexpr int kBlack = 0;

std::uint32_t color(std::string_view name) { return find_color(name).value(); }

// A drawing on the default 640 x 480 screen, drawn through the graphics core.
class ScreenTest : public ::testing::Test {
 protected:
  // Opens the page; the screen is then in graphics mode with the white page on it.
  void open(double width, double height) { g.G_OPEN(width, height); }
  int pixel(int x, int y) { return screen.raster().get_pixel(x, y); }
  // The pixel of page point (x, y).
  PixelPoint at(double x, double y) { return screen.page_to_pixel(x, y).value(); }
  int pixel_at(double x, double y) {
    PixelPoint p = at(x, y);
    return pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  // Every pixel of the screen, row by row.
  std::vector<std::uint8_t> pixels() {
    const platform::Framebuffer& fb = screen.raster().framebuffer();
    std::vector<std::uint8_t> all;
    for (int y = 0; y < fb.height(); ++y) all.insert(all.end(), fb.row(y), fb.row(y) + fb.width());
    return all;
  }
  // The number of pixels of colour `colour` in the rectangle of columns x1..x2, rows y1..y2.
  int count(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += pixel(x, y) == colour;
    return n;
  }
  // Ends the drawing with RETURN (the one an empty batch keyboard gives).
  void close() { with_return_when_empty([&] { g.close_page(); }); }
  // Runs `step` with a keyboard that answers RETURN when it has nothing else; otherwise a read
  // from the empty keyboard throws, which shows that something waited for a key.
  template <typename Step>
  void with_return_when_empty(Step step) {
    sys.keyboard.set_when_empty(ScriptedKeyboard::WhenEmpty::Enter);
    step();
    sys.keyboard.set_when_empty(ScriptedKeyboard::WhenEmpty::Throw);
  }

  TestSystem sys;
  Context& ctx = sys.context;
  GraphicsState& g = ctx.graphics;
  ScreenDevice& screen = ctx.screen_device;
};

// --- The mapping

TEST_F(ScreenTest, ATenByTenPageOnTheVgaScreenHasTheKnownScales) {
  open(10, 10);
  const PageMapping& m = screen.mapping();
  EXPECT_DOUBLE_EQ(m.scale, 1.8);
  EXPECT_NEAR(m.x_pixels_per_cm, 54.6, 1e-12);
  EXPECT_NEAR(m.y_pixels_per_cm, 45.7, 1e-12);
  EXPECT_EQ(m.y_origin, 458);
  EXPECT_TRUE(screen.graphics_active());
  EXPECT_TRUE(screen.raster().in_graphics_mode());

  // The white page: columns 0 to floor(10 x 54.6 + 2), rows floor(458 - 457 - 1) to 459, on
  // a black screen.
  EXPECT_EQ(pixel(0, 0), kWhite);
  EXPECT_EQ(pixel(548, 459), kWhite);
  EXPECT_EQ(pixel(549, 100), kBlack);
  EXPECT_EQ(pixel(100, 460), kBlack);

  // Column trunc(x sx) + 1, row y0 - trunc(y sy).
  EXPECT_EQ(at(0, 0).x, 1);
  EXPECT_EQ(at(0, 0).y, 458);
  EXPECT_EQ(at(10, 10).x, 547);
  EXPECT_EQ(at(10, 10).y, 1);
  EXPECT_EQ(at(5, 5).x, 274);
  EXPECT_EQ(at(5, 5).y, 230);  // 458 - trunc(228.5)

  g.move_to(0, 0);
  g.line_to(10, 10);
  EXPECT_EQ(pixel(1, 458), kBlack);
  EXPECT_EQ(pixel(547, 1), kBlack);
}

struct PageCase {
  const char* name;
  double width, height;
  double scale;
  int right_column;  // the page's last white column
  int top_row;       // the page's first white row
};

TEST_F(ScreenTest, PagesAreFittedIntoTheTwentyOneByEighteenArea) {
  const PageCase cases[] = {
      {"fills the area", 21, 18, 1.0, 639, 0},
      {"twice as wide uses half the height", 42, 18, 0.5, 639, 228},
      {"tall and narrow", 10, 36, 0.5, 153, 0},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.width, c.height);
    EXPECT_DOUBLE_EQ(screen.mapping().scale, c.scale);
    EXPECT_EQ(pixel(c.right_column, 300), kWhite);
    EXPECT_EQ(pixel(c.right_column + 1, 300), kBlack);
    EXPECT_EQ(pixel(10, c.top_row), kWhite);
    EXPECT_EQ(pixel(10, c.top_row - 1), kBlack);
    close();
  }
}

TEST(ScreenSize, VelScreenChoosesTheScreenTheMappingUses) {
  TestSystem sys;
  sys.system.environment["VEL_SCREEN"] = "800x600";
  sys.context.graphics.G_OPEN(10, 10);
  ScreenDevice& screen = sys.context.screen_device;
  EXPECT_EQ(screen.raster().framebuffer().width(), 800);
  EXPECT_NEAR(screen.mapping().x_pixels_per_cm, 797 * 1.8 / 21, 1e-12);
  EXPECT_NEAR(screen.mapping().y_pixels_per_cm, 577 * 1.8 / 18, 1e-12);
  EXPECT_EQ(screen.mapping().y_origin, 578);
}

TEST(ScreenDeathTest, AScreenSettingThatIsNotASizeEndsTheProgram) {
  TestSystem sys;
  sys.system.environment["VEL_SCREEN"] = "large";
  EXPECT_EXIT(sys.context.graphics.G_OPEN(10, 10), ::testing::ExitedWithCode(1),
              "Init graph error");
}

// --- Colours

struct ColorCase {
  const char* name;
  std::uint32_t value;
  int index;
};

TEST(ScreenColors, TheRulesApplyInOrder) {
  const ColorCase cases[] = {
      {"BLACK", color("BLACK"), 0},
      {"WHITE is the maximum colour", color("WHITE"), 15},
      {"GREY50", color("GREY50"), 7},
      {"RED", color("RED"), 12},
      {"MAGENTA", color("MAGENTA"), 5},
      {"YELLOW", color("YELLOW"), 14},
      {"GREEN", color("GREEN"), 10},
      {"BLUE", color("BLUE"), 9},
      {"red and blue high is magenta", 0x01C800C8, 5},
      {"red and green high is yellow", 0x01C8C800, 14},
      {"green and blue high is light cyan", 0x0100FFFF, 11},
      {"a grey of 2", 0x01020202, 8},
      {"a grey of 60", 0x013C3C3C, 8},
      {"a grey of 61", 0x013D3D3D, 7},
      {"a grey of 1 is black", 0x01010101, 0},
      {"GREY5 (240) is light grey", color("GREY5"), 7},
      {"GREY1 (253) is white", color("GREY1"), 15},
      {"the kind byte is ignored", 0xFFFF0000, 12},
      {"CLEAR is black", color("CLEAR"), 0},
  };
  for (const ColorCase& c : cases) EXPECT_EQ(screen_color_index(c.value, 15), c.index) << c.name;
}

TEST(ScreenColors, AnIndexNotBelowTheMaximumColourIsBlackExceptWhite) {
  EXPECT_EQ(screen_color_index(color("RED"), 7), 0);
  EXPECT_EQ(screen_color_index(color("GREY50"), 7), 0);
  EXPECT_EQ(screen_color_index(color("MAGENTA"), 7), 5);
  EXPECT_EQ(screen_color_index(color("WHITE"), 7), 7);
}

TEST_F(ScreenTest, PenAndFillDrawInTheirMappedColours) {
  open(10, 10);
  g.set_color(color("RED"));
  g.set_fill(color("YELLOW"));
  fill_box(ctx.graphics, 1, 1, 2, 2);
  box(ctx.graphics, 1, 1, 2, 2);
  EXPECT_EQ(pixel_at(1.5, 1.5), 14);
  EXPECT_EQ(pixel_at(1, 1), 12);
  EXPECT_EQ(pixel_at(2, 1.5), 12);
}

// --- Shapes

TEST_F(ScreenTest, BoxesUnderARotationAreTheUprightRectangleOfTheirCorners) {
  open(10, 10);
  g.move_to(5, 5);
  g.rotate(45);
  // The corners (4, 5) and (6, 5) turn about (5, 5) to about (4.29, 4.29) and (5.71, 5.71).
  Point a = g.transform_point(4, 5), b = g.transform_point(6, 5);
  PixelPoint pa = at(a.x, a.y), pb = at(b.x, b.y);
  const int left = static_cast<int>(pa.x), bottom = static_cast<int>(pa.y);
  const int right = static_cast<int>(pb.x), top = static_cast<int>(pb.y);
  ASSERT_LT(left, right);
  ASSERT_LT(top, bottom);

  box(ctx.graphics, 4, 5, 6, 5);
  for (int x = left; x <= right; ++x) {
    EXPECT_EQ(pixel(x, top), kBlack) << x;
    EXPECT_EQ(pixel(x, bottom), kBlack) << x;
  }
  for (int y = top; y <= bottom; ++y) {
    EXPECT_EQ(pixel(left, y), kBlack) << y;
    EXPECT_EQ(pixel(right, y), kBlack) << y;
  }
  EXPECT_EQ(count(kBlack, left + 1, top + 1, right - 1, bottom - 1), 0);
  EXPECT_EQ(pixel(left - 1, top), kWhite);
  EXPECT_EQ(pixel(right + 1, bottom), kWhite);

  g.set_fill(color("BLUE"));
  fill_box(ctx.graphics, 4, 5, 6, 5);
  const int area = (right - left + 1) * (bottom - top + 1);
  EXPECT_EQ(count(9, left, top, right, bottom), area);
  EXPECT_EQ(pixel(left - 1, top), kWhite);
}

TEST_F(ScreenTest, CirclesHaveTheXAndYPixelLengthsOfTheRadius) {
  open(10, 10);
  g.move_to(5, 5);  // pixel (274, 230)
  circle(ctx.graphics, 1);   // radii trunc(54.6 + 1) = 55 and trunc(45.7) = 45
  EXPECT_EQ(pixel(274 + 55, 230), kBlack);
  EXPECT_EQ(pixel(274 - 55, 230), kBlack);
  EXPECT_EQ(pixel(274, 230 - 45), kBlack);
  EXPECT_EQ(pixel(274, 230 + 45), kBlack);
  EXPECT_EQ(pixel(274, 230), kWhite);
  EXPECT_EQ(pixel(274 + 57, 230), kWhite);
}

TEST_F(ScreenTest, ARotationLeavesACircleRound) {
  open(10, 10);
  g.move_to(5, 5);
  g.rotate(45);
  circle(ctx.graphics, 1);
  EXPECT_EQ(pixel(274 + 55, 230), kBlack);
  EXPECT_EQ(pixel(274, 230 - 45), kBlack);
}

TEST_F(ScreenTest, AFilledCircleIsAllInTheFillColour) {
  open(10, 10);
  g.set_color(color("RED"));
  g.set_fill(color("GREEN"));
  g.move_to(5, 5);
  fill_circle(ctx.graphics, 1);
  EXPECT_EQ(pixel(274, 230), 10);
  EXPECT_EQ(pixel(274 + 55, 230), 10);  // the outline too
  EXPECT_EQ(pixel(274, 230 - 45), 10);
  EXPECT_EQ(count(12, 200, 150, 350, 300), 0);
}

struct ArcCase {
  const char* name;
  bool clockwise;
  double a1, a2;
  std::vector<int> drawn;      // angles whose point is on the arc
  std::vector<int> not_drawn;  // angles whose point is not
};

TEST_F(ScreenTest, ArcsRunCounterClockwiseAndNarcsClockwise) {
  const ArcCase cases[] = {
      {"arc 0 to 90", false, 0, 90, {10, 45, 80}, {135, 180, 270}},
      {"arc 270 to 90 passes through 0", false, 270, 90, {300, 0, 45}, {135, 180, 225}},
      {"narc 0 to 90 is the other three quarters", true, 0, 90, {135, 180, 270}, {30, 45, 60}},
      {"narc 90 to 0 is the quarter between", true, 90, 0, {10, 45, 80}, {135, 180, 270}},
      {"arc 0 to 360 is whole", false, 0, 360, {0, 90, 180, 270}, {}},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.name);
    open(10, 10);
    if (c.clockwise)
      narc(ctx.graphics, 2, c.a1, c.a2, 5, 5);
    else
      arc(ctx.graphics, 2, c.a1, c.a2, 5, 5);
    // The radius is the x pixel length of 2 cm: trunc(2 x 54.6 + 1) = 110 pixels.
    auto point_at = [&](int degrees) {
      double radians = degrees * 3.14159265358979 / 180;
      return count(kBlack, 274 + static_cast<int>(std::lround(110 * std::cos(radians))) - 1,
                   230 - static_cast<int>(std::lround(110 * std::sin(radians))) - 1,
                   274 + static_cast<int>(std::lround(110 * std::cos(radians))) + 1,
                   230 - static_cast<int>(std::lround(110 * std::sin(radians))) + 1);
    };
    for (int degrees : c.drawn) EXPECT_GT(point_at(degrees), 0) << degrees;
    for (int degrees : c.not_drawn) EXPECT_EQ(point_at(degrees), 0) << degrees;
    close();
  }
}

struct CurveCase {
  const char* name;
  double distance;  // from start to end, along x
  int segments;
};

TEST_F(ScreenTest, CurvesAreDrawnInOneThreeSevenOrTwelveSegments) {
  EXPECT_FALSE(screen.device_draws(DeviceShape::Curve));
  EXPECT_FALSE(screen.device_draws(DeviceShape::RoundedCorner));
  const CurveCase cases[] = {
      {"0.05 cm is one line", 0.05, 1},
      {"0.3 cm", 0.3, 3},
      {"0.7 cm", 0.7, 7},
      {"5 cm", 5, 12},
  };
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    open(10, 10);
    // A straight curve with its control points at the thirds runs evenly along x, so the last
    // segment starts at 1 + d (n - 1) / n.
    const double d = c.distance;
    g.move_to(1, 1);
    bezier(ctx.graphics, 1 + d / 3, 1, 1 + 2 * d / 3, 1, 1 + d, 1);
    const double last_start = 1 + d * (c.segments - 1) / c.segments;
    EXPECT_EQ(screen.last_segment_start().x, std::trunc(last_start * 54.6) + 1);
    EXPECT_EQ(screen.last_segment_end().x, std::trunc((1 + d) * 54.6) + 1);
    close();
  }
}

TEST_F(ScreenTest, LinesOfATenthOfACentimetreAndMoreAreThick) {
  struct WidthCase {
    double width;
    int rows;  // black rows across a level line
  };
  const WidthCase cases[] = {{0, 1}, {0.099, 1}, {0.1, 3}, {0.5, 3}};
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.width);
    open(10, 10);
    g.set_line_width(c.width);
    g.move_to(1, 5);
    g.line_to(9, 5);  // row 230
    EXPECT_EQ(count(kBlack, 274, 226, 274, 234), c.rows);
    close();
  }
}

TEST_F(ScreenTest, OnlyTheSolidStylesDrawEveryPixel) {
  const std::pair<const char*, bool> cases[] = {{"", true}, {"1", true}, {"2", false}, {"93", false}};
  for (const auto& [style, solid] : cases) {
    SCOPED_TRACE(style);
    open(10, 10);
    g.set_line_style(style);
    g.move_to(1, 5);
    g.line_to(9, 5);
    const int drawn = count(kBlack, 100, 230, 199, 230);
    if (solid)
      EXPECT_EQ(drawn, 100);
    else
      EXPECT_LT(drawn, 100);
    close();
  }
}

TEST_F(ScreenTest, ALineGoesOnFromWhereTheLastSegmentEnded) {
  open(10, 10);
  g.move_to(1, 1);
  g.line_to(5, 1);
  g.line_to(5, 5);
  EXPECT_EQ(screen.last_segment_start().x, at(5, 1).x);
  EXPECT_EQ(screen.last_segment_start().y, at(5, 1).y);
  EXPECT_EQ(screen.last_segment_end().y, at(5, 5).y);
  EXPECT_EQ(pixel_at(5, 3), kBlack);
}

TEST_F(ScreenTest, XorDrawnTwiceRestoresThePixels) {
  open(10, 10);
  fill_box(ctx.graphics, 2, 2, 4, 4);  // black under half of the line
  std::vector<int> before;
  for (int x = 0; x < 640; ++x) before.push_back(pixel(x, at(0, 3).y));
  g.set_color(color("RED"));
  screen.raster().set_write_mode(platform::WriteMode::Xor);
  g.move_to(1, 3);
  g.line_to(6, 3);
  g.end_line();
  EXPECT_EQ(pixel_at(1.5, 3), kWhite ^ 12);
  EXPECT_EQ(pixel_at(3, 3), kBlack ^ 12);
  g.move_to(1, 3);
  g.line_to(6, 3);
  for (int x = 0; x < 640; ++x) EXPECT_EQ(pixel(x, at(0, 3).y), before[static_cast<std::size_t>(x)]) << x;
}

// --- Pages that would break a careless mapping

TEST_F(ScreenTest, TinyAndHugePagesStillFillTheArea) {
  for (double side : {1e-9, 1e9}) {
    SCOPED_TRACE(side);
    open(side, side);
    const PageMapping& m = screen.mapping();
    EXPECT_TRUE(std::isfinite(m.x_pixels_per_cm));
    EXPECT_TRUE(std::isfinite(m.y_pixels_per_cm));
    EXPECT_EQ(pixel(450, 200), kWhite);
    EXPECT_EQ(pixel(600, 200), kBlack);
    // The page's outline is drawn where a 10 cm page would have it.
    box(ctx.graphics, 0, 0, side, side);
    EXPECT_EQ(pixel(1, 200), kBlack);
    EXPECT_EQ(pixel(200, 458), kBlack);
    EXPECT_EQ(count(kBlack, 540, 200, 548, 200), 1);  // the right side, on the page
    // Far beyond the page: clipped, nothing outside the framebuffer, nothing hangs.
    g.move_to(0, 0);
    g.line_to(1e300 * side, 1e300 * side);
    circle(ctx.graphics, 1e300);
    fill_box(ctx.graphics, -1e300, -1e300, 1e300, 1e300);
    close();
  }
}

TEST_F(ScreenTest, AFarLineKeepsItsDirectionOnTheScreen) {
  open(10, 10);
  g.move_to(1, 1);
  g.line_to(1e300, 1e300);
  // (5, 5) lies on the line from (1, 1) towards the far point.
  PixelPoint p = at(5, 5);
  EXPECT_GT(count(kBlack, static_cast<int>(p.x) - 1, static_cast<int>(p.y) - 1,
                  static_cast<int>(p.x) + 1, static_cast<int>(p.y) + 1),
            0);
}

TEST_F(ScreenTest, InvalidPageSizesAndPointsGiveAFiniteMappingOrNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (auto [w, h] : {std::pair{nan, 10.0}, {inf, inf}, {-10.0, 10.0}, {1e-320, 1e-320}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    open(w, h);
    const PageMapping& m = screen.mapping();
    EXPECT_TRUE(std::isfinite(m.x_pixels_per_cm) && m.x_pixels_per_cm > 0);
    EXPECT_TRUE(std::isfinite(m.y_pixels_per_cm) && m.y_pixels_per_cm > 0);
    g.move_to(1, 1);
    g.line_to(2, 2);
    close();
  }
  open(10, 10);
  EXPECT_FALSE(screen.page_to_pixel(nan, 1).has_value());
  PixelPoint far = screen.page_to_pixel(inf, -inf).value();
  EXPECT_EQ(far.x, PageMapping::kPixelLimit);
  EXPECT_EQ(far.y, PageMapping::kPixelLimit);  // page y downwards is pixel rows downwards
  const std::vector<std::uint8_t> before = pixels();
  g.move_to(nan, 1);
  g.line_to(2, nan);
  box(ctx.graphics, nan, 0, 1, 1);
  g.move_to(1, 1);
  circle(ctx.graphics, nan);
  fill_circle(ctx.graphics, nan);
  arc(ctx.graphics, nan, 0, 90, 1, 1);
  arc(ctx.graphics, 1, nan, 90, 1, 1);
  EXPECT_EQ(pixels(), before);
}

// --- The status area and its pacing

TEST_F(ScreenTest, InTextModeAMessageGoesToTheConsole) {
  ctx.messages.emit_message("hello\n");
  EXPECT_EQ(sys.console, "0: hello\n");
}

TEST_F(ScreenTest, MessagesShowTheNewLineUnderThePreviousOne) {
  open(10, 10);
  sys.console.clear();
  const int max_y = 479;
  EXPECT_EQ(count(kWhite, 0, max_y - 19, 639, max_y), 0);
  ctx.messages.emit_message("first\n");
  EXPECT_EQ(screen.raster().framebuffer().status_lines()[0], "");
  EXPECT_EQ(screen.raster().framebuffer().status_lines()[1], "0: first");
  EXPECT_EQ(count(kWhite, 0, max_y - 17, 639, max_y - 10), 0);  // no previous line yet
  EXPECT_GT(count(kWhite, 4, max_y - 9, 100, max_y - 2), 0);
  ctx.messages.emit_message("second\n");
  EXPECT_EQ(screen.raster().framebuffer().status_lines()[0], "0: first");
  EXPECT_EQ(screen.raster().framebuffer().status_lines()[1], "0: second");
  EXPECT_GT(count(kWhite, 4, max_y - 17, 100, max_y - 10), 0);
  EXPECT_EQ(sys.console, "");  // not on the console
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{"0: first", "0: second"}));
  // The page above the status area is untouched.
  EXPECT_EQ(pixel(100, 459), kWhite);
}

TEST_F(ScreenTest, TheStatusAreaLeavesThePenAsItWas) {
  open(10, 10);
  g.set_color(color("RED"));
  g.set_fill(color("BLUE"));
  g.move_to(1, 1);
  g.line_to(2, 1);
  platform::RasterPoint before = screen.raster().position();
  screen.device_message("a message");
  EXPECT_EQ(screen.raster().get_color(), 12);
  EXPECT_EQ(screen.raster().get_fill_color(), 9);
  EXPECT_EQ(screen.raster().position(), before);
  g.line_to(2, 2);
  EXPECT_EQ(pixel_at(2, 1.5), 12);
}

TEST_F(ScreenTest, ThePreviousMessageKeepsSeventyEightCharacters) {
  open(10, 10);
  std::string long_text(90, 'x');
  screen.device_message(long_text);
  EXPECT_EQ(ctx.drawing_session.previous_message(), std::string(78, 'x'));
}

TEST_F(ScreenTest, AKeyTypedDuringTheDrawingPausesAtTheNextMessage) {
  open(10, 10);
  sys.keyboard.type("xyz");
  // x is taken, y and z are dropped, and the message waits for one more key: the scripted
  // keyboard, now empty, has none to give.
  EXPECT_THROW(screen.device_message("one"), ScriptedKeyboard::Exhausted);
  EXPECT_EQ(sys.keyboard.pending(), 0u);
  EXPECT_FALSE(ctx.drawing_session.step_mode());
}

TEST_F(ScreenTest, SStepsThroughTheMessagesAndGGoesOn) {
  open(10, 10);
  sys.keyboard.type("s");  // step mode, and the message waits for one more key
  with_return_when_empty([&] { screen.device_message("one"); });
  EXPECT_TRUE(ctx.drawing_session.step_mode());
  EXPECT_EQ(sys.keyboard.pending(), 0u);
  sys.keyboard.type("b");  // every message now waits for a key
  screen.device_message("two");
  EXPECT_TRUE(ctx.drawing_session.step_mode());
  EXPECT_EQ(sys.keyboard.pending(), 0u);
  EXPECT_THROW(screen.device_message("three"), ScriptedKeyboard::Exhausted);
  sys.keyboard.type("g");
  screen.device_message("four");
  EXPECT_FALSE(ctx.drawing_session.step_mode());
  screen.device_message("five");  // no wait
}

TEST_F(ScreenTest, EscIsLeftForTheAbortPoll) {
  open(10, 10);
  sys.keyboard.push(key_for_char(27));
  screen.device_message("one");
  EXPECT_EQ(sys.keyboard.pending(), 1u);
  EXPECT_EQ(ctx.abort.abort_requested(), 1);
}

TEST_F(ScreenTest, EscAtAStepStopsTheRun) {
  open(10, 10);
  sys.keyboard.type("s");
  with_return_when_empty([&] { screen.device_message("one"); });
  sys.keyboard.push(key_for_char(27));
  screen.device_message("two");
  EXPECT_EQ(ctx.abort.abort_flag(), 1);
}

TEST_F(ScreenTest, InTextModeMessagesDoNotPace) {
  sys.keyboard.type("x");
  screen.device_message("one");
  EXPECT_EQ(sys.keyboard.pending(), 1u);
}

// --- The end of a drawing

TEST_F(ScreenTest, TheEndWaitsForReturnOrEscThenTextModeComesBack) {
  for (BiosKey end : {key_for_char(13), key_for_char(27)}) {
    open(10, 10);
    screen.device_message("last words");
    sys.keyboard.type("ab");  // a is dropped at the prompt, b does not end the drawing
    sys.keyboard.push(end);
    g.close_page();
    EXPECT_EQ(sys.keyboard.pending(), 0u);
    EXPECT_FALSE(screen.graphics_active());
    EXPECT_FALSE(screen.raster().in_graphics_mode());
    const auto& lines = screen.raster().framebuffer().status_lines();
    EXPECT_EQ(lines[0], "last words");
    EXPECT_EQ(lines[1], "Press <RETURN> to continue");
    EXPECT_EQ(ctx.drawing_session.previous_message(), "");
  }
}

TEST_F(ScreenTest, WithoutADrawingTheEndDoesNotWait) {
  g.close_page();  // the scripted keyboard would throw on a read
  EXPECT_FALSE(screen.graphics_active());
}

TEST_F(ScreenTest, TheNextDrawingOpensAFreshPage) {
  open(10, 10);
  fill_box(ctx.graphics, 1, 1, 9, 9);
  close();
  open(10, 10);
  EXPECT_TRUE(screen.graphics_active());
  EXPECT_TRUE(screen.raster().in_graphics_mode());
  EXPECT_EQ(pixel_at(5, 5), kWhite);
  EXPECT_EQ(screen.raster().get_color(), kBlack);
  EXPECT_EQ(screen.raster().get_fill_color(), kBlack);
}

TEST_F(ScreenTest, TheDyingNoticeEndsADrawing) {
  screen.device_dying_notice();  // nothing on the screen: nothing to do
  EXPECT_EQ(sys.console, "");
  open(10, 10);
  with_return_when_empty([&] { screen.device_dying_notice(); });
  EXPECT_FALSE(screen.graphics_active());
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{"0: AARRRrrrrgg,  Dieing"}));
}

TEST(ScreenName, IsInteractivePc) {
  TestSystem sys;
  EXPECT_EQ(sys.context.screen_device.device_name(), "INTERACTIVE, PC");
}

// --- Snapshots

TEST_F(ScreenTest, VelSnapshotKeepsEveryDrawingNumberedInOrder) {
  sys.system.environment["VEL_SNAPSHOT"] = sys.scratch.path();
  sys.scratch.write("0002.png", "taken");
  for (int i = 0; i < 2; ++i) {
    open(10, 10);
    close();
  }
  EXPECT_TRUE(sys.scratch.exists("0001.png"));
  EXPECT_EQ(sys.scratch.read("0002.png"), "taken");
  EXPECT_TRUE(sys.scratch.exists("0003.png"));
  EXPECT_EQ(sys.scratch.read("0001.png").substr(1, 3), "PNG");
  EXPECT_EQ(sys.messages().size(), 0u);
}

TEST_F(ScreenTest, ASnapshotThatCannotBeWrittenIsReported) {
  sys.system.environment["VEL_SNAPSHOT"] = sys.scratch.file("missing");
  open(10, 10);
  close();
  std::vector<std::string> messages = sys.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "0: Unable to write the drawing to {" + sys.scratch.file("missing") +
                             "/0001.png} ");
}

TEST_F(ScreenTest, TheScreenCanBeWrittenBeforeAnyDrawing) {
  EXPECT_TRUE(ctx.screen_raster.write_screen(sys.scratch.file("blank.png")).ok);
  EXPECT_EQ(sys.scratch.read("blank.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace kvel::testing
