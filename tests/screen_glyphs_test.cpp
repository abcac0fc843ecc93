// Characters on the screen: the everyday fonts and plotter font 82 in the stroke font PLSR,
// straight into pixels without a transform and through the glyph renderer under one; the
// other fonts in their own glyphs; damaged glyph programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/screen_device.h"
#include "font_fixture.h"
#include "graphics/colors.h"
#include "graphics/graphics_state.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

constexpr int kBlack = 0;
constexpr int kLightRed = 12;

// PLSR's 'O' is an outlined box, 0.5 wide and 0.7 high, 0.1 right of the origin.
const Bytes kPlsrBox = {1, 100, 0, 2, 0, 127, 0xBC, 0x02, 2, 127, 0xF4, 0x01, 0,
                        2, 0, 127, 0x44, 0xFD, 4, 6, 0};
// PLSR's 'E' stops at an unknown op after its first line.
const Bytes kPlsrBad = {1, 0, 0, 2, 100, 0, 9, 2, 0, 100, 0};
// PLSR's 'C' is a quarter curve from (0, 0) up to (500, 500).
const Bytes kPlsrCurve = {1, 0, 0, 3, 127, 0x2C, 0x01, 0, 127, 0xC8, 0x00, 127, 0xC8, 0x00,
                          0, 127, 0x2C, 0x01, 6, 0};
// Font 1's own 'O' (never used on the screen) and font 10's, a flat line along the baseline.
const Bytes kOwnLine = {1, 0, 0, 2, 127, 0xE8, 0x03, 0, 6, 0};

constexpr const char* kFontDat =
    "rm 1 texcmr.fmt texcmr.fve\ntt 7 texcmr.fmt texcmr.fve\ntexsy 10 texsy.fmt texsy.fve\n"
    "plsr 82 plsr.fmt plsr.fve\n";

struct ScreenGlyphTest : ::testing::Test {
  TestSystem sys;
  Context& ctx = sys.context;
  GraphicsState& g = ctx.graphics;
  ScreenDevice& screen = ctx.screen_device;

  void SetUp() override {
    write_font_file(sys, "font.dat", std::string(kFontDat));
    for (const char* name : {"texcmr.fmt", "texsy.fmt", "plsr.fmt"})
      write_font_file(sys, name, metric_file(0.3f, 0.1f, 0.1f, {}));
    write_font_file(sys, "plsr.fve",
                    vector_file({{'O', kPlsrBox}, {'E', kPlsrBad}, {'C', kPlsrCurve}}));
    write_font_file(sys, "texcmr.fve", vector_file({{'O', kOwnLine}}));
    write_font_file(sys, "texsy.fve", vector_file({{'O', kOwnLine}}));
    // 10 x 10 cm on 640 x 480: 54.6 pixels per cm across, 45.7 up, page y = 0 on row 458;
    // a text height of 1 cm is 54 x 45 pixels.
    g.G_OPEN(10, 10);
    g.set_text_height(1);
    g.move_to(2, 2);  // pixel (110, 367)
  }
  int pixel(int x, int y) { return screen.raster().get_pixel(x, y); }
  // Pixels of `colour` in columns x1..x2, rows y1..y2.
  int count(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += pixel(x, y) == colour;
    return n;
  }
  // Black pixels on the whole page.
  int page_black() { return count(kBlack, 0, 0, 548, 459); }
};

// The box of PLSR 'O' from (2, 2): columns 110 + 54·100/1000 = 115 to 110 + 54·600/1000 = 142,
// rows 367 - 45·700/1000 = 336 to 367.
TEST_F(ScreenGlyphTest, EverydayFontsAreDrawnInPlsrPixels) {
  for (int font : {1, 7, 82}) {
    SCOPED_TRACE(font);
    ctx.device->device_clear_page();
    g.set_color(find_color("RED").value());
    g.move_to(2, 2);
    g.draw_char(font, 'O', 1);
    EXPECT_EQ(pixel(115, 350), kLightRed);  // left side
    EXPECT_EQ(pixel(142, 350), kLightRed);  // right side
    EXPECT_EQ(pixel(128, 336), kLightRed);  // top
    EXPECT_EQ(pixel(128, 367), kLightRed);  // bottom, the closing line
    EXPECT_EQ(count(kLightRed, 116, 337, 141, 366), 0);  // inside
    EXPECT_EQ(count(kLightRed, 0, 0, 548, 459), count(kLightRed, 115, 336, 142, 367));
    EXPECT_EQ(g.get_current_point().x, 2);  // the pixels leave the core as it was
    EXPECT_EQ(sys.messages(), std::vector<std::string>{});
  }
}

TEST_F(ScreenGlyphTest, OtherFontsAreDrawnInTheirOwnGlyphs) {
  g.draw_char(10, 'O', 1);
  // A line one text height long along the baseline, from column 110 to about 164.
  EXPECT_GT(count(kBlack, 110, 366, 165, 368), 50);
  EXPECT_EQ(page_black(), count(kBlack, 109, 366, 166, 368));
}

// Under a transform PLSR goes through the glyph renderer: the box moves with the origin.
TEST_F(ScreenGlyphTest, UnderATransformPlsrGoesThroughTheCore) {
  g.translate(1, 0);
  g.move_to(2, 2);  // page (3, 2): pixel (164, 367)
  ASSERT_FALSE(g.is_identity());
  g.draw_char(1, 'O', 1);
  EXPECT_GT(count(kBlack, 168, 335, 171, 368), 25);  // left side about column 169
  EXPECT_GT(count(kBlack, 195, 335, 198, 368), 25);  // right side about column 196
  EXPECT_EQ(page_black(), count(kBlack, 167, 334, 199, 369));
}

TEST_F(ScreenGlyphTest, CurvesAreDrawnInPixels) {
  g.draw_char(1, 'C', 1);
  EXPECT_EQ(pixel(110, 367), kBlack);  // the start
  EXPECT_EQ(pixel(137, 345), kBlack);  // the end: 110 + 27, 367 - 22
  // The curve bulges right and down of the chord: through the box, never out of it.
  EXPECT_GT(page_black(), 20);
  EXPECT_EQ(page_black(), count(kBlack, 110, 345, 137, 367));
}

TEST_F(ScreenGlyphTest, AnUnknownOpStopsTheGlyphAfterWhatItDrew) {
  g.draw_char(1, 'E', 1);
  // Reported by the walk that copies the glyph into the cache, then by the renderer.
  const std::string error = "0: Error in mychar pcode 9 ";
  EXPECT_EQ(sys.messages(), (std::vector<std::string>{error, error}));
  EXPECT_EQ(count(kBlack, 110, 367, 115, 367), 6);  // the first line, 100 units along
  EXPECT_EQ(page_black(), 6);
}

TEST_F(ScreenGlyphTest, CharacterZeroAndMissingGlyphsDrawNothing) {
  g.draw_char(1, 0, 1);
  g.draw_char(1, 'Z', 1);
  g.draw_char(82, 300, 1);
  EXPECT_EQ(page_black(), 0);
}

}  // namespace
}  // namespace kvel::testing
