// The raster layer that stands in for BGI: initialisation and result codes, lines, styles,
// thickness, XOR, arcs and ellipses with their angle rules, bars, text placement and the
// clipping of any coordinate to the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/bgi_font.h"
#include "platform/graphics_presenter.h"
#include "platform/raster.h"

namespace kvel::platform {
namespace {

// Non-finite coordinates for the clipping tests. NaN compares false with every number, so a range
// test such as `x < 0 || x > max` lets it through, and converting NaN, an infinity or an
// out-of-range double to int is undefined in C++. The raster therefore has to deal with such
// values before it converts them.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Pixel = std::pair<int, int>;

// An initialised 640 x 480 screen, cleared to black.
class RasterTest : public ::testing::Test {
 protected:
  // The assertion is fatal, so GoogleTest skips the test body when initialisation fails. The tests
  // and helpers below may then rely on a 640 x 480 framebuffer.
  void SetUp() override { ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok); }

  // Every pixel that is not black.
  std::set<Pixel> lit() const {
    // Collects positions as (x, y) and drops the colour, so tests that care about colour use
    // `count_colour` as well. A set compares equal whatever the order of drawing, and a pixel
    // drawn twice counts once.
    std::set<Pixel> pixels;
    const Framebuffer& fb = raster.framebuffer();
    for (int y = 0; y < fb.height(); ++y)
      for (int x = 0; x < fb.width(); ++x)
        if (fb.at(x, y) != 0) pixels.insert({x, y});
    return pixels;
  }
  // Row y from x0 to x1 as text: '.' for black, '#' for anything else.
  std::string row_text(int y, int x0, int x1) const {
    // Both ends are included, so the text has x1 - x0 + 1 characters: 8 to 13 gives six.
    // `get_pixel` answers 0 outside the screen, which reads as '.'.
    std::string text;
    for (int x = x0; x <= x1; ++x) text += raster.get_pixel(x, y) ? '#' : '.';
    return text;
  }
  // Counts exact matches over the whole screen; colour 0 would count the background too. Compared
  // with the size of `lit()`, it shows whether everything drawn has the one expected colour.
  int count_colour(int colour) const {
    int count = 0;
    const Framebuffer& fb = raster.framebuffer();
    for (int y = 0; y < fb.height(); ++y)
      for (int x = 0; x < fb.width(); ++x) count += fb.at(x, y) == colour;
    return count;
  }

  Raster raster;
};

// --- Initialisation, modes and result codes

TEST(RasterSetup, DetectsTheFramebufferAndStartsInGraphicsModeWithTheDefaults) {
  Raster raster;
  GraphicsDriver detected = raster.detect_graph();
  EXPECT_EQ(detected.driver, kVgaDriver);
  EXPECT_EQ(detected.mode, kVgaHighMode);
  // Detection only reports a driver and mode. The raster stays uninitialised until `init_graph`
  // succeeds, which it must do even when given a directory that does not exist.
  EXPECT_FALSE(raster.initialised());
  EXPECT_EQ(raster.init_graph(detected.driver, detected.mode, "/no/such/dir"), GraphResult::Ok);
  EXPECT_EQ(raster.graph_result(), GraphResult::Ok);
  EXPECT_TRUE(raster.in_graphics_mode());
  // The maximum coordinates are the size less one: 640 x 480 gives 639 and 479.
  EXPECT_EQ(raster.get_max_x(), 639);
  EXPECT_EQ(raster.get_max_y(), 479);
  EXPECT_EQ(raster.get_max_color(), 15);
  EXPECT_EQ(raster.get_color(), 15);
  EXPECT_EQ(raster.get_fill_style(), FillStyle::Solid);
  EXPECT_EQ(raster.get_fill_color(), 15);
  EXPECT_EQ(raster.get_line_style(), LineStyle::Solid);
  EXPECT_EQ(raster.get_line_thickness(), LineThickness::Normal);
  EXPECT_EQ(raster.get_write_mode(), WriteMode::Copy);
  EXPECT_EQ(raster.get_horizontal_justify(), HorizontalJustify::Left);
  EXPECT_EQ(raster.get_vertical_justify(), VerticalJustify::Top);
  EXPECT_EQ(raster.get_x(), 0);
  EXPECT_EQ(raster.get_y(), 0);
}

TEST(RasterSetup, TheScreenSettingChoosesTheSize) {
  struct Case {
    std::optional<std::string_view> setting;
    int max_x, max_y;
  };
  // An unset setting gives 640 x 480, and the separator may be a small or a capital X. 160x120 and
  // 8192x8192 are the smallest and largest sizes accepted; the next test tries the values just
  // beyond them.
  const Case cases[] = {
      {std::nullopt, 639, 479}, {"", 639, 479},          {"800x600", 799, 599},
      {"1024X768", 1023, 767},  {"160x120", 159, 119},   {"8192x8192", 8191, 8191},
  };
  for (const Case& c : cases) {
    Raster raster(c.setting);
    ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok) << c.setting.value_or("unset");
    EXPECT_EQ(raster.get_max_x(), c.max_x);
    EXPECT_EQ(raster.get_max_y(), c.max_y);
    EXPECT_EQ(raster.framebuffer().width(), c.max_x + 1);
  }
}

TEST(RasterSetup, ASettingThatIsNotASizeFailsAsAnInvalidMode) {
  // The whole text must be a size: blanks, signs, a missing number or a trailing character are
  // refused. 159x120, 160x119 and 8193x600 each miss a limit by one, and 99999999x600 is far above
  // it.
  for (std::string_view setting : {"abc", "800", "800x", "x600", "800x600x", " 800x600", "800 x 600",
                                    "159x120", "160x119", "8193x600", "-800x600", "0x0",
                                    "99999999x600"}) {
    Raster raster(setting);
    EXPECT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::InvalidMode) << setting;
    EXPECT_EQ(raster.graph_result(), GraphResult::InvalidMode);
    EXPECT_FALSE(raster.initialised());
    // The message has to name the setting, so that the user can tell which value to correct.
    EXPECT_NE(graph_error_message(GraphResult::InvalidMode).find("VEL_SCREEN"), std::string::npos);
  }
}

