// The graphics state: page, matrices, saved states, setters, bounding box and justification,
// checked through the calls a recording device receives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "device/recording_device.h"
#include "graphics/colors.h"
#include "graphics/graphics_state.h"
#include "graphics/paths.h"
#include "drawing_fixture.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

using GraphicsTest = DrawingTest;

// A font table and a typesetter that remember what the core asked of them; every character
// has the box `box` and no outline.
struct FakeTextPorts : FontPort, TextPort, GlyphPrograms {
  // Constructing the fake connects it to the core in all three roles, so a test only has to
  // declare one to route metrics, text and glyph requests here.
  explicit FakeTextPorts(GraphicsState& core) : core(core) {
    core.connect(GraphicsPorts{*this, *this, *this});
  }
  GraphicsState& core;
  Box box{};
  std::vector<int> loaded;          // ensure_font_metrics, in order
  // Filled in step with `loaded`: entry i is the font the core still reported while the metrics of
  // loaded[i] were being requested.
  std::vector<int> current_then;    // the core's font at each of them
  int chardef_resets = 0;
  std::string shown;
  // The -1 here and in the two fields below marks "draw_text not called yet", as no test passes a
  // negative width, justification or height.
  double shown_width = -1;
  int shown_justify = -1;
  double shown_height = -1;

  void ensure_font_metrics(int font) override {
    loaded.push_back(font);
    current_then.push_back(core.get_font());
  }
  Box char_bbox(int, int) override { return box; }
  void release_font_memory() override {}
  int cvtfont(std::string_view) override { return 0; }
  double draw_text(std::string_view text, double width, int justify, double height) override {
    shown = text;
    shown_width = width;
    shown_justify = justify;
    shown_height = height;
    return height;
  }
  void reset_chardefs() override { ++chardef_resets; }
  int font_number(std::string_view) override { return 0; }
  // An empty program means there is no outline to trace.
  std::span<const std::uint8_t> glyph_program(int, int) override { return {}; }
};

// --- Page ---

TEST(GraphicsPage, OpenClearsThePageAndResetsTheState) {
  // This test builds its own system because it needs a page that has not been opened yet, and a
  // state changed beforehand so that the reset shows.
  RecordingDevice rec;
  TestSystem sys;
  sys.context.device = &rec;
  GraphicsState& g = sys.context.graphics;
  FakeTextPorts text(g);
  g.set_line_width(0.3);
  g.set_justify(0x22);
  rec.clear();

  g.G_OPEN(12, 8);
  // The comparison is exact, so it also pins down that opening sends no colour, width or style
  // calls: the reset values are visible only through the getters.
  EXPECT_EQ(rec.text(), "open 12 8\nclear_page\nmove 0 0\n");
  EXPECT_TRUE(g.page_open());
  EXPECT_EQ(g.get_page_size().width, 12);
  EXPECT_EQ(g.get_page_size().height, 8);
  EXPECT_EQ(text.chardef_resets, 1);
  EXPECT_EQ(g.get_line_width(), 0);
  // 0x100 is the code listed as LEFT in the justification cases below, and the 0x01000000 of the
  // next two checks is the colour named BLACK.
  EXPECT_EQ(g.get_justify(), 0x100);
  EXPECT_EQ(g.get_color(), 0x01000000u);
  EXPECT_EQ(g.get_fill(), 0x01000000u);
  EXPECT_EQ(g.get_dash_length(), 0.04);
  EXPECT_EQ(g.get_line_style(), "1");
  EXPECT_EQ(g.get_font(), 1);
  EXPECT_EQ(g.get_text_height(), 1);
  EXPECT_EQ(g.get_font_line_width(), -1.0);
  EXPECT_TRUE(g.is_identity());

  rec.clear();
  g.G_OPEN(5, 5);  // ignored while open
  EXPECT_EQ(rec.text(), "");
  EXPECT_EQ(g.get_page_size().width, 12);
}

// One zero side discards both: the valid height 5 is dropped too and the page becomes 10 by 10.
TEST(GraphicsPage, AZeroSideGivesTheDefaultPageWithOneReport) {
  RecordingDevice rec;
  TestSystem sys;
  sys.context.device = &rec;
  sys.context.graphics.G_OPEN(0, 5);
  EXPECT_EQ(sys.messages(),
            std::vector<std::string>{"0: G_OPEN, Width or height was zero w=0, h=5"});
  EXPECT_EQ(sys.context.graphics.get_page_size().width, 10);
  EXPECT_EQ(sys.context.graphics.get_page_size().height, 10);
  // Index 1, because the report is itself recorded on the device and comes ahead of the open call.
  EXPECT_EQ(rec.lines().at(1), "open 10 10");
}

