// The interactive drawing mode at the end of a drawing: placing lines, boxes and texts with
// the keys and with a scripted mouse, the lines it appends to the script, the text input,
// the state kept between drawings, and a second run of the script drawing the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/interactive_mode.h"
#include "device/recording_device.h"
#include "main/interactive_wiring.h"
#include "test_keys.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

using platform::BiosKey;
using platform::key_for_char;
using platform::special_key;
namespace scan = platform::scan;

using namespace test_keys;
const BiosKey kDropped = key_for_char(' ');

// The mapping of a 10 x 10 cm page on the 640 x 480 screen.
constexpr double kSx = 637 * 1.8 / 21, kSy = 457 * 1.8 / 18, kY0 = 458;

// The pixel of page point (x, y) on that screen.
platform::MousePosition pixel(double x, double y) {
  return {static_cast<int>(std::trunc(x * kSx)) + 1,
          static_cast<int>(kY0 - std::trunc(y * kSy))};
}

// A system with the interactive mode, the build's own fonts (as an installed kvel finds them
// beside itself) and the script "size 10 10".
void prepare(TestSystem& sys) {
  sys.use_interactive_mode();
  const std::string fonts = KVEL_FONT_DIR;
  sys.context.startup.program_dir = fonts.substr(0, fonts.size() - std::string("font").size());
  sys.context.buffer.append_line("size 10 10");
}

class InteractiveTest : public ::testing::Test {
 protected:
  InteractiveTest() {
    prepare(sys);
    sys.context.buffer.mark_saved();
    sys.keyboard.push(kDropped);
  }

  // Runs the script (F10); the keys pushed so far and `keys` are typed at the end of the
  // drawing. The end of a drawing drops one key typed during it, so a blank goes first.
  void draw(std::initializer_list<BiosKey> keys) {
    sys.keyboard.push(keys);
    sys.context.driver.compile_and_run();
    EXPECT_EQ(sys.keyboard.pending(), 0u);
    sys.keyboard.push(kDropped);
  }
  void type(std::string_view text) {
    for (char c : text) sys.keyboard.push(key_for_char(static_cast<std::uint8_t>(c)));
  }
  // The lines the mode appended after the script's first `first` lines.
  std::vector<std::string> appended(int first = 1) const {
    std::vector<std::string> lines;
    for (int n = first + 1; n <= sys.context.buffer.count(); ++n)
      lines.emplace_back(sys.context.buffer.line_text(n));
    return lines;
  }
  InteractiveMode& mode() { return sys.context.interactive->mode(); }
  // The pixels of the page area of the screen (above the status area).
  std::vector<std::uint8_t> page_pixels() {
    const platform::Framebuffer& fb = sys.context.screen_device.raster().framebuffer();
    std::vector<std::uint8_t> all;
    for (int y = 0; y < fb.height() - PageMapping::kStatusRows; ++y)
      all.insert(all.end(), fb.row(y), fb.row(y) + fb.width());
    return all;
  }
  const std::array<std::string, 2>& status() {
    return sys.context.screen_device.raster().framebuffer().status_lines();
  }
  void click_at(double x, double y, int left = 1, int right = 0) {
    sys.presenter.scripted_mouse.push({pixel(x, y), left, right});
  }

  TestSystem sys;
};

TEST_F(InteractiveTest, ReturnAtOnceLeavesAndAppendsNothing) {
  draw({kEnter});
  EXPECT_TRUE(appended().empty());
  EXPECT_FALSE(sys.context.buffer.changed());
  EXPECT_EQ(status()[0], "Click on position for LINE");
  EXPECT_EQ(status()[1],
            "t=text l=line b=box o=bOxed_text c=Click u=penUp f=finer g=greater ESC=Exit");
}