TEST(RasterSetup, AnUnknownDriverOrModeIsRefused) {
  Raster raster;
  // One argument is wrong at a time: an unknown driver with a good mode, then a good driver with
  // an unknown mode. Each gets its own result code.
  EXPECT_EQ(raster.init_graph(3, kVgaHighMode), GraphResult::InvalidDriver);
  EXPECT_EQ(raster.init_graph(kVgaDriver, 1), GraphResult::InvalidMode);
  EXPECT_FALSE(raster.initialised());
}

TEST(RasterSetup, DrawingBeforeInitialisationDoesNothingAndSaysSo) {
  Raster raster;
  raster.line(0, 0, 10, 10);
  // Drawing without a screen leaves a result code instead of failing at once. The first read
  // returns the code and resets it, so a second read in a row gives Ok.
  EXPECT_EQ(raster.graph_result(), GraphResult::NoInitGraph);
  EXPECT_EQ(raster.graph_result(), GraphResult::Ok);  // reading the result clears it
  raster.bar(0, 0, 5, 5);
  raster.out_text_xy(0, 0, "x");
  raster.arc(5, 5, 0, 360, 3);
  // Three refused calls precede this one read: the code stays until it is read, and no call needs
  // to be checked separately.
  EXPECT_EQ(raster.graph_result(), GraphResult::NoInitGraph);
  EXPECT_TRUE(raster.framebuffer().empty());
  // The largest coordinate is already available while the framebuffer is still empty.
  EXPECT_EQ(raster.get_max_x(), 639);
}

TEST(RasterSetup, EveryResultCodeHasItsOwnText) {
  // The list is kept by hand, so a new result code has to be added here to be checked. The set
  // built from the texts is as large as this list only if no two codes share a text.
  const GraphResult codes[] = {
      GraphResult::Ok,          GraphResult::NoInitGraph,   GraphResult::NotDetected,
      GraphResult::FileNotFound, GraphResult::InvalidDriver, GraphResult::NoLoadMem,
      GraphResult::NoScanMem,   GraphResult::NoFloodMem,    GraphResult::FontNotFound,
      GraphResult::NoFontMem,   GraphResult::InvalidMode,   GraphResult::Error,
      GraphResult::IoError,     GraphResult::InvalidFont,   GraphResult::InvalidFontNum,
      GraphResult::InvalidVersion};
  std::set<std::string_view> texts;
  for (GraphResult code : codes) {
    std::string_view text = graph_error_message(code);
    EXPECT_FALSE(text.empty());
    // -99 is no result code and gets the fallback text. A code left out of the message function
    // would get that text too, and fail here.
    EXPECT_NE(text, graph_error_message(-99)) << static_cast<int>(code);
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(codes));
  EXPECT_EQ(graph_error_message(0), "No error");
  EXPECT_EQ(graph_error_message(-99), "Unknown graphics error");
  // The numbers are those of BGI itself, where callers compare the result with plain integers, so
  // they must not shift when codes are added or reordered.
  EXPECT_EQ(static_cast<int>(GraphResult::NotDetected), -2);
  EXPECT_EQ(static_cast<int>(GraphResult::InvalidMode), -10);
  EXPECT_EQ(static_cast<int>(GraphResult::Error), -11);
}

TEST_F(RasterTest, InvalidSettingsReportAnErrorAndChangeNothing) {
  // Colours run from 0 to 15; 16 and -1 are the nearest values outside. The colour must still be
  // the default 15 after both calls.
  raster.set_color(16);
  EXPECT_EQ(raster.graph_result(), GraphResult::Error);
  raster.set_color(-1);
  EXPECT_EQ(raster.graph_result(), GraphResult::Error);
  EXPECT_EQ(raster.get_color(), 15);
  raster.set_line_style(static_cast<LineStyle>(7), 0, LineThickness::Normal);
  EXPECT_EQ(raster.graph_result(), GraphResult::Error);
  // The style is valid here and only the thickness is not. The line style must stay Solid, so a
  // setter has to check all its arguments before it stores the first.
  raster.set_line_style(LineStyle::Dashed, 0, static_cast<LineThickness>(2));
  EXPECT_EQ(raster.graph_result(), GraphResult::Error);
  EXPECT_EQ(raster.get_line_style(), LineStyle::Solid);
  // The same rule for fills, from both sides: a bad style with the good colour 1, then a good
  // style with the bad colour 99. The fill colour remains 15 after both.
  raster.set_fill_style(static_cast<FillStyle>(5), 1);
  EXPECT_EQ(raster.graph_result(), GraphResult::Error);
  raster.set_fill_style(FillStyle::Solid, 99);
  EXPECT_EQ(raster.graph_result(), GraphResult::Error);
  EXPECT_EQ(raster.get_fill_color(), 15);
  raster.set_write_mode(static_cast<WriteMode>(4));
  EXPECT_EQ(raster.graph_result(), GraphResult::Error);
  EXPECT_EQ(raster.get_write_mode(), WriteMode::Copy);
  // A font number that is not available has its own code, FontNotFound, and not the general Error.
  raster.set_text_style(3, TextDirection::Horizontal, 1);
  EXPECT_EQ(raster.graph_result(), GraphResult::FontNotFound);
}

TEST_F(RasterTest, GraphModeAgainClearsTheScreenAndRestoresTheDefaults) {
  // Each setting is moved off its default first, otherwise the checks after the mode change would
  // pass without anything being restored.
  raster.set_color(4);
  raster.set_line_style(LineStyle::Dashed, 0, LineThickness::Thick);
  raster.set_write_mode(WriteMode::Xor);
  raster.bar(0, 0, 9, 9);
  raster.move_to(30, 40);
  raster.set_status_lines("upper", "lower");
  raster.restore_crt_mode();
  EXPECT_FALSE(raster.in_graphics_mode());
  EXPECT_EQ(raster.get_pixel(5, 5), 15);  // the pixels stay while in text mode
  // Coming back to graphics mode is a full reset: pixels, colour, line style, thickness, write
  // mode, position and status lines. A caller that wants its own settings must set them again.
  raster.set_graph_mode(kVgaHighMode);
  EXPECT_TRUE(raster.in_graphics_mode());
  EXPECT_TRUE(lit().empty());
  EXPECT_EQ(raster.get_color(), 15);
  EXPECT_EQ(raster.get_line_style(), LineStyle::Solid);
  EXPECT_EQ(raster.get_line_thickness(), LineThickness::Normal);
  EXPECT_EQ(raster.get_write_mode(), WriteMode::Copy);
  EXPECT_EQ(raster.get_x(), 0);
  EXPECT_EQ(raster.framebuffer().status_lines()[0], "");
  raster.set_graph_mode(5);
  EXPECT_EQ(raster.graph_result(), GraphResult::InvalidMode);
}