// The unfinished line has to be ended before the device is closed, so the order of the two calls
// matters as much as their presence.
TEST_F(GraphicsTest, ClosePageEndsTheLineAndLetsTheDeviceFinish) {
  g.line_to(1, 1);
  rec.clear();
  // Comparing with an earlier reading keeps the check independent of how many pages were closed
  // before.
  int closed_before = g.pages_closed;
  g.close_page();
  EXPECT_EQ(log(), "end_line\nclose\n");
  EXPECT_FALSE(g.page_open());
  EXPECT_FALSE(g.line_in_progress());
  EXPECT_EQ(g.pages_closed, closed_before + 1);
  g.G_OPEN(10, 10);  // a page can be opened again
  EXPECT_TRUE(g.page_open());
}

// The name is read through the context's device pointer at each call, so swapping the pointer
// takes effect at once. The recorder is put back before the fixture is torn down.
TEST_F(GraphicsTest, DeviceNameComesFromTheDevice) {
  EXPECT_EQ(g.device_name(), "RECORDING");
  ctx.device = &ctx.screen_device;
  EXPECT_EQ(g.device_name(), "INTERACTIVE, PC");
  ctx.device = &rec;
}

// --- Lines ---

TEST_F(GraphicsTest, LinesMovesAndTheirDeviceCalls) {
  g.move_to(1, 1);
  g.line_to(2, 1);
  // Relative to (2, 1), this draws to (2, 3). The rmove that follows ends that line and moves to
  // (3, 3), which is why end_line appears only there.
  g.rline(0, 2);
  g.rmove(1, 0);
  g.line_to(4, 4);
  EXPECT_EQ(log(),
            "move 1 1\n"
            "line_to 2 1\n"
            "line_to 2 3\n"
            "end_line\n"
            "move 3 3\n"
            "line_to 4 4\n");
  expect_point(g.get_current_point(), 4, 4);
  // Nothing ends a line until a later operation does, so the final line_to leaves no end_line in
  // the log.
  EXPECT_TRUE(g.line_in_progress());
}

// Outside path mode, closing is an ordinary line back to where the line began, here (1, 1),
// followed by end_line. The device gets no close_sub_path.
TEST_F(GraphicsTest, ClosePathOutsideAPathDrawsBackAndEndsTheLine) {
  g.move_to(1, 1);
  g.line_to(3, 1);
  g.line_to(3, 2);
  rec.clear();
  g.close_path();
  EXPECT_EQ(log(), "line_to 1 1\nend_line\n");
  expect_point(g.get_current_point(), 1, 1);
  EXPECT_FALSE(g.line_in_progress());
}

// --- Paths ---

TEST_F(GraphicsTest, PathModeAndThePathOperationsReachTheDevice) {
  g.move_to(1, 1);
  g.line_to(2, 2);
  rec.clear();
  // Switching the mode on first ends the line from (1, 1) to (2, 2), which accounts for the
  // end_line at the top of the expected log.
  g.set_path_mode(true);
  g.set_path_mode(true);  // already on: nothing
  g.new_path();
  g.move_to(0, 0);
  g.line_to(2, 0);
  g.line_to(2, 2);
  // In path mode the close sends both the line back to (0, 0) and close_sub_path. As the line
  // stays in progress, its end_line comes only when the mode is switched off, after the fill,
  // stroke and clip calls.
  g.close_path();
  EXPECT_TRUE(g.get_path_mode());
  EXPECT_EQ(g.get_path_segment_count(), 3);
  EXPECT_TRUE(g.line_in_progress());  // a closed sub-path does not end the line
  g.fill_path();
  g.stroke_path();
  g.clip_path();
  g.begin_clip();
  g.end_clip();
  g.reverse_path();
  g.set_path_mode(false);
  EXPECT_EQ(log(),
            "end_line\n"
            "path_mode 1\n"
            "new_path\n"
            "move 0 0\n"
            "line_to 2 0\n"
            "line_to 2 2\n"
            "line_to 0 0\n"
            "close_sub_path\n"
            "fill_path\n"
            "stroke_path\n"
            "clip_path\n"
            "begin_clip\n"
            "end_clip\n"
            "reverse_path\n"
            "end_line\n"
            "path_mode 0\n");
  EXPECT_FALSE(g.get_path_mode());
  g.set_path_mode(true);
  EXPECT_EQ(g.get_path_segment_count(), 0);  // switching on starts a new count
}

// --- Transforms ---

struct TransformCase {
  const char* name;
  std::function<void(GraphicsState&)> setup;
  Point user;
  Point page;
};

// Each case prepares the matrix through `setup` and names one user point with the page point it
// must land on.
class GraphicsTransform : public GraphicsTest,
                          public ::testing::WithParamInterface<TransformCase> {};

