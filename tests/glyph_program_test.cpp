// Glyph programs as the one reader takes them apart, and the screen's quick stroke renderer,
// which walks them through that reader straight into pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/glyph_program.h"
#include "device/quick_glyphs.h"
#include "font_fixture.h"
#include "platform/raster.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

// ---------------------------------------------------------------------------------------
// The reader

// Each instruction as "op operands...", then the step that ended the walk and where.
struct ReaderCase {
  const char* name;
  Bytes program;
  std::vector<std::string> instructions;
  GlyphStep last;
  std::size_t position;
};

std::string describe(const GlyphInstruction& instruction) {
  std::string text = std::to_string(instruction.code);
  for (int i = 0; i < instruction.count; ++i)
    text += " " + std::to_string(instruction.operands[static_cast<std::size_t>(i)]);
  return text;
}

class GlyphReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(GlyphReaderTest, TakesTheProgramApart) {
  const ReaderCase& c = GetParam();
  GlyphReader reader(c.program);
  GlyphInstruction instruction;
  std::vector<std::string> found;
  GlyphStep step;
  while ((step = reader.next(instruction)) == GlyphStep::Instruction) {
    found.push_back(describe(instruction));
    if (instruction.op == GlyphOp::End) break;
  }
  EXPECT_EQ(found, c.instructions);
  EXPECT_EQ(step, c.last);
  EXPECT_EQ(reader.position(), c.position);
  // A walk that stopped short gives the same answer when asked again.
  if (step != GlyphStep::Instruction) {
    EXPECT_EQ(reader.next(instruction), c.last);
    EXPECT_EQ(reader.position(), c.position);
  }
}

const ReaderCase kReaderCases[] = {
    {"Empty", {}, {}, GlyphStep::Finished, 0},
    {"EndIsAnInstruction", {0, 1}, {"0"}, GlyphStep::Instruction, 1},
    {"StopStaysOnItsByte", {4, 15, 0}, {"4"}, GlyphStep::Stop, 1},
    {"MoveLineClose", {1, 5, 0xFB, 2, 127, 0xE8, 0x03, 0, 4}, {"1 5 -5", "2 1000 0", "4"},
     GlyphStep::Finished, 9},
    {"CurveTakesSix", {3, 1, 2, 3, 4, 5, 6, 0}, {"3 1 2 3 4 5 6", "0"}, GlyphStep::Instruction, 8},
    {"LineWidthTakesOne", {8, 10, 6, 0}, {"8 10", "6", "0"}, GlyphStep::Instruction, 4},
    {"UnknownOpStaysOnIt", {1, 0, 0, 9, 0}, {"1 0 0"}, GlyphStep::Unknown, 3},
    {"ShortOperandCut", {2, 100, 0, 2, 100}, {"2 100 0"}, GlyphStep::Cut, 3},
    {"LongOperandCut", {1, 0, 0, 2, 100, 127, 0xE8}, {"1 0 0"}, GlyphStep::Cut, 3},
};
INSTANTIATE_TEST_SUITE_P(Cases, GlyphReaderTest, ::testing::ValuesIn(kReaderCases),
                         [](const auto& param) { return std::string(param.param.name); });

// What the writer writes, the reader reads back, in the fewest bytes.
TEST(GlyphOperands, WrittenValuesReadBack) {
  for (int value : {-32768, -1000, -129, -128, -1, 0, 126, 127, 1000, 32767}) {
    SCOPED_TRACE(value);
    Bytes program(1 + kLongOperandBytes);
    program[0] = static_cast<std::uint8_t>(GlyphOp::LineWidth);
    const int size = encode_glyph_coord(
        value, std::span<std::uint8_t, kLongOperandBytes>(program.data() + 1, kLongOperandBytes));
    EXPECT_EQ(size, value >= -128 && value <= 126 ? 1 : 3);
    program.resize(1 + static_cast<std::size_t>(size));
    GlyphReader reader(program);
    GlyphInstruction instruction;
    ASSERT_EQ(reader.next(instruction), GlyphStep::Instruction);
    EXPECT_EQ(instruction.operands[0], value);
    EXPECT_EQ(reader.position(), program.size());
  }
}