TEST_F(RasterTest, CloseGraphNeedsANewInitialisation) {
  raster.close_graph();
  EXPECT_FALSE(raster.in_graphics_mode());
  // After closing, drawing is refused with the same code as before the first initialisation, and
  // `init_graph` may be called again on the same object.
  raster.line(0, 0, 5, 5);
  EXPECT_EQ(raster.graph_result(), GraphResult::NoInitGraph);
  EXPECT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok);
}

// --- Lines

TEST_F(RasterTest, StraightLinesIncludeBothEndsInTheColour) {
  raster.set_color(3);
  raster.line(10, 10, 20, 10);
  raster.line(30, 5, 30, 1);
  raster.line(40, 40, 44, 44);
  // The expected set holds 11 + 5 + 5 = 21 pixels, as a line from 10 to 20 includes both ends. The
  // vertical line is drawn upwards to show that the order of the ends does not matter.
  std::set<Pixel> expected;
  for (int x = 10; x <= 20; ++x) expected.insert({x, 10});
  for (int y = 1; y <= 5; ++y) expected.insert({30, y});
  for (int i = 0; i <= 4; ++i) expected.insert({40 + i, 40 + i});
  EXPECT_EQ(lit(), expected);
  EXPECT_EQ(count_colour(3), static_cast<int>(expected.size()));
}

TEST_F(RasterTest, ASlantedLineHasOnePixelPerStepAndNoGaps) {
  struct Case {
    double x1, y1, x2, y2;
  };
  const Case cases[] = {{0, 0, 100, 37}, {100, 37, 0, 0}, {5, 200, 12, 90}, {300, 10, 200, 13}};
  for (const Case& c : cases) {
    raster.clear_device();
    raster.line(c.x1, c.y1, c.x2, c.y2);
    std::set<Pixel> pixels = lit();
    // A line takes one step per pixel along its longer axis: (5, 200) to (12, 90) has max(7, 110)
    // = 110 steps and so 111 pixels. More would mean doubled pixels, fewer would mean gaps.
    const int steps = static_cast<int>(std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)));
    EXPECT_EQ(static_cast<int>(pixels.size()), steps + 1);
    EXPECT_TRUE(pixels.count({static_cast<int>(c.x1), static_cast<int>(c.y1)}));
    EXPECT_TRUE(pixels.count({static_cast<int>(c.x2), static_cast<int>(c.y2)}));
    for (const Pixel& p : pixels) {  // every pixel lies within half a pixel of the line
      double dx = c.x2 - c.x1, dy = c.y2 - c.y1;
      // Perpendicular distance: the cross product of the line's direction and the pixel's offset,
      // divided by the line's length. For (0, 0) to (100, 37), pixel (10, 4) gives |370 - 400| /
      // 106.6 = 0.28.
      double distance = std::abs(dy * (p.first - c.x1) - dx * (p.second - c.y1)) / std::hypot(dx, dy);
      EXPECT_LE(distance, 0.75) << p.first << "," << p.second;
    }
  }
}

TEST_F(RasterTest, LineToMovesThePositionAndLineDoesNot) {
  raster.move_to(10, 20);
  raster.line_to(30, 20);
  EXPECT_EQ(raster.get_x(), 30);
  EXPECT_EQ(raster.get_y(), 20);
  raster.line(0, 0, 5, 5);
  EXPECT_EQ(raster.position(), (RasterPoint{30, 20}));
  // Relative to the position (30, 20) that `line_to` left, this ends at (30, 30). The pixel
  // halfway, at (30, 25), shows that it was drawn, and `move_rel` then goes on from the new end.
  raster.line_rel(0, 10);
  EXPECT_EQ(raster.get_y(), 30);
  EXPECT_EQ(raster.get_pixel(30, 25), 15);
  raster.move_rel(-5, 1);
  EXPECT_EQ(raster.position(), (RasterPoint{25, 31}));
}

TEST_F(RasterTest, FractionalCoordinatesRoundToTheNearestPixel) {
  // 9.6 rounds up to 10 and 12.4 down to 12, while both y values round to 10. Truncation would
  // have begun the line at column 9.
  raster.line(9.6, 10.4, 12.4, 10.49);
  EXPECT_EQ(row_text(10, 8, 13), "..###.");
}

TEST_F(RasterTest, EachLineStyleDrawsItsPatternFromTheFirstPixel) {
  struct Case {
    LineStyle style;
    std::uint16_t user_pattern;
    std::string pixels;  // the first 32 pixels of a horizontal line
  };
  // Dashed repeats every 8 pixels, Dotted every 4 and Center every 16, so 32 pixels show at least
  // two full periods. The user pattern 0x8001 has only its two end bits set, which lights pixels 0
  // and 15, then 16 and 31.
  const Case cases[] = {
      {LineStyle::Solid, 0, "################################"},
      {LineStyle::Dashed, 0, "#####...#####...#####...#####..."},
      {LineStyle::Dotted, 0, "##..##..##..##..##..##..##..##.."},
      {LineStyle::Center, 0, "########...##...########...##..."},
      {LineStyle::UserBits, 0x8001, "#..............##..............#"},
  };
  for (const Case& c : cases) {
    raster.clear_device();
    raster.set_line_style(c.style, c.user_pattern, LineThickness::Normal);
    raster.line(0, 50, 31, 50);
    EXPECT_EQ(row_text(50, 0, 31), c.pixels) << static_cast<int>(c.style);
    // Drawn the other way, the pattern starts at the other end.
    raster.clear_device();
    raster.line(31, 50, 0, 50);
    // The pattern belongs to the line's start and not to the screen column. Drawn from 31 down,
    // the first dash covers columns 31 to 27, which is the expected text read backwards.
    std::string reversed(c.pixels.rbegin(), c.pixels.rend());
    EXPECT_EQ(row_text(50, 0, 31), reversed);
  }
}