TEST_P(GraphicsTransform, MapsTheUserPointToThePage) {
  const TransformCase& c = GetParam();
  c.setup(g);
  Point page = g.transform_point(c.user.x, c.user.y);
  expect_point(page, c.page.x, c.page.y);
  // The odd starting value makes an inverse that reports success without writing its result fail
  // the check below.
  Point back{-99, -99};
  ASSERT_TRUE(g.inverse_transform_point(page.x, page.y, back));
  expect_point(back, c.user.x, c.user.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsTransform,
    ::testing::Values(
        TransformCase{"Identity", [](GraphicsState&) {}, {3, 4}, {3, 4}},
        TransformCase{"RotateAboutTheCurrentPoint",
                      [](GraphicsState& g) {
                        // The pivot is (2, 1). The point (3, 1) lies (1, 0) from it, a quarter
                        // turn makes that (0, 1), and the result is (2, 2).
                        g.move_to(2, 1);
                        g.rotate(90);
                      },
                      {3, 1}, {2, 2}},
        TransformCase{"TranslateShiftsTheOrigin", [](GraphicsState& g) { g.translate(1, 1); },
                      {0, 0}, {1, 1}},
        TransformCase{"ScaleAboutTheCurrentPoint",
                      [](GraphicsState& g) {
                        // The offset of (2, 1) from the pivot (1, 1) is (1, 0), doubled to (2, 0),
                        // which gives (3, 1). Scaling about the page origin would give (4, 2).
                        g.move_to(1, 1);
                        g.scale(2, 2);
                      },
                      {2, 1}, {3, 1}},
        TransformCase{"ScaleActsAlongTheRotatedUserAxes",
                      [](GraphicsState& g) {
                        // The newer transform is applied to the user point first: (1, 0) is scaled
                        // to (2, 0) and then turned to (0, 2). Scaling along the page axes instead
                        // would leave (0, 1).
                        g.rotate(90);
                        g.scale(2, 1);
                      },
                      {1, 0}, {0, 2}},
        TransformCase{"ScaleKeepsTheRotatedOtherAxis",
                      [](GraphicsState& g) {
                        // The same matrix seen along the other axis: (0, 1) has a y factor of 1,
                        // so it only turns to (-1, 0). Scaling in page axes would wrongly stretch
                        // it to (-2, 0).
                        g.rotate(90);
                        g.scale(2, 1);
                      },
                      {0, 1}, {-1, 0}},
        TransformCase{"TranslateActsInUserUnits",
                      [](GraphicsState& g) {
                        // The shift of 1 is measured in units already doubled, so the origin lands
                        // at 2 on the page.
                        g.scale(2, 2);
                        g.translate(1, 0);
                      },
                      {0, 0}, {2, 0}},
        TransformCase{"RotatePivotsOnTheTranslatedCurrentPoint",
                      [](GraphicsState& g) {
                        // The current point, user (1, 0), is page (2, 0), and that is the pivot.
                        // User (2, 0) is page (3, 0), which turns about it to (2, 1).
                        g.translate(1, 0);
                        g.move_to(1, 0);
                        g.rotate(90);
                      },
                      {2, 0}, {2, 1}}),
    [](const ::testing::TestParamInfo<TransformCase>& param) { return param.param.name; });

// The device is given page coordinates, (1, 1), while the getter answers in user units, (0, 0).
TEST_F(GraphicsTest, TranslateThenMoveKeepsTheUserCurrentPoint) {
  g.translate(1, 1);
  g.move_to(0, 0);
  EXPECT_EQ(log(), "matrix_changed 1 0 1 0 1 1\nmove 1 1\n");
  expect_point(g.get_current_point(), 0, 0);
}

// Turning about (2, 1) sends (x, y) to (3 - y, x - 1), which gives the rows 0 -1 3 and 1 0 -1. The
// shifts to and from the pivot are folded into one matrix, so the device hears of a single change.
TEST_F(GraphicsTest, RotationIsOneMatrixChangeAndClearsTheIdentityFlag) {
  g.move_to(2, 1);
  rec.clear();
  g.rotate(90);
  EXPECT_EQ(log(), "matrix_changed 0 -1 3 1 0 -1\n");
  EXPECT_FALSE(g.is_identity());
  g.rotate(-90);
  // Turning back goes through floating-point sine and cosine, so the element is compared with a
  // tolerance and not exactly.
  EXPECT_NEAR(g.get_matrix().m[0][0], 1, 1e-12);
}

// Setting a matrix equal to the current one is silent. The comparison covers the shift column too:
// a shift of 0.5 alone counts as a change and clears the identity flag.
TEST_F(GraphicsTest, SetMatrixTellsTheDeviceOnlyOfAChange) {
  g.set_matrix(Matrix::identity());
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(g.is_identity());
  g.set_matrix(Matrix::translation(0, 0.5));
  EXPECT_EQ(log(), "matrix_changed 1 0 0 0 1 0.5\n");
  EXPECT_FALSE(g.is_identity());
}

// A vector is a difference of two points, so the shift cancels out. With the shift applied, (1, 0)
// would not come out as plain (0, 1).
TEST_F(GraphicsTest, VectorsIgnoreTheShift) {
  g.translate(5, 5);
  g.rotate(90);
  expect_point(g.transform_vector(1, 0), 0, 1);
  Point back;
  ASSERT_TRUE(g.inverse_transform_vector(0, 1, back));
  expect_point(back, 1, 0);
}

// A zero x factor puts points that differ only in x on the same page point, so no inverse exists.
// On failure the output argument must be left as it was, hence the check that (7, 8) survives.
TEST_F(GraphicsTest, AFlatMatrixHasNoInverse) {
  g.scale(0, 1);
  Point user{7, 8};
  EXPECT_FALSE(g.inverse_transform_point(1, 1, user));
  expect_point(user, 7, 8);
  EXPECT_FALSE(g.inverse_transform_vector(1, 1, user));
  // The scale itself, then each inverse.
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{
                                "0: Image matrix FLAT, a 1D world, giving up ",
                                "0: Image matrix FLAT, a 1D world, giving up ",
                                "0: Image matrix FLAT, a 1D world, giving up "}));
}