TEST_F(InteractiveTest, KeyboardCursorStartsInTheMiddleOnAGridOfOneCentimetre) {
  draw({kUp, key_for_char('f'), kRight, kRight, kEnter});
  EXPECT_EQ(mode().cursor(), (Point{5.2, 6}));
  EXPECT_DOUBLE_EQ(mode().grid_step(), 0.1);
  EXPECT_FALSE(mode().mouse_present());
  // The cross is gone again: the page is white where it was.
  PixelPoint centre = sys.context.screen_device.page_to_pixel(5.2, 6).value();
  EXPECT_EQ(sys.context.screen_device.raster().get_pixel(static_cast<int>(centre.x) + 5,
                                                         static_cast<int>(centre.y)),
            15);
}

// A coarser grid keeps the cross where it is on the page (never (0, 0) or beyond the page),
// the arrows never take it off the page, and the numbers written are rounded to the step.
TEST_F(InteractiveTest, TheCrossStaysOnThePageAndNumbersAreRoundedToTheStep) {
  const BiosKey g = key_for_char('g'), f = key_for_char('f');
  draw({kUp, g, g, kEnter});
  EXPECT_EQ(mode().cursor(), (Point{5, 6}));  // 100 cm steps: the point itself
  for (int i = 0; i < 3; ++i) sys.keyboard.push(f);  // back to 0.1 cm
  for (int i = 0; i < 12; ++i) sys.keyboard.push(kRight);
  draw({kEnter});
  EXPECT_LE(mode().cursor().x, 10.0);
  for (int i = 0; i < 7; ++i) sys.keyboard.push(f);  // to the finest step
  sys.keyboard.push({kLeft, key_for_char('c'), kLeft, key_for_char('c')});
  draw({kEnter});
  std::vector<std::string> lines = appended();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "rline -0.000001 0");
}

TEST_F(InteractiveTest, KeyboardPlacesAChainOfLinesABoxAndBoxedText) {
  // From the centre (5, 5): to (2, 3), click, (4, 3), click, (4, 5), click, pen up.
  sys.keyboard.push({key_for_char('l'), kLeft, kLeft, kLeft, kDown, kDown, key_for_char('c'),
                     kRight, kRight, key_for_char('c'), kUp, kUp, key_for_char('d'),
                     key_for_char('u')});
  // A box from (1, 1) to (3, 2).
  sys.keyboard.push({key_for_char('B'), kLeft, kLeft, kLeft, kDown, kDown, kDown, kDown,
                     key_for_char('c'), kRight, kRight, kUp, key_for_char('c')});
  // Boxed text at (5, 5).
  sys.keyboard.push({key_for_char('o'), kRight, kRight, kUp, kUp, kUp, key_for_char('c')});
  type("Hi");
  draw({kEnter, kEnter});
  EXPECT_EQ(appended(), (std::vector<std::string>{"amove 2 3", "rline 2 0", "rline 0 2",
                                                   "amove 1 1", "box 2 1 ", "amove 5 5 ",
                                                   "begin box add .2", "text Hi", "end box"}));
  EXPECT_TRUE(sys.context.buffer.changed());
  EXPECT_EQ(mode().mode(), InteractiveMode::Mode::Line);
  EXPECT_TRUE(mode().boxed());
}

TEST_F(InteractiveTest, TheNextRunDrawsTheSamePicture) {
  sys.keyboard.push({kLeft, kLeft, kLeft, kDown, kDown, key_for_char('c'), kRight, kRight,
                     key_for_char('c'), kUp, kUp, key_for_char('c'), key_for_char('u')});
  sys.keyboard.push({key_for_char('b'), kLeft, kLeft, kLeft, kDown, kDown, kDown, kDown,
                     key_for_char('c'), kRight, kRight, kUp, key_for_char('c')});
  sys.keyboard.push({key_for_char('t'), kRight, kRight, kUp, key_for_char('c')});
  type("A");
  draw({kEnter, kEnter});
  const std::vector<std::uint8_t> placed = page_pixels();
  ASSERT_EQ(appended().size(), 7u);

  // The second run draws the appended lines; nothing placed now, nothing appended.
  draw({kEnter});
  EXPECT_EQ(appended().size(), 7u);
  EXPECT_EQ(page_pixels(), placed);

  // And they are these device calls.
  RecordingDevice recording;
  sys.context.device = &recording;
  sys.context.driver.compile_and_run();
  std::vector<std::string> calls;
  for (const std::string& line : recording.lines())
    if (line.starts_with("move") || line.starts_with("line_to") || line.starts_with("box"))
      calls.push_back(line);
  const std::vector<std::string> placed_calls = {"move 2 3", "line_to 4 3", "line_to 4 5",
                                                 "move 1 1", "box 1 1 3 2", "move 1 1",
                                                 "move 5 3"};
  ASSERT_GE(calls.size(), placed_calls.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.begin() + 1 + placed_calls.size()),
            placed_calls);
}

