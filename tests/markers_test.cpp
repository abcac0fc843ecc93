// Markers: the numbers names compile to, the size and centring of font markers, markers drawn
// by subroutines, and the messages of unknown names, numbers and subroutines. Scripts run
// through the driver onto a recording device; the fonts are small fixture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "device/recording_device.h"
#include "drawing_fixture.h"
#include "font_fixture.h"
#include "graphics/markers.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

using Lines = std::vector<std::string>;

// The fonts the standard markers use, at the numbers of the installed font table.
constexpr const char* kFontDat =
    "rm 1 texcmr.fmt texcmr.fve\n"
    "texmi 9 texcmmi.fmt texcmmi.fve\n"
    "texsy 10 texcmsy.fmt texcmsy.fve\n"
    "pszd 34 pszd.fmt pszd.fve\n"
    "velmark 40 velmark.fmt velmark.fve\n";
constexpr int kPszd = 34;
constexpr int kVelmark = 40;

struct MarkerTest : ::testing::Test {
  RecordingDevice rec;  // declared first so that it outlives the system
  TestSystem sys;
  Context& ctx = sys.context;
  Markers& markers = sys.context.markers;
  GraphicsState& g = sys.context.graphics;

  void SetUp() override {
    ctx.device = &rec;
    write_font_file(sys, "font.dat", std::string(kFontDat));
    for (const char* name : {"texcmr.fmt", "texcmmi.fmt", "texcmsy.fmt", "velmark.fmt"})
      write_font_file(sys, name, metric_file(0.3f, 0.1f, 0.1f, {}));
    // PLANE (character 40) has its box centre at (0.5, 0.3) of the text height.
    write_font_file(sys, "pszd.fmt",
                    metric_file(0.3f, 0.1f, 0.1f, {{40, {0.8f, 0.1f, 0.0f, 0.9f, 0.6f}}}));
  }

  // Replaces the script buffer by `lines`, compiles and runs it.
  void run(const Lines& lines) {
    while (ctx.buffer.count() > 0) ctx.buffer.delete_line(1);
    for (const std::string& line : lines) ctx.buffer.append_line(line);
    sys.keyboard.push(platform::key_for_char('n'));
    rec.clear();
    ctx.driver.compile_and_run();
    while (sys.keyboard.pending() > 0) sys.keyboard.read_key();
  }
  // A page opened directly, for calls of the marker table without a script.
  void open_page() {
    markers.reset_markers();
    g.G_OPEN(10, 10);
    rec.clear();
  }
  // The moves, lines and characters recorded.
  Lines drawn() const {
    Lines out;
    for (const std::string& line : rec.lines())
      if (line.starts_with("move ") || line.starts_with("line_to ") || line.starts_with("char "))
        out.push_back(line);
    return out;
  }
  Lines messages() const { return sys.messages(); }
};

// ---------------------------------------------------------------------------------------
// Names and numbers

struct NumberCase {
  const char* name;
  int number;
};

const NumberCase kStandardNumbers[] = {
    {"DOT", 1},      {"CROSS", 2},     {"FCIRCLE", 3}, {"CIRCLE", 7},
    {"PLUS", 11},    {"DIAMONDZ", 27}, {"ASTERIX", 20}, {"ASTERISK", 21},
    {"WDIAMOND", 31}, {"PLANE", 32},   {"FLOWER", 41},
};

TEST_F(MarkerTest, StandardNamesHaveTheirTableNumbers) {
  markers.reset_markers();
  for (const NumberCase& c : kStandardNumbers)
    EXPECT_EQ(markers.marker_number(c.name), c.number) << c.name;
  EXPECT_TRUE(messages().empty());
}

TEST_F(MarkerTest, ScriptMarkersStartAt42EveryCompile) {
  run({"size 10 10", "defmarker aa rm 65 1 0 0", "defmarker bb rm 66 1 0 0"});
  EXPECT_EQ(markers.marker_number("AA"), 42);
  EXPECT_EQ(markers.marker_number("BB"), 43);
  run({"size 10 10", "defmarker cc rm 67 1 0 0"});
  EXPECT_EQ(markers.marker_number("CC"), 42);
  EXPECT_EQ(markers.font_marker_count(), 42);
}

TEST_F(MarkerTest, UnknownNameIsReportedAndDrawsNothing) {
  run({"size 10 10", "amove 2 3", "marker nosuch"});
  Lines m = messages();
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m[0].find("Invalid marker name {NOSUCH} "), std::string::npos) << m[0];
  for (const std::string& line : drawn()) EXPECT_FALSE(line.starts_with("char ")) << line;
}

TEST_F(MarkerTest, NumberOutsideTheTablesIsReported) {
  open_page();
  markers.draw_marker(42, 1);
  markers.draw_marker(-1, 1);
  EXPECT_EQ(messages(), (Lines{"0: Invalid marker number 42 ", "0: Invalid marker number -1 "}));
  EXPECT_TRUE(drawn().empty());
}

// ---------------------------------------------------------------------------------------
// Font markers

// FCIRCLE is 0.7 of the size high and offset by half its height each way.
TEST_F(MarkerTest, FontMarkerIsScaledAndOffsetAndGivesThePenBack) {
  open_page();
  g.move_to(2, 3);
  g.set_text_height(0.25);
  rec.clear();
  markers.draw_marker(3, 0.5);
  EXPECT_EQ(drawn(), (Lines{"move 1.825 2.825", "char 40 4 0.35 1.825 2.825", "move 2 3"}));
  const std::vector<double> heights = char_heights(rec);
  ASSERT_EQ(heights.size(), 1u);
  EXPECT_NEAR(heights[0], 0.35, 1e-12);
  EXPECT_EQ(g.get_text_height(), 0.25);
  EXPECT_EQ(g.get_current_point().x, 2);
  EXPECT_EQ(g.get_current_point().y, 3);
}