// --- Bounding box ---

TEST_F(GraphicsTest, LinesGrowTheBoxAndTranslateReexpressesIt) {
  g.reset_bounds();
  EXPECT_TRUE(g.get_bounds().empty());
  g.move_to(0, 0);
  g.line_to(2, 3);
  expect_bounds(g.get_bounds(), 0, 0, 2, 3);
  g.translate(1, 0);
  expect_bounds(g.get_bounds(), -1, 0, 1, 3);
}

TEST_F(GraphicsTest, RotationReexpressesTheBoxAboutItsCorners) {
  g.reset_bounds();
  g.move_to(0, 0);
  g.line_to(2, 1);
  g.rotate(90);  // about (2, 1): user (x, y) is page (3 - y, x - 1)
  // Inverting the mapping gives x = page y + 1 and y = 3 - page x. The page box 0..2 by 0..1
  // therefore becomes x 1..2 and y 1..3, with width and height exchanged.
  expect_bounds(g.get_bounds(), 1, 1, 2, 3);
}

// Without an inverse the page area has no user coordinates, so the box is emptied. The scale and
// the loss of the box share one report.
TEST_F(GraphicsTest, AFlatMatrixEmptiesTheBoxWithOneReport) {
  g.reset_bounds();
  g.move_to(0, 0);
  g.line_to(2, 3);
  g.scale(0, 1);
  EXPECT_TRUE(g.get_bounds().empty());
  EXPECT_EQ(sys.messages(),
            std::vector<std::string>{"0: Image matrix FLAT, a 1D world, giving up "});
}

// Nothing drawn yet: the flat world is reported all the same.
TEST_F(GraphicsTest, AFlatMatrixIsReportedWithAnEmptyBox) {
  ASSERT_TRUE(g.get_bounds().empty());
  // The report comes from this call. The move and the line that follow under the flat matrix must
  // add no second one.
  g.scale(0, 1);
  g.move_to(0, 0);
  g.line_to(1, 1);
  EXPECT_EQ(sys.messages(),
            std::vector<std::string>{"0: Image matrix FLAT, a 1D world, giving up "});
}

// A device that draws a character itself, or one that leaves the glyph's outline to the core:
// either way the box takes in the character's box and nothing of the outline's lines.
TEST_F(GraphicsTest, ACharacterAddsItsBoxWhateverTheDeviceDraws) {
  struct FarGlyph : GlyphPrograms {
    int font_number(std::string_view) override { return 0; }
    std::span<const std::uint8_t> glyph_program(int, int) override { return program; }
    // A line from (9, 9) out to (9.5, 9.5) at text height 1.
    std::vector<std::uint8_t> program = {1, 127, 0x28, 0x23, 127, 0x28, 0x23, 2, 127, 0xF4,
                                         0x01, 127, 0xF4, 0x01, 6, 0};
  };
  FakeTextPorts text(g);
  text.box = Box{-0.1, -0.25, 0.5, 0.75};
  FarGlyph glyph;
  // Replaces the connection made by the constructor of `text`: metrics and text still come from
  // it, but outlines now come from `glyph`.
  g.connect(GraphicsPorts{text, text, glyph});
  RecordingDevice outlining;
  // Makes this device leave the outline to the core, while `rec` takes the character itself.
  outlining.draws_characters = false;
  for (RecordingDevice* device : {&rec, &outlining}) {
    ctx.device = device;
    // The box accumulates, so each device needs an empty one. Otherwise the second round could
    // pass on what the first had added.
    g.reset_bounds();
    g.set_text_height(2);
    g.move_to(1, 1);
    g.draw_char(1, 'A', 2);
    // Text height 2 doubles the box to (-0.2, -0.5)-(1, 1.5), and adding the point (1, 1) gives
    // (0.8, 0.5)-(2, 2.5). Had the outline counted, the box would reach far beyond 2.5.
    expect_bounds(g.get_bounds(), 0.8, 0.5, 2, 2.5);
  }
  // Proves that the outline really was drawn in the second round; without this the box check would
  // say nothing about outlines.
  EXPECT_NE(outlining.text().find("stroke_path"), std::string::npos);
  // `outlining` dies with this test body while the context lives on in the fixture, so the pointer
  // must not be left on it.
  ctx.device = &rec;
}