TEST_F(RasterTest, AThickLineIsThreePixelsAcrossItsMainDirection) {
  raster.set_line_style(LineStyle::Solid, 0, LineThickness::Thick);
  raster.line(10, 10, 20, 10);   // across: rows 9 to 11
  raster.line(50, 30, 50, 40);   // across: columns 49 to 51
  raster.line(100, 100, 110, 105);
  std::set<Pixel> pixels = lit();
  for (int x = 10; x <= 20; ++x)
    for (int y = 9; y <= 11; ++y) EXPECT_TRUE(pixels.count({x, y})) << x << "," << y;
  for (int y = 30; y <= 40; ++y)
    for (int x = 49; x <= 51; ++x) EXPECT_TRUE(pixels.count({x, y})) << x << "," << y;
  // Each of the three lines has 11 steps of 3 pixels. The slanted one is widened along y only, so
  // it also has exactly 33 pixels, and the thickness does not lengthen a line past its ends.
  EXPECT_EQ(pixels.size(), 33u + 33u + 33u);
  EXPECT_FALSE(pixels.count({9, 10}));
  EXPECT_FALSE(pixels.count({10, 12}));
}

TEST_F(RasterTest, AThickDashedLineKeepsItsDashes) {
  raster.set_line_style(LineStyle::Dashed, 0, LineThickness::Thick);
  raster.line(0, 20, 15, 20);
  // All three rows carry the same dashes: the pattern advances once per step along the line and
  // not once per pixel written.
  for (int y = 19; y <= 21; ++y) EXPECT_EQ(row_text(y, 0, 15), "#####...#####...");
}

TEST_F(RasterTest, XorDrawnTwiceRestoresThePixels) {
  struct Case {
    LineStyle style;
    LineThickness thickness;
    double x1, y1, x2, y2;
  };
  // Any pixel written twice within one line would be undone by the XOR, so thick lines must touch
  // each pixel once. The last line starts left of the screen and ends at 1e9; clipping has to
  // choose the same pixels on both passes.
  const Case cases[] = {
      {LineStyle::Solid, LineThickness::Normal, 5, 5, 200, 77},
      {LineStyle::Dashed, LineThickness::Normal, 300, 10, 20, 400},
      {LineStyle::Solid, LineThickness::Thick, 0, 0, 639, 479},
      {LineStyle::Dashed, LineThickness::Thick, 600, 5, 610, 300},
      {LineStyle::Solid, LineThickness::Normal, -50, 240, 1e9, 240},
  };
  // A background with several colours for the XOR to work against.
  for (int i = 0; i < 8; ++i) {
    // Eight bars of 80 columns fill the width: the last runs from 560 to 639. They are drawn in
    // colours 1 to 8 before the write mode changes to XOR.
    raster.set_fill_style(FillStyle::Solid, i + 1);
    raster.bar(i * 80, 0, i * 80 + 79, 479);
  }
  // Copies the whole screen from one pointer, which relies on the rows lying one after another in
  // memory without padding.
  const std::vector<std::uint8_t> before(raster.framebuffer().row(0),
                                         raster.framebuffer().row(0) + 640 * 480);
  raster.set_write_mode(WriteMode::Xor);
  raster.set_color(15);
  for (const Case& c : cases) {
    raster.set_line_style(c.style, 0, c.thickness);
    raster.line(c.x1, c.y1, c.x2, c.y2);
    // Without this check a line that draws nothing would pass as restored. A start at x = -50 is
    // looked up at column 0, and the copy is indexed by y * 640 + x: (5, 5) is element 3205.
    EXPECT_NE(raster.get_pixel(static_cast<int>(std::max(c.x1, 0.0)), static_cast<int>(c.y1)),
              before[static_cast<std::size_t>(c.y1) * 640 + static_cast<std::size_t>(std::max(c.x1, 0.0))]);
    raster.line(c.x1, c.y1, c.x2, c.y2);
    const std::vector<std::uint8_t> after(raster.framebuffer().row(0),
                                          raster.framebuffer().row(0) + 640 * 480);
    EXPECT_EQ(after, before) << c.x1 << "," << c.y1;
  }
}

TEST_F(RasterTest, XorOfTheMaximumColourInvertsThePixel) {
  raster.set_fill_style(FillStyle::Solid, 15);
  raster.bar(0, 0, 20, 20);
  raster.set_write_mode(WriteMode::Xor);
  raster.set_color(15);
  raster.line(0, 10, 30, 10);
  // Over the bar, 15 XOR 15 is 0; past its right edge at 20 the background is 0, and 0 XOR 15
  // gives 15.
  EXPECT_EQ(raster.get_pixel(5, 10), 0);
  EXPECT_EQ(raster.get_pixel(25, 10), 15);
}

// --- Arcs and ellipses

// The pixels of a circle of radius 50 around (200, 200) drawn from `start` to `end`.
class ArcTest : public RasterTest {
 protected:
  static constexpr int kX = 200, kY = 200, kR = 50;
  std::set<Pixel> arc_pixels(int start, int end) {
    // Clearing first lets one test draw several arcs and compare them without the earlier ones
    // adding to the set.
    raster.clear_device();
    raster.arc(kX, kY, start, end, kR);
    return lit();
  }
};

TEST_F(ArcTest, AWholeCircleIsAThinRingThroughItsFourExtremes) {
  std::set<Pixel> ring = arc_pixels(0, 360);
  for (Pixel p : {Pixel{kX + kR, kY}, Pixel{kX - kR, kY}, Pixel{kX, kY - kR}, Pixel{kX, kY + kR}})
    EXPECT_TRUE(ring.count(p)) << p.first << "," << p.second;
  for (const Pixel& p : ring) {
    double distance = std::hypot(p.first - kX, p.second - kY);
    EXPECT_NEAR(distance, kR, 0.75) << p.first << "," << p.second;
    // Symmetric in both axes, and closed: every pixel has a neighbour on each side.
    EXPECT_TRUE(ring.count({2 * kX - p.first, p.second}));
    // Mirroring about a centre of 200 maps y to 400 - y, so a pixel in row 150 needs a partner in
    // row 250.
    EXPECT_TRUE(ring.count({p.first, 2 * kY - p.second}));
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dx || dy) && ring.count({p.first + dx, p.second + dy})) ++neighbours;
    // Diagonal neighbours count as well. A pixel at a gap in the ring would be left with a
    // neighbour on one side only.
    EXPECT_GE(neighbours, 2);
  }
  // A thin ring: close to the circumference in pixel count.
  EXPECT_NEAR(static_cast<double>(ring.size()), 2 * 3.14159 * kR * 0.9, 2 * 3.14159 * kR * 0.2);
}

