// Plain text until the typesetter takes over: character codes, advance and justification.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "text/plain_text.h"

#include <cstdio>

namespace kvel::testing {
namespace {

TEST(PlainTextCodes, BytesAndCharEscapes) {
  struct Case {
    const char* text;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"ab", {'a', 'b'}},
      {"\\char{65}x", {65, 'x'}},
      {"\\char{1}\\char{255}", {1, 255}},
      {"\\char{0}", {'\\', 'c', 'h', 'a', 'r', '{', '0', '}'}},    // out of range: as written
      {"\\char{300}", {'\\', 'c', 'h', 'a', 'r', '{', '3', '0', '0', '}'}},
      {"\\char{12", {'\\', 'c', 'h', 'a', 'r', '{', '1', '2'}},  // never closed
      {"\xe9", {0xe9}},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_text_codes(c.text), c.codes) << c.text;
}

// The build's own fonts, as an installed kvel finds them beside itself.
struct PlainTextTest : DrawingTest {
  void SetUp() override {
    std::string fonts = KVEL_FONT_DIR;
    ctx.startup.program_dir = fonts.substr(0, fonts.size() - std::string("font").size());
    DrawingTest::SetUp();
  }
};

TEST_F(PlainTextTest, CharactersAdvanceByTheirWidths) {
  g.set_text_height(2);
  g.move_to(1, 2);
  rec.clear();
  draw_plain_text(ctx.fonts, ctx.graphics, "ab", justify_bits::kKeepBaseline);  // left, on the baseline
  const FontEntry* rm = ctx.fonts.font_entry(1);
  ASSERT_TRUE(rm && rm->metrics);
  const double a = rm->metrics['a'].width * 2, b = rm->metrics['b'].width * 2;
  EXPECT_GT(a, 0);
  std::vector<std::string> chars;
  for (const std::string& line : rec.lines())
    if (line.starts_with("char") || line.starts_with("move")) chars.push_back(line);
  char first[40], second[40];
  std::snprintf(first, sizeof first, "move %g 2", 1.0);
  std::snprintf(second, sizeof second, "move %g 2", 1 + a);
  EXPECT_EQ(chars[0], first);
  EXPECT_EQ(chars[1], "char 1 97");
  EXPECT_EQ(chars[2], second);
  EXPECT_EQ(chars[3], "char 1 98");
  expect_point(g.get_current_point(), 1 + a + b, 2);
}

TEST_F(PlainTextTest, JustificationPlacesTheWholeLine) {
  g.set_text_height(1);
  g.move_to(5, 5);
  // Centred horizontally: the line starts half its width to the left of the point.
  draw_plain_text(ctx.fonts, ctx.graphics, "ab", 0x10 | justify_bits::kKeepBaseline);
  const FontEntry* rm = ctx.fonts.font_entry(1);
  const double width = rm->metrics['a'].width + rm->metrics['b'].width;
  expect_point(g.get_current_point(), 5 + width / 2, 5);
}

TEST_F(PlainTextTest, WriteDrawsItsTextThroughTheStandIn) {
  ctx.buffer.append_line("size 10 10");
  ctx.buffer.append_line("amove 2 3");
  ctx.buffer.append_line("write \"\\char{66}\"");
  sys.keyboard.set_when_empty(platform::ScriptedKeyboard::WhenEmpty::Enter);
  ctx.driver.compile_and_run();
  EXPECT_NE(log().find("char 1 66"), std::string::npos) << log();
}

}  // namespace
}  // namespace kvel::testing