// Opening a page resets pen and matrix but not the box, so drawing on several pages adds up until
// reset_bounds is called.
TEST_F(GraphicsTest, TheBoxIsKeptAcrossPages) {
  g.move_to(0, 0);
  g.line_to(2, 3);
  g.close_page();
  g.G_OPEN(10, 10);
  expect_bounds(g.get_bounds(), 0, 0, 2, 3);
}

// --- Saved states ---

TEST_F(GraphicsTest, GrestoreBringsThePenBackAndTellsTheDevice) {
  g.set_color(0x01FF0000);
  g.set_line_width(0.2);
  g.move_to(1, 1);
  g.gsave();
  g.set_color(0x010000FF);
  g.set_line_width(0.5);
  g.set_line_style("33");
  g.translate(2, 2);
  g.move_to(3, 3);
  rec.clear();
  g.grestore();
  EXPECT_EQ(log(),
            "end_line\n"
            "matrix_changed 1 0 0 0 1 0\n"
            "set_color 33488896\n"
            "set_fill 16777216\n"
            "set_line_width 0.2\n"
            "set_line_style \"1\"\n"
            "set_dash_length 0.04\n");
  EXPECT_EQ(g.get_color(), 0x01FF0000u);
  EXPECT_EQ(g.get_line_width(), 0.2);
  EXPECT_EQ(g.get_line_style(), "1");
  EXPECT_TRUE(g.is_identity());
  expect_point(g.get_current_point(), 1, 1);
  EXPECT_EQ(g.gsave_depth(), 0);
}

// The line is ended before the stack is looked at, so end_line reaches the device even though the
// restore is then refused.
TEST_F(GraphicsTest, AGrestoreWithNothingSavedReportsAndChangesNothing) {
  g.set_color(0x01FF0000);
  g.translate(1, 0);
  rec.clear();
  g.grestore();
  EXPECT_EQ(g.get_color(), 0x01FF0000u);
  EXPECT_FALSE(g.is_identity());
  EXPECT_EQ(log(), "end_line\nmessage \"0: Attempt to GRESTORE at top of stack\"\n");
}

// The box is not part of the saved state: what was drawn after gsave stays in it. Only its units
// change, from 0..1 under the shifted matrix to 1..2 under the restored one.
TEST_F(GraphicsTest, TheBoxFollowsTheRestoredMatrix) {
  g.gsave();
  g.translate(1, 0);
  g.reset_bounds();
  g.move_to(0, 0);
  g.line_to(1, 1);  // page 1..2 x 0..1
  g.grestore();
  expect_bounds(g.get_bounds(), 1, 0, 2, 1);
}

// The saved line-in-progress flag must not come back. The line on the device now is the one from
// (5, 5), and grestore ends it, so the next line has to begin afresh at (1, 0).
TEST_F(GraphicsTest, ALineEndedByGrestoreStartsAgainFromTheRestoredPoint) {
  g.move_to(0, 0);
  g.line_to(1, 0);
  g.gsave();  // saved while the line is in progress
  g.move_to(5, 5);
  g.line_to(6, 5);
  g.grestore();
  EXPECT_FALSE(g.line_in_progress());
  expect_point(g.get_current_point(), 1, 0);
}