// ---------------------------------------------------------------------------------------
// The quick renderer

constexpr int kWhite = 15;
constexpr int kBlack = 0;

struct QuickGlyphTest : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(raster.init_graph(platform::kDetectDriver, 0), platform::GraphResult::Ok);
    raster.set_color(kWhite);
  }
  // The white pixels in columns x1..x2, rows y1..y2.
  int white(int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += raster.get_pixel(x, y) == kWhite;
    return n;
  }
  void draw(const Bytes& program) { renderer.draw(raster, program, placement); }

  TestSystem sys;
  platform::Raster raster;
  QuickGlyphRenderer renderer{sys.context.messages};
  // 100 x 50 pixels per text height from pixel (100, 300).
  QuickGlyphPlacement placement{{100, 300}, 100, 50};
};

// Glyph (x, y) is pixel (100 + x/10, 300 - y/20): the box from (100, 0) to (600, 700) runs
// over columns 110 to 160, rows 265 to 300, closed back to its start.
TEST_F(QuickGlyphTest, DrawsTheOutlineInThePlacedPixels) {
  draw({1, 100, 0, 2, 127, 0xF4, 0x01, 0, 2, 0, 127, 0xBC, 0x02, 2, 127, 0x0C, 0xFE, 0, 4, 5, 0});
  EXPECT_EQ(white(110, 300, 160, 300), 51);  // bottom
  EXPECT_EQ(white(160, 265, 160, 300), 36);  // right side
  EXPECT_EQ(white(110, 265, 160, 265), 51);  // top
  EXPECT_EQ(white(110, 265, 110, 300), 36);  // left side, the close
  EXPECT_EQ(white(111, 266, 159, 299), 0);   // the fill op is passed over
  EXPECT_TRUE(sys.messages().empty());
}

// The walk ends where the reader stops: at an op whose last operand is cut off nothing more
// is drawn, as the glyph renderer and the length walk end there too.
TEST_F(QuickGlyphTest, AnOpWithACutOperandDrawsNothing) {
  // The second line's dx is whole, its dy cut: read as 0, it would go on to column 210.
  draw({1, 0, 0, 2, 127, 0xE8, 0x03, 0, 2, 100, 127, 0xE8});
  EXPECT_EQ(white(100, 300, 200, 300), 101);  // the first line
  EXPECT_EQ(white(201, 0, 639, 479), 0);      // and no second one
}

TEST_F(QuickGlyphTest, AnUnknownOpIsReportedAndEndsTheGlyph) {
  draw({1, 0, 0, 2, 127, 0xE8, 0x03, 0, 9, 2, 0, 127, 0xE8, 0x03, 0});
  EXPECT_EQ(white(100, 300, 200, 300), 101);
  EXPECT_EQ(white(0, 0, 639, 299), 0);
  EXPECT_EQ(sys.messages(), std::vector<std::string>{"0: Error in mychar pcode 9 "});
}

// Pixels per text height: floored, and held within the limit whatever the height.
TEST(QuickGlyphScale, PixelsPerHeightAreWholeAndBounded) {
  EXPECT_EQ(QuickGlyphRenderer::pixels_per_height(1, 54.6), 54);
  EXPECT_EQ(QuickGlyphRenderer::pixels_per_height(-1, 54.6), -55);
  EXPECT_EQ(QuickGlyphRenderer::pixels_per_height(1e30, 54.6), QuickGlyphRenderer::kMaxGlyphPixels);
  EXPECT_EQ(QuickGlyphRenderer::pixels_per_height(std::nan(""), 54.6), 0);
}

}  // namespace
}  // namespace kvel::testing