// A marker to be centred is moved by its character's box centre, once: the second drawing
// uses the same offsets.
TEST_F(MarkerTest, AutomaticMarkerIsCentredOnItsBox) {
  open_page();
  g.move_to(2, 3);
  rec.clear();
  markers.draw_marker(markers.marker_number("PLANE"), 2);
  markers.draw_marker(markers.marker_number("PLANE"), 2);
  const std::string plane = "char " + std::to_string(kPszd) + " 40 2 1 2.4";
  EXPECT_EQ(drawn(), (Lines{"move 1 2.4", plane, "move 2 3", "move 1 2.4", plane, "move 2 3"}));
}

TEST_F(MarkerTest, MarkerCommandSizeIsTextHeightTimesFactor) {
  run({"size 10 10", "set hei 0.5", "amove 2 3", "marker fcircle 2", "marker dot"});
  const std::string circle = "char " + std::to_string(kVelmark) + " 4 0.7 1.65 2.65";
  Lines d = drawn();
  EXPECT_NE(std::find(d.begin(), d.end(), "move 1.65 2.65"), d.end());
  EXPECT_NE(std::find(d.begin(), d.end(), circle), d.end());
  EXPECT_NE(std::find(d.begin(), d.end(), "char 1 46 1.5 1.8125 2.93475"), d.end());
  const std::vector<double> heights = char_heights(rec);
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_NEAR(heights[0], 0.7, 1e-12);  // 0.7 x 0.5 x 2
  EXPECT_NEAR(heights[1], 1.5, 1e-12);  // DOT: 3 x 0.5
  EXPECT_TRUE(messages().empty());
}

TEST_F(MarkerTest, DefmarkerIsCentredOnItsCharacter) {
  write_font_file(sys, "texcmr.fmt",
                  metric_file(0.3f, 0.1f, 0.1f, {{65, {0.7f, 0.0f, 0.0f, 0.6f, 0.8f}}}));
  run({"size 10 10", "amove 5 5", "defmarker big rm 65 1 0 0", "marker big"});
  // The move is by the box centre (0.3, 0.4) in units of the character's height.
  Lines d = drawn();
  const std::vector<double> heights = char_heights(rec);
  ASSERT_EQ(heights.size(), 1u);
  const double h = heights[0];
  char expected[64];
  std::snprintf(expected, sizeof expected, "move %g %g", 5 - 0.3 * h, 5 - 0.4 * h);
  EXPECT_NE(std::find(d.begin(), d.end(), std::string(expected)), d.end()) << expected;
  std::snprintf(expected, sizeof expected, "char 1 65 %g %g %g", h, 5 - 0.3 * h, 5 - 0.4 * h);
  EXPECT_NE(std::find(d.begin(), d.end(), std::string(expected)), d.end()) << expected;
}

// ---------------------------------------------------------------------------------------
// Subroutine markers

TEST_F(MarkerTest, SubroutineMarkerIsCalledWithSizeAndValue) {
  run({"size 10 10", "sub blob s v", "rline s v", "end sub", "define marker blob blob",
       "set hei 0.5", "amove 2 3", "marker blob 2", "rline 0 1"});
  EXPECT_EQ(markers.marker_number("BLOB"), -1);
  Lines d = drawn();
  // size 1 (0.5 x 2), value 1; then back at (2, 3), where the next line starts.
  auto at = std::find(d.begin(), d.end(), "line_to 3 4");
  ASSERT_NE(at, d.end());
  ASSERT_GE(d.end() - at, 3);
  EXPECT_EQ(*(at + 1), "move 2 3");
  EXPECT_EQ(*(at + 2), "line_to 2 4");
  EXPECT_TRUE(messages().empty());
}

// Graphs hand the data value to the marker; here the MARKER command stands in for them.
TEST_F(MarkerTest, SubroutineMarkerGetsTheDataValue) {
  MarkerSpy spy([this](int number, double size) { markers.draw_marker_value(number, size, 2.5); });
  ctx.interpreter.connect({.commands = &spy});
  run({"size 10 10", "sub blob s v", "rline s v", "end sub", "define marker blob blob",
       "set hei 0.5", "amove 2 3", "marker blob"});
  Lines d = drawn();
  auto at = std::find(d.begin(), d.end(), "line_to 2.5 5.5");
  ASSERT_NE(at, d.end());
  ASSERT_NE(at + 1, d.end());
  EXPECT_EQ(*(at + 1), "move 2 3");
}

TEST_F(MarkerTest, SubroutineMarkerWithoutItsSubroutineIsReported) {
  run({"size 10 10", "define marker blob nosuch", "amove 2 3", "marker blob"});
  Lines m = messages();
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.back().find("You MUST define the sub before defineing the marker"), std::string::npos)
      << m.back();
}

TEST_F(MarkerTest, SubroutineMarkerIsReplacedByName) {
  run({"size 10 10", "sub one s v", "rline 1 0", "end sub", "sub two s v", "rline 0 1",
       "end sub", "define marker m one", "define marker m two", "amove 2 3", "marker m"});
  EXPECT_EQ(markers.sub_marker_count(), 1);
  Lines d = drawn();
  EXPECT_NE(std::find(d.begin(), d.end(), "line_to 2 4"), d.end());
  EXPECT_EQ(std::find(d.begin(), d.end(), "line_to 3 3"), d.end());
}

}  // namespace
}  // namespace kvel::testing