TEST_F(ArcTest, AnglesRunCounterClockwiseFromThreeOClockWithYDownOnTheScreen) {
  struct Case {
    int start, end;
    bool right, top, left, bottom;  // which extreme points the arc reaches
    int x_sign, y_sign;             // every pixel's side of the centre (0: either)
  };
  // Angles are taken modulo a turn: 450 to 540 is the same quarter as 90 to 180. From 300 to 60
  // the arc sweeps 120 degrees through 0, so it reaches the right extreme alone and has pixels
  // both above and below the centre.
  const Case cases[] = {
      {0, 90, true, true, false, false, +1, -1},     // upper right on the screen
      {90, 180, false, true, true, false, -1, -1},   // upper left
      {180, 270, false, false, true, true, -1, +1},  // lower left
      {270, 360, true, false, false, true, +1, +1},  // lower right
      {0, 180, true, true, true, false, 0, -1},      // upper half
      {-90, 0, true, false, false, true, +1, +1},    // a negative start is the same turn
      {300, 60, true, false, false, false, +1, 0},   // an end below the start wraps through 0
      {450, 540, false, true, true, false, -1, -1},  // angles beyond a turn wrap
  };
  for (const Case& c : cases) {
    std::set<Pixel> arc = arc_pixels(c.start, c.end);
    SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
    // Comparing with the flag in both directions also proves that the extremes outside the arc are
    // absent. A quarter includes the extremes at both its ends.
    EXPECT_EQ(arc.count({kX + kR, kY}) == 1, c.right);
    EXPECT_EQ(arc.count({kX, kY - kR}) == 1, c.top);
    EXPECT_EQ(arc.count({kX - kR, kY}) == 1, c.left);
    EXPECT_EQ(arc.count({kX, kY + kR}) == 1, c.bottom);
    for (const Pixel& p : arc) {
      if (c.x_sign) {
        // The product is positive on the expected side. Zero is allowed because the ends of a
        // quarter lie on the axes themselves.
        EXPECT_GE((p.first - kX) * c.x_sign, 0) << p.first << "," << p.second;
      }
      if (c.y_sign) {
        EXPECT_GE((p.second - kY) * c.y_sign, 0) << p.first << "," << p.second;
      }
    }
  }
}

TEST_F(ArcTest, AnArcReachesItsEndAngles) {
  std::set<Pixel> arc = arc_pixels(30, 60);
  // The sine is subtracted because y grows downwards on the screen. For 30 degrees this gives (200
  // + 43, 200 - 25) = (243, 175).
  auto at = [](int degrees) {
    double r = degrees * 3.14159265358979 / 180;
    return Pixel{kX + static_cast<int>(std::lround(kR * std::cos(r))),
                 kY - static_cast<int>(std::lround(kR * std::sin(r)))};
  };
  EXPECT_TRUE(arc.count(at(30)));
  EXPECT_TRUE(arc.count(at(60)));
  EXPECT_FALSE(arc.count(at(20)));
  EXPECT_FALSE(arc.count(at(70)));
}

TEST_F(ArcTest, AFullTurnOrMoreIsTheWholeCircleAndNoTurnIsAPoint) {
  std::set<Pixel> whole = arc_pixels(0, 360);
  // The sweep must be judged before the angles are reduced to one turn: 90 and 450 become the same
  // angle, yet they mean a whole circle, while 45 to 45 means a single point. A sweep of 410
  // degrees draws no more than 360 does.
  EXPECT_EQ(arc_pixels(90, 450), whole);
  EXPECT_EQ(arc_pixels(-10, 400), whole);
  EXPECT_EQ(arc_pixels(45, 45).size(), 1u);
}

TEST_F(RasterTest, AnEllipseHasItsTwoRadiiAndParameterAngles) {
  raster.ellipse(300, 200, 0, 360, 80, 30);
  std::set<Pixel> pixels = lit();
  for (Pixel p : {Pixel{380, 200}, Pixel{220, 200}, Pixel{300, 170}, Pixel{300, 230}})
    EXPECT_TRUE(pixels.count(p)) << p.first << "," << p.second;
  for (const Pixel& p : pixels) {
    EXPECT_LE(std::abs(p.first - 300), 80);
    EXPECT_LE(std::abs(p.second - 200), 30);
    // With each offset divided by its radius, a pixel on the ellipse has u² + v² close to 1; the
    // tolerance covers rounding to whole pixels.
    double u = (p.first - 300) / 80.0, v = (p.second - 200) / 30.0;
    EXPECT_NEAR(u * u + v * v, 1.0, 0.1) << p.first << "," << p.second;
  }
  raster.clear_device();
  raster.ellipse(300, 200, 0, 180, 80, 30);
  for (const Pixel& p : lit()) EXPECT_LE(p.second, 200);
  // The parameter angle of 45 degrees is at (rx cos 45, ry sin 45) = (357, 179), not where
  // the 45-degree ray meets the ellipse (328, 172).
  raster.clear_device();
  // Equal start and end angles reduce the arc to its starting point, which shows directly where
  // the angle lands: 80 cos 45 = 56.6 and 30 sin 45 = 21.2.
  raster.ellipse(300, 200, 45, 45, 80, 30);
  pixels = lit();
  EXPECT_TRUE(pixels.count({357, 179}));
  for (const Pixel& p : pixels) EXPECT_LE(std::hypot(p.first - 357, p.second - 179), 1.5);
  EXPECT_FALSE(pixels.count({328, 172}));
}

TEST_F(RasterTest, ThickArcsAreThreePixelsWide) {
  raster.set_line_style(LineStyle::Dashed, 0, LineThickness::Thick);
  raster.arc(100, 100, 0, 360, 20);
  // The right extreme of the circle is at 100 + 20 = 120, so a width of three covers columns 119
  // to 121 and leaves 118 dark.
  for (int x = 119; x <= 121; ++x) EXPECT_EQ(raster.get_pixel(x, 100), 15) << x;
  EXPECT_EQ(raster.get_pixel(118, 100), 0);
  // Arcs are always solid: the dashed style does not break them.
  for (int y = 95; y <= 105; ++y) EXPECT_EQ(raster.get_pixel(119, y), 15) << y;
}