TEST_F(GraphicsTest, SavedStatesStopAt98Levels) {
  for (int i = 0; i < GraphicsState::kSavedStates; ++i) g.gsave();
  EXPECT_EQ(g.gsave_depth(), 98);
  EXPECT_TRUE(sys.messages().empty());
  // At the limit a gsave is reported each time and saves nothing. The stack stays at 98, so a
  // script that goes on nesting needs only 98 restores to empty it.
  g.gsave();
  g.gsave();
  EXPECT_EQ(g.gsave_depth(), 98);
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{
                                "0: Over 99 GSAVE's, probably a loop in you're code",
                                "0: Over 99 GSAVE's, probably a loop in you're code"}));
  std::int32_t memory_full = ctx.memory.mem_in_use();
  for (int i = 0; i < GraphicsState::kSavedStates; ++i) g.grestore();
  EXPECT_EQ(g.gsave_depth(), 0);
  // Each saved state is one block from the context's memory, counted with its header, so 98
  // restores must lower the use by exactly 98 such blocks.
  std::int32_t block = sizeof(GraphicsState::Record) + Memory::kHeaderSize;
  EXPECT_EQ(ctx.memory.mem_in_use(), memory_full - GraphicsState::kSavedStates * block);
  g.grestore();
  EXPECT_EQ(sys.messages().back(), "0: Attempt to GRESTORE at top of stack");
}

// The stack outlives the page: G_OPEN resets the current state but leaves earlier saves ready to
// be restored.
TEST_F(GraphicsTest, SavedStatesCarryOverToTheNextPage) {
  g.gsave();
  g.close_page();
  g.G_OPEN(10, 10);
  EXPECT_EQ(g.gsave_depth(), 1);  // freed with the context at the end of the test
}

// --- Setters ---

struct SetterCase {
  const char* name;
  std::function<void(GraphicsState&)> set;
  std::function<bool(const GraphicsState&)> check;
  // Holds the device calls without message lines; an empty string means that the setter must not
  // reach the device at all.
  const char* device_log;
  std::vector<std::string> messages;
};

class GraphicsSetter : public GraphicsTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(GraphicsSetter, StoresReportsAndTellsTheDevice) {
  const SetterCase& c = GetParam();
  c.set(g);
  EXPECT_TRUE(c.check(g));
  EXPECT_EQ(sys.messages(), c.messages);
  // Reports are recorded on the device as well. They are filtered out here because sys.messages()
  // has already checked them.
  std::string device_calls;
  for (const std::string& line : rec.lines())
    if (!line.starts_with("message ")) device_calls += line + "\n";
  EXPECT_EQ(device_calls, c.device_log);
}

// Unusable values are handled in two ways. Colour 0, a negative width, a zero dash length, font 0
// and text height 0 leave the old value and send nothing, with a report for the height only. A bad
// cap or join is reported but still stored and sent. The checks for ignored values expect what
// opening the page set, such as 0.04 for the dash length.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsSetter,
    ::testing::Values(
        SetterCase{"Color", [](GraphicsState& g) { g.set_color(0x0100FF00); },
                   [](const GraphicsState& g) { return g.get_color() == 0x0100FF00; },
                   "set_color 16842496\n", {}},
        SetterCase{"ColorZeroIgnored", [](GraphicsState& g) { g.set_color(0); },
                   [](const GraphicsState& g) { return g.get_color() == 0x01000000; }, "", {}},
        SetterCase{"Fill", [](GraphicsState& g) { g.set_fill(0xFF000000); },
                   [](const GraphicsState& g) { return g.get_fill() == 0xFF000000; },
                   "set_fill 4278190080\n", {}},
        SetterCase{"LineWidth", [](GraphicsState& g) { g.set_line_width(0.1); },
                   [](const GraphicsState& g) { return g.get_line_width() == 0.1; },
                   "set_line_width 0.1\n", {}},
        SetterCase{"NegativeLineWidthIgnored", [](GraphicsState& g) { g.set_line_width(-1); },
                   [](const GraphicsState& g) { return g.get_line_width() == 0; }, "", {}},
        SetterCase{"DashLength", [](GraphicsState& g) { g.set_dash_length(0.2); },
                   [](const GraphicsState& g) { return g.get_dash_length() == 0.2; },
                   "set_dash_length 0.2\n", {}},
        SetterCase{"ZeroDashLengthIgnored", [](GraphicsState& g) { g.set_dash_length(0); },
                   [](const GraphicsState& g) { return g.get_dash_length() == 0.04; }, "", {}},
        SetterCase{"LineStyleKeepsEightCharacters",
                   [](GraphicsState& g) { g.set_line_style("1234567890"); },
                   [](const GraphicsState& g) { return g.get_line_style() == "12345678"; },
                   "set_line_style \"12345678\"\n", {}},
        SetterCase{"LineCap", [](GraphicsState& g) { g.set_line_cap(1); },
                   [](const GraphicsState& g) { return g.get_line_cap() == 1; }, "set_cap 1\n",
                   {}},
        SetterCase{"BadLineCapReportedAndStored", [](GraphicsState& g) { g.set_line_cap(3); },
                   [](const GraphicsState& g) { return g.get_line_cap() == 3; }, "set_cap 3\n",
                   {"0: Invalid line cap, {3}, valid numbers are ",
                    "0: \t0= butt, 1=round, 2=projecting square "}},
        SetterCase{"BadLineJoinReportedAndStored",
                   [](GraphicsState& g) { g.set_line_join(-1); },
                   [](const GraphicsState& g) { return g.get_line_join() == -1; },
                   "set_join -1\n",
                   {"0: Invalid line join, {-1}, valid numbers are ",
                    "0: \t0= mitre, 1=round, 2=bevel "}},
        SetterCase{"ZeroTextHeightReportedAndIgnored",
                   [](GraphicsState& g) { g.set_text_height(0); },
                   [](const GraphicsState& g) { return g.get_text_height() == 1; }, "",
                   {"0: ========================************ HEIGHT SET TO ZERO"}},
        SetterCase{"FontZeroIgnored", [](GraphicsState& g) { g.set_font(0); },
                   [](const GraphicsState& g) { return g.get_font() == 1; }, "", {}}),
    [](const ::testing::TestParamInfo<SetterCase>& param) { return param.param.name; });