TEST_F(InteractiveTest, TheTextInput) {
  struct Case {
    const char* name;
    std::vector<BiosKey> keys;  // typed at the text input
    std::vector<std::string> lines;
    std::string upper_status;  // after the input
  };
  const std::string eighty(80, 'x');
  std::vector<BiosKey> too_long;
  for (int i = 0; i < 85; ++i) too_long.push_back(key_for_char('x'));
  too_long.push_back(kEnter);
  const Case cases[] = {
      {"ESC cancels", {key_for_char('H'), kEsc}, {}, "Click on position for TEXT"},
      {"Ctrl-C cancels", {key_for_char('H'), key_for_char(3)}, {}, "Click on position for TEXT"},
      {"an empty text is a cancel", {kEnter}, {}, "Click on position for TEXT"},
      {"Backspace", {key_for_char('a'), key_for_char('b'), BiosKey{scan::kBackspace, 8, 0}, kEnter},
       {"amove 5 5 ", "text a"}, "Click on position for LINE"},
      {"a control key", {key_for_char('a'), key_for_char(2), kEnter}, {"amove 5 5 ", "text a"},
       "Click on position for LINE"},
      {"a text ending in & stays on its line", {key_for_char('a'), key_for_char('&'), kEnter},
       {"amove 5 5 ", "text a& "}, "Click on position for LINE"},
      {"80 characters at most", too_long, {"amove 5 5 ", "text " + eighty},
       "Click on position for LINE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSystem fresh;
    prepare(fresh);
    std::vector<std::string> upper_lines;
    fresh.keyboard.push({key_for_char(' '), key_for_char('t'), key_for_char('c')});
    for (BiosKey key : c.keys) fresh.keyboard.push(key);
    fresh.keyboard.push(kEnter);
    fresh.context.driver.compile_and_run();
    std::vector<std::string> lines;
    for (int n = 2; n <= fresh.context.buffer.count(); ++n)
      lines.emplace_back(fresh.context.buffer.line_text(n));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(fresh.context.screen_device.raster().framebuffer().status_lines()[0],
              c.upper_status);
  }
}

TEST_F(InteractiveTest, MouseClicksPlaceLinesAndBoxesOnAGridOfOneMillimetre) {
  sys.presenter.scripted_mouse.present = true;
  // Left clicks at (2, 3), (4, 3) and near (4, 5); a right click lifts the pen.
  click_at(2, 3);
  click_at(4, 3);
  click_at(4.02, 4.97);
  click_at(6, 6, 0, 1);
  click_at(5, 5, 1, 1);  // both buttons leave
  draw({});
  EXPECT_EQ(appended(), (std::vector<std::string>{"amove 2 3", "rline 2 0", "rline 0 2"}));
  // The next drawing: `b`, then a box from (1, 1) to (3, 2).
  click_at(1, 1);
  click_at(3, 2);
  click_at(5, 5, 1, 1);
  draw({key_for_char('b')});
  EXPECT_EQ(appended(4), (std::vector<std::string>{"amove 1 1", "box 2 1 "}));
  EXPECT_TRUE(mode().mouse_present());
  EXPECT_DOUBLE_EQ(mode().grid_step(), 0.1);
  EXPECT_FALSE(sys.presenter.scripted_mouse.pointer_shown());
  EXPECT_EQ(sys.presenter.scripted_mouse.pending(), 0u);
}

TEST_F(InteractiveTest, WithAMouseTheArrowKeysMoveThePointer) {
  sys.presenter.scripted_mouse.present = true;
  // The pointer starts at pixel (0, 0), the page point of its middle half a pixel left of
  // the page; keys typed before it moves shift it by 0.1 cm.
  draw({kRight, kRight, kUp, kEnter});
  const auto& moved = sys.presenter.scripted_mouse.moved_to();
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[0].x, static_cast<int>(std::trunc(0.1 * kSx - 0.5)) + 1);
  EXPECT_GT(moved[1].x, moved[0].x);
  EXPECT_EQ(moved[2].x, moved[1].x);
  EXPECT_LT(moved[2].y, moved[1].y);
}