TEST_F(RasterTest, AFilledEllipseIsFilledInTheFillColourAndOutlinedInTheColour) {
  raster.set_color(1);
  raster.set_fill_style(FillStyle::Solid, 4);
  raster.fill_ellipse(100, 100, 40, 20);
  EXPECT_EQ(raster.get_pixel(100, 100), 4);
  EXPECT_EQ(raster.get_pixel(139, 100), 4);
  // The outline lies on the radius itself, at 100 + 40, and replaces the fill there; the fill is
  // still seen one pixel further in, at 139.
  EXPECT_EQ(raster.get_pixel(140, 100), 1);
  EXPECT_EQ(raster.get_pixel(60, 100), 1);
  EXPECT_EQ(raster.get_pixel(100, 80), 1);
  EXPECT_EQ(raster.get_pixel(100, 120), 1);
  EXPECT_EQ(raster.get_pixel(141, 100), 0);
  EXPECT_EQ(raster.get_pixel(100, 121), 0);
  EXPECT_EQ(raster.get_pixel(138, 118), 0);  // outside, near the corner of the box
  // Both colours are counted because the outline takes its pixels from the ellipse's own area,
  // about 2513 pixels here.
  EXPECT_NEAR(count_colour(4) + count_colour(1), 3.14159 * 40 * 20, 150);
}

TEST_F(RasterTest, DegenerateEllipsesAreLinesOrAPoint) {
  raster.ellipse(50, 50, 0, 360, 10, 0);
  // A radius of 0 flattens the ellipse to a line from 40 to 60, both ends included: 21 pixels. The
  // total count then rules out pixels in other rows.
  EXPECT_EQ(row_text(50, 39, 61), ".#####################.");
  EXPECT_EQ(lit().size(), 21u);
  raster.clear_device();
  raster.arc(50, 50, 0, 360, 0);
  EXPECT_EQ(lit(), (std::set<Pixel>{{50, 50}}));
}

// --- Bars

TEST_F(RasterTest, ABarFillsItsRectangleWithoutOutline) {
  raster.set_color(2);
  raster.set_fill_style(FillStyle::Solid, 9);
  raster.bar(30, 25, 10, 20);  // corners in any order
  std::set<Pixel> expected;
  for (int y = 20; y <= 25; ++y)
    for (int x = 10; x <= 30; ++x) expected.insert({x, y});
  EXPECT_EQ(lit(), expected);
  // The drawing colour was set to 2, so an outline would take pixels away from the 21 x 6 = 126
  // that must all have fill colour 9.
  EXPECT_EQ(count_colour(9), static_cast<int>(expected.size()));
  // The Empty style paints the background colour over what is there. It neither leaves the pixels
  // alone nor uses the colour passed with it.
  raster.set_fill_style(FillStyle::Empty, 9);
  raster.bar(12, 21, 13, 22);
  EXPECT_EQ(raster.get_pixel(12, 21), 0);
}

// --- Text

// Whether the glyph of `code` is drawn with its cell's top left at (left, top), magnified by
// `size`: every pixel of the cell matches.
::testing::AssertionResult glyph_at(const Raster& raster, std::uint8_t code, int left, int top,
                                    int size = 1) {
  const GlyphBitmap& glyph = font_glyph(code);
  for (int y = 0; y < kFontCellSize * size; ++y)
    for (int x = 0; x < kFontCellSize * size; ++x) {
      // Integer division maps each block of `size` x `size` screen pixels to one glyph pixel: at
      // size 3, x from 3 to 5 is column 1. Dark pixels are compared too, so stray drawing inside
      // the cell also fails.
      bool expected = glyph_pixel(glyph, x / size, y / size);
      bool drawn = raster.get_pixel(left + x, top + y) != 0;
      if (expected != drawn)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " of '" << code << "'";
    }
  return ::testing::AssertionSuccess();
}

TEST_F(RasterTest, JustificationPlacesTheTextBoxAboutThePoint) {
  struct Case {
    HorizontalJustify horizontal;
    VerticalJustify vertical;
    int left, top;  // where a two-character text written at (100, 50) starts
  };
  // Two characters make a box 16 wide and 8 high. Right and Bottom put the box's last pixel on the
  // point: 100 - 15 = 85 and 50 - 7 = 43. Center subtracts half the size: 100 - 8 = 92 and 50 - 4
  // = 46.
  const Case cases[] = {
      {HorizontalJustify::Left, VerticalJustify::Top, 100, 50},
      {HorizontalJustify::Left, VerticalJustify::Bottom, 100, 43},
      {HorizontalJustify::Right, VerticalJustify::Top, 85, 50},
      {HorizontalJustify::Center, VerticalJustify::Center, 92, 46},
      {HorizontalJustify::Right, VerticalJustify::Bottom, 85, 43},
  };
  for (const Case& c : cases) {
    raster.clear_device();
    raster.set_text_justify(c.horizontal, c.vertical);
    raster.out_text_xy(100, 50, "Hg");
    EXPECT_TRUE(glyph_at(raster, 'H', c.left, c.top));
    EXPECT_TRUE(glyph_at(raster, 'g', c.left + 8, c.top));
    raster.set_fill_style(FillStyle::Solid, 0);
    // Paints the expected box black; whatever is still lit was drawn outside it.
    raster.bar(c.left, c.top, c.left + 15, c.top + 7);
    EXPECT_TRUE(lit().empty()) << "pixels outside the text box";
  }
}

TEST_F(RasterTest, TextIsInTheColourAndOutTextMovesThePosition) {
  raster.set_color(12);
  raster.move_to(10, 10);
  raster.out_text("ab");
  // Two characters of 8 pixels move the position from 10 to 26, where the next `out_text` goes on.
  EXPECT_EQ(raster.get_x(), 26);
  raster.out_text("c");
  EXPECT_TRUE(glyph_at(raster, 'a', 10, 10));
  EXPECT_TRUE(glyph_at(raster, 'c', 26, 10));
  EXPECT_EQ(static_cast<int>(lit().size()), count_colour(12));
  EXPECT_EQ(raster.text_width("abc"), 24);
  EXPECT_EQ(raster.text_height(), 8);
  raster.set_text_justify(HorizontalJustify::Center, VerticalJustify::Top);
  raster.out_text("x");
  EXPECT_EQ(raster.get_x(), 34);  // only left-justified text moves it
}