// The metrics are requested while font 1 is still current, and font 0 is dropped before any
// request is made, so `loaded` holds just the 5.
TEST_F(GraphicsTest, SetFontLoadsTheMetricsFirst) {
  FakeTextPorts text(g);
  g.set_font(5);
  g.set_font(0);
  EXPECT_EQ(text.loaded, std::vector<int>{5});
  EXPECT_EQ(text.current_then, std::vector<int>{1});  // not yet current
  EXPECT_EQ(g.get_font(), 5);
}

// --- Colours ---

struct ColorCase {
  const char* name;
  std::uint32_t value;
  std::uint32_t kind;
};

// In the table the top byte goes with the kind: 0x01 for plain colours, 0x02 for patterns and 0xFF
// for clear. A higher grey number is darker here: GREY1 is 0xFD in each channel, GREY20 is 0xAF.
TEST(GraphicsColors, NamesGiveTheirValuesAndKinds) {
  const ColorCase cases[] = {
      {"CLEAR", 0xFF000000, color_kind::kClear}, {"BLACK", 0x01000000, color_kind::kColor},
      {"RED", 0x01FF0000, color_kind::kColor},   {"MAGENTA", 0x01FF00FF, color_kind::kColor},
      {"YELLOW", 0x01FFFF00, color_kind::kColor},
      {"GREY20", 0x01AFAFAF, color_kind::kColor}, {"GREY1", 0x01FDFDFD, color_kind::kColor},
      {"GRID3", 0x02052020, color_kind::kPattern}, {"RSHADE5", 0x02206000, color_kind::kPattern},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::uint32_t> value = find_color(c.name);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.value);
    EXPECT_EQ(color_kind_of(*value), c.kind);
  }
  EXPECT_FALSE(find_color("grey20").has_value());  // names arrive upper-cased
  EXPECT_FALSE(find_color("PURPLE").has_value());
}

TEST(GraphicsColors, GreyLevelsBecomeKindOneGreys) {
  struct GreyCase {
    double level;
    std::uint32_t value;
  };
  const GreyCase cases[] = {
      {0, 0x01000000},   {1, 0x01FFFFFF},  {0.5, 0x017F7F7F},
      {2, 0x01FEFEFE},   // 510 keeps its low 8 bits
      {-0.5, 0x01818181},  // -127
      {std::nan(""), 0x01000000},
      {1e300, 0x01000000},
  };
  for (const GreyCase& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(grey_to_color(c.level), c.value);
  }
}

// --- Justification ---

struct JustifyCase {
  const char* name;
  int code;
  double x1, y1, x2, y2;  // after justify_box of (1, 1)-(3, 2)
};

// The box is 2 wide and 1 high. The 0x10 digit shifts it left by half its width per step and the
// 0x01 digit down by half its height, so 0x11 moves it by (-1, -0.5) and 0x22 by (-2, -1). The
// halves are exact in binary, which allows EXPECT_EQ on doubles.
TEST(GraphicsJustify, BoxesMoveTheirReferencePointOntoTheFirstCorner) {
  const JustifyCase cases[] = {
      {"BL", 0x00, 1, 1, 3, 2},        {"LEFT", 0x100, 1, 1, 3, 2},
      {"CC", 0x11, 0, 0.5, 2, 1.5},    {"TR", 0x22, -1, 0, 1, 1},
      {"BC", 0x10, 0, 1, 2, 2},        {"CL", 0x01, 1, 0.5, 3, 1.5},
  };
  for (const JustifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    double x1 = 1, y1 = 1, x2 = 3, y2 = 2;
    GraphicsState::justify_box(x1, y1, x2, y2, c.code);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
    EXPECT_EQ(x2, c.x2);
    EXPECT_EQ(y2, c.y2);
  }
}