TEST_F(InteractiveTest, AFlatMatrixIsReportedOnceAndTheModeStaysUsable) {
  sys.context.buffer.append_line("scale 0 1");
  sys.presenter.scripted_mouse.present = true;
  click_at(2, 3);
  click_at(4, 3);
  click_at(5, 5, 1, 1);
  // The run reports the flat matrix as well; with no key typed ahead that message does not
  // pause the drawing.
  sys.keyboard.read_key();
  draw({});
  EXPECT_EQ(status()[0].rfind("Image matrix FLAT", 0), 0u) << status()[0];
  // The clicks placed at the cursor, which the pointer could not move.
  EXPECT_EQ(appended(2), (std::vector<std::string>{"amove 5 5", "rline 0 0"}));
}

TEST_F(InteractiveTest, PressesOfATerminalMousePlaceTheKeyboardCursor) {
  sys.presenter.scripted_mouse.present = true;
  sys.presenter.scripted_mouse.motion = false;
  click_at(2.2, 2.9);
  click_at(4.1, 3.3);
  click_at(7, 7, 0, 1);
  click_at(8, 8, 1, 1);
  draw({});
  // The keyboard's grid of 1 cm and its cross stay; the presses move the cross.
  EXPECT_FALSE(mode().mouse_present());
  EXPECT_EQ(appended(), (std::vector<std::string>{"amove 2 3", "rline 2 0"}));
  EXPECT_EQ(mode().cursor(), (Point{8, 8}));
}

TEST(InteractiveTextInput, RemarksAndALongTextStayWithinTheStatusLine) {
  struct Case {
    const char* name;
    std::vector<BiosKey> keys;
    std::string upper_status;
  };
  std::vector<BiosKey> long_text(90, key_for_char('y'));
  const Case cases[] = {
      {"a control key", {key_for_char('a'), key_for_char(2)}, "Key has no affect"},
      {"a function key", {key_for_char('a'), special_key(scan::kF1)}, "Unimplemented command"},
      {"past 80 characters", long_text, "Text too long, 80 characters at most"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSystem sys;
    prepare(sys);
    sys.keyboard.push({key_for_char(' '), key_for_char('t'), key_for_char('c')});
    for (BiosKey key : c.keys) sys.keyboard.push(key);
    // The keyboard runs dry inside the text input, which shows where it stands.
    EXPECT_THROW(sys.context.driver.compile_and_run(), platform::ScriptedKeyboard::Exhausted);
    platform::Raster& raster = sys.context.screen_device.raster();
    const auto& lines = raster.framebuffer().status_lines();
    EXPECT_EQ(lines[0], c.upper_status);
    EXPECT_TRUE(lines[1].starts_with("Enter text? ")) << lines[1];
    EXPECT_LE(raster.text_width(lines[1]), raster.get_max_x() - 4);
    EXPECT_NE(lines[1].back(), ' ');
  }
}

}  // namespace
}  // namespace kvel::testing