TEST_F(RasterTest, LargerCharacterSizesMagnifyTheCell) {
  raster.set_text_style(kDefaultFont, TextDirection::Horizontal, 3);
  EXPECT_EQ(raster.text_height(), 24);
  EXPECT_EQ(raster.text_width("AB"), 48);
  raster.out_text_xy(20, 30, "AB");
  EXPECT_TRUE(glyph_at(raster, 'A', 20, 30, 3));
  EXPECT_TRUE(glyph_at(raster, 'B', 44, 30, 3));
  // Character sizes out of range are brought to the nearest limit, unlike invalid colours or
  // styles, which are refused: 99 becomes the maximum and 0 becomes 1.
  raster.set_text_style(kDefaultFont, TextDirection::Horizontal, 99);
  EXPECT_EQ(raster.get_char_size(), kMaximumCharSize);
  raster.set_text_style(kDefaultFont, TextDirection::Horizontal, 0);
  EXPECT_EQ(raster.get_char_size(), 1);
}

TEST_F(RasterTest, VerticalTextReadsUpwardsTurnedCounterClockwise) {
  raster.set_text_style(kDefaultFont, TextDirection::Vertical, 1);
  raster.set_text_justify(HorizontalJustify::Left, VerticalJustify::Bottom);
  raster.out_text_xy(50, 100, "LT");
  // The first character is at the bottom (rows 93-100), the second above it (85-92).
  const GlyphBitmap& l = font_glyph('L');
  const GlyphBitmap& t = font_glyph('T');
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      // Glyph pixel (column, row) goes to screen (left + row, bottom - column).
      EXPECT_EQ(raster.get_pixel(50 + row, 100 - column) != 0, glyph_pixel(l, column, row));
      EXPECT_EQ(raster.get_pixel(50 + row, 92 - column) != 0, glyph_pixel(t, column, row));
    }
  // The lit pixels add up to those of the two glyphs, so nothing was drawn outside the two cells
  // checked above.
  EXPECT_EQ(static_cast<int>(lit().size()),
            [&] {
              int n = 0;
              for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) n += glyph_pixel(l, c, r) + glyph_pixel(t, c, r);
              return n;
            }());
}

TEST_F(RasterTest, ACutTextShowsItsVisiblePart) {
  // The cell starts 3 columns left of the screen and 2 rows above it, so screen pixel (0, 0) shows
  // glyph pixel (3, 2), and 5 columns by 6 rows remain visible.
  raster.out_text_xy(-3, -2, "M");
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(raster.get_pixel(x, y) != 0, glyph_pixel(font_glyph('M'), x + 3, y + 2));
  // At the lower right corner only the first 4 columns and rows of the first letter fit; the other
  // three letters lie wholly off the screen. Column 637 is glyph column 1.
  raster.out_text_xy(636, 476, "MMMM");
  EXPECT_NE(raster.get_pixel(637, 476), 0);
  EXPECT_NE(raster.get_pixel(637, 479), 0);
}