// The result is the text origin, found by subtracting the chosen point of the box from (5, 5). For
// CC the centre is (1.5, 0.25), giving (3.5, 4.75). With 0x110 the x is still centred, but y stays
// 5 whatever the box's height.
TEST(GraphicsJustify, TextStartsSoThatItsBoxLiesOnThePoint) {
  struct PlaceCase {
    const char* name;
    int code;
    double x, y;
  };
  const Box text{0.5, -0.5, 2.5, 1};  // xmin, ymin, xmax, ymax
  const PlaceCase cases[] = {
      {"BL", 0x00, 4.5, 5.5},
      {"CC", 0x11, 3.5, 4.75},
      {"TR", 0x22, 2.5, 4},
      {"CenterKeepsTheBaseline", 0x110, 3.5, 5},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    double x = 5, y = 5;
    GraphicsState::place_justified(x, y, text, c.code);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// --- Characters, text and pass-through ---

TEST_F(GraphicsTest, CharactersTextAndCommentsReachTheirReceivers) {
  FakeTextPorts text(g);
  text.box = Box{0, 0, 1, 1};  // no font files here
  g.set_justify(0x22);
  g.set_text_height(0.3);
  // Text goes to the text port along with the current justification and text height; the log
  // checked below shows that it sends nothing to the device.
  g.show_text("Hello", 4);
  EXPECT_EQ(text.shown, "Hello");
  EXPECT_EQ(text.shown_width, 4);
  EXPECT_EQ(text.shown_justify, 0x22);
  EXPECT_EQ(text.shown_height, 0.3);

  // The height passed here, 1, is what the device receives, not the text height of 0.3 set above.
  g.draw_char(3, 65, 1);
  g.pass_comment("Command 2 {AMOVE} \n");
  g.pass_device_font("dfont \"a\\b\"");
  g.device().device_ps_line("gsave\n");
  EXPECT_EQ(log(),
            "char 3 65 1 0 0\n"
            "comment \"Command 2 {AMOVE} \\n\"\n"
            "dfont \"dfont \\\"a\\\\b\\\"\"\n"
            "ps_line \"gsave\\n\"\n");
}

// A character reaches the device with its origin on the page and the height it is drawn at
// (the text height stays the script's), under whatever matrix is current.
TEST_F(GraphicsTest, ACharacterCarriesItsPageOriginAndHeight) {
  struct Case {
    const char* name;
    void (*transform)(GraphicsState&);
    const char* line;
  };
  // The origin is transformed but the height is not: scaling by (2, 3) takes (2, 3) to (4, 9) and
  // leaves 0.5 alone. A device that needs the scaled size has to take it from the matrix.
  const Case cases[] = {
      {"Identity", [](GraphicsState&) {}, "char 1 65 0.5 2 3"},
      {"Translated", [](GraphicsState& g) { g.translate(1, -1); }, "char 1 65 0.5 3 2"},
      {"ScaledAboutTheOrigin", [](GraphicsState& g) { g.scale(2, 3); }, "char 1 65 0.5 4 9"},
  };
  FakeTextPorts text(g);  // no font files here
  for (const Case& c : cases) {
    g.gsave();
    // Scaling pivots on the current point, so it is put at the origin before the transform. The
    // gsave and grestore around each case keep the matrices from piling up.
    g.move_to(0, 0);
    c.transform(g);
    g.move_to(2, 3);
    rec.clear();
    g.draw_char(1, 'A', 0.5);
    EXPECT_EQ(rec.lines().back(), c.line) << c.name;
    EXPECT_EQ(g.get_text_height(), 1) << c.name;
    g.grestore();
  }
}

// The expression functions read the live graphics state, and the width of 10 is that of the page
// the fixture opened.
TEST_F(GraphicsTest, ExpressionsReadTheCurrentPointAndPageSize) {
  g.move_to(1.5, 2.5);
  EXPECT_EQ(ctx.expressions.evaluate_text("XPOS()").formatted(), "number 1.5");
  EXPECT_EQ(ctx.expressions.evaluate_text("YPOS()").formatted(), "number 2.5");
  EXPECT_EQ(ctx.expressions.evaluate_text("PAGEWIDTH()").formatted(), "number 10");
}

// The recorded text carries the "0: " prefix and loses the closing newline, while the space before
// it is kept.
TEST_F(GraphicsTest, MessagesAreRecordedOnTheDevice) {
  ctx.messages.emit_message("Hello {%s} \n", "x");
  EXPECT_EQ(log(), "message \"0: Hello {x} \"\n");
}

}  // namespace
}  // namespace kvel::testing