TEST(BitmapFont, EveryPrintableCharacterHasItsOwnGlyphInColumnsOneToFive) {
  std::set<GlyphBitmap> seen;
  for (int code = 33; code < 127; ++code) {
    const GlyphBitmap& glyph = font_glyph(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph of " << static_cast<char>(code) << " repeats";
    int pixels = 0;
    for (int row = 0; row < 8; ++row)
      for (int column = 0; column < 8; ++column) {
        bool set = glyph_pixel(glyph, column, row);
        pixels += set;
        // Columns 0, 6 and 7 stay dark. Cells follow each other every 8 pixels with no extra gap,
        // so these columns are what keeps neighbouring letters apart.
        if (column == 0 || column >= 6) {
          EXPECT_FALSE(set) << static_cast<char>(code);
        }
      }
    EXPECT_GT(pixels, 0) << static_cast<char>(code);
  }
  EXPECT_EQ(font_glyph(' '), GlyphBitmap{});
  // Codes without a drawing show a hollow box.
  EXPECT_EQ(font_glyph(0x80), font_glyph(0x01));
  EXPECT_TRUE(glyph_pixel(font_glyph(0x80), 1, 0));
  EXPECT_FALSE(glyph_pixel(font_glyph(0x80), 3, 3));
}

// --- Clipping

TEST_F(RasterTest, LinesWithHugeEndsAreCutToTheScreen) {
  // The cut has to keep the slope: the line leaves the screen at the bottom row, which leaves the
  // 480 pixels where x equals y.
  raster.line(0, 0, 1e300, 1e300);
  std::set<Pixel> diagonal;
  for (int i = 0; i < 480; ++i) diagonal.insert({i, i});
  EXPECT_EQ(lit(), diagonal);

  raster.clear_device();
  // The ends are 2e308 apart, more than a double can hold, so a plain x2 - x1 would overflow to
  // infinity. The full row must be drawn all the same.
  raster.line(-1e308, 240, 1e308, 240);
  EXPECT_EQ(count_colour(15), 640);
  EXPECT_EQ(row_text(240, 0, 639), std::string(640, '#'));

  raster.clear_device();
  raster.set_line_style(LineStyle::Solid, 0, LineThickness::Thick);
  raster.line(320, -1e200, 320, 1e200);
  EXPECT_EQ(count_colour(15), 3 * 480);
}

TEST_F(RasterTest, NothingOutsideTheScreenIsTouchedWhateverTheCoordinates) {
  // Besides the extremes, 2147483648.0 is the first whole number above the range of a 32-bit int,
  // and 3e9 would still fit an unsigned one.
  const double huge[] = {1e300, -1e300, 1e20, -1e20, 3e9, -3e9, 2147483648.0, kInf, -kInf, kNaN};
  raster.set_fill_style(FillStyle::Solid, 7);
  for (LineThickness thickness : {LineThickness::Normal, LineThickness::Thick}) {
    raster.set_line_style(LineStyle::Dashed, 0, thickness);
    for (double a : huge) {
      // Pairing each value with itself and its negative gives points, diagonals and lines right
      // across the screen. The drawings are not checked one by one: the calls have to return
      // without writing outside the framebuffer, also at the thick width.
      for (double b : {0.0, 320.0, a, -a}) {
        raster.line(a, b, b, a);
        raster.line(320, 240, a, b);
        raster.move_to(a, b);
        raster.line_to(b, a);
        raster.arc(a, b, 10, 350, a);
        raster.arc(320, 240, 0, 360, a);
        raster.ellipse(b, 240, 0, 360, a, b);
        raster.fill_ellipse(a, b, b, a);
        raster.bar(a, b, -a, 100);
        raster.out_text_xy(a, b, "Huge");
        raster.put_pixel(a, b, 3);
      }
    }
  }
  EXPECT_EQ(raster.framebuffer().width(), 640);
  // The current position keeps what it was given; its integer form stays in range.
  raster.move_to(kNaN, 1e300);
  // As an integer NaN reads as 0, and 1e300 is held at the largest int.
  EXPECT_EQ(raster.get_x(), 0);
  EXPECT_EQ(raster.get_y(), std::numeric_limits<int>::max());
  EXPECT_EQ(raster.get_pixel(-1, 0), 0);
  EXPECT_EQ(raster.get_pixel(640, 479), 0);
}

TEST_F(RasterTest, NonFiniteShapesDrawNothing) {
  raster.line(kNaN, 0, 100, 100);
  // An infinite end gives a line no definite direction, so it is dropped, whereas the finite end
  // of 1e300 in the test above is clipped and drawn.
  raster.line(0, 0, kInf, kInf);
  raster.arc(kNaN, 100, 0, 360, 10);
  raster.arc(100, 100, 0, 360, kInf);
  raster.fill_ellipse(100, 100, kNaN, 5);
  raster.bar(kNaN, 0, 10, 10);
  raster.out_text_xy(kInf, 10, "x");
  raster.put_pixel(kNaN, 5, 4);
  EXPECT_TRUE(lit().empty());
}

TEST_F(RasterTest, HugeAreasCoverTheScreenExactly) {
  raster.set_fill_style(FillStyle::Solid, 6);
  // A bar needs no direction, so infinite corners are valid and mean the whole screen; only NaN
  // makes it draw nothing.
  raster.bar(-kInf, -kInf, kInf, kInf);
  EXPECT_EQ(count_colour(6), 640 * 480);
  raster.set_fill_style(FillStyle::Solid, 2);
  // Outline and fill share colour 2, so the count holds whichever of the two paints a pixel.
  raster.set_color(2);
  raster.fill_ellipse(320, 240, 1e300, 1e300);
  EXPECT_EQ(count_colour(2), 640 * 480);
}

TEST_F(RasterTest, AHugeCircleShowsOnlyItsVisiblePart) {
  // The circle's left side passes near column 100; nothing of the rest is on the screen.
  raster.arc(1e9 + 100, 240, 0, 360, 1e9);
  std::set<Pixel> pixels = lit();
  EXPECT_FALSE(pixels.empty());
  // On a radius of 1e9 the curve bends away by 240² / 2e9, less than a ten-thousandth of a pixel,
  // over half the screen's height. The visible part is therefore a straight column.
  for (const Pixel& p : pixels) EXPECT_NEAR(p.first, 100, 1) << p.second;
  raster.clear_device();
  // The screen lies deep inside this circle, so its outline is nowhere to be seen; the filled
  // shape of the same size covers everything.
  raster.arc(320, 240, 0, 360, 1e300);
  EXPECT_TRUE(lit().empty());
}

// --- Presenting

// A presenter that records what the raster asks of it.
class RecordingPresenter : public GraphicsPresenter {
 public:
  PresenterKind kind() const override { return PresenterKind::None; }
  void enter_graphics(const Framebuffer& framebuffer) override {
    ++entered;
    // Keeps the address and not a copy, so the test can check that the raster hands over its own
    // framebuffer.
    shown = &framebuffer;
  }
  void leave_graphics() override {
    ++left;
    shown = nullptr;
  }
  void refresh(Refresh when) override { ++(when == Refresh::Now ? refreshed_now : refreshed_when_due); }

  int entered = 0, left = 0, refreshed_now = 0, refreshed_when_due = 0;
  const Framebuffer* shown = nullptr;
};

TEST(RasterPresenting, ThePresenterFollowsTheModesAndHearsOfEveryDrawing) {
  Raster raster;
  RecordingPresenter presenter;
  raster.set_presenter(&presenter);
  EXPECT_EQ(presenter.entered, 0);
  ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok);
  EXPECT_EQ(presenter.entered, 1);
  EXPECT_EQ(presenter.shown, &raster.framebuffer());
  // Initialisation may already have asked for refreshes, so the counts are taken just before the
  // line and only their growth is checked.
  int due = presenter.refreshed_when_due;
  std::uint64_t changes = raster.framebuffer().changes();
  raster.line(0, 0, 5, 5);
  EXPECT_GT(presenter.refreshed_when_due, due);
  EXPECT_GT(raster.framebuffer().changes(), changes);
  raster.present();
  EXPECT_EQ(presenter.refreshed_now, 1);
  raster.restore_crt_mode();
  EXPECT_EQ(presenter.left, 1);
  raster.present();
  EXPECT_EQ(presenter.refreshed_now, 1);  // nothing to show in text mode
  raster.set_graph_mode(kVgaHighMode);
  EXPECT_EQ(presenter.entered, 2);
  ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok);  // already showing
  // A second initialisation while graphics mode is showing must not enter it again; only a change
  // of mode or of presenter does.
  EXPECT_EQ(presenter.entered, 2);

  RecordingPresenter other;
  raster.set_presenter(&other);
  // Replacing the presenter while graphics are showing takes leave of the old one, its second time
  // after `restore_crt_mode`, and brings the new one straight into graphics mode.
  EXPECT_EQ(presenter.left, 2);
  EXPECT_EQ(other.entered, 1);
  raster.set_status_lines("previous", "current");
  EXPECT_EQ(raster.framebuffer().status_lines()[1], "current");
  // Locals are destroyed in reverse order, so `other` goes before `raster`. Detaching it here
  // means the raster does not outlive a presenter it still points to.
  raster.set_presenter(nullptr);
  EXPECT_EQ(other.left, 1);
}

}  // namespace
}  // namespace kvel::platform
