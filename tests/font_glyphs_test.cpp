// The vector glyphs: the glyph renderer through the graphics core, the operand reader, the
// glyph walk, the 79-slot glyph cache with its replacement rule and file reads, memory
// pressure, and damaged vector files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "font_fixture.h"
#include "graphics/glyph_outline.h"
#include "text/myfont.h"

namespace kvel::testing {
namespace {

using Lines = std::vector<std::string>;

// Glyphs of font 1 (RM, texcmr.fve).
const Bytes kTriangle = {1, 100, 0, 2, 0, 50, 2, 50, 0, 4, 5, 0};
// Operands are thousandths of the text height. A 127 announces a 16-bit value with its low byte
// first, so 0xE8, 0x03 is 0x03E8 = 1000.
const Bytes kLongLine = {1, 0, 0, 2, 127, 0xE8, 0x03, 0, 6, 0};  // a line of one text height
// The six operands are three relative steps, each from the point before: (10,0), (10,10) and
// (0,10) lead to (10,0), (20,10) and (20,20).
const Bytes kCurve = {1, 0, 0, 3, 10, 0, 10, 10, 0, 10, 5, 0};
// Op 7 fills with white and op 6 then strokes the same outline, so the fill must leave the path in
// place.
const Bytes kWhiteBox = {1, 0, 0, 2, 100, 0, 2, 0, 100, 4, 7, 6, 0};
// Op 9 has no meaning to the renderer. The line after it is there to show that nothing past a bad
// op is drawn.
const Bytes kBadOp = {1, 0, 0, 2, 100, 0, 9, 2, 100, 0, 0};
// Op 8 takes one operand, here 100 for a line width of a tenth of the text height.
const Bytes kWidth = {8, 100, 1, 0, 0, 2, 50, 0, 6, 0};

constexpr const char* kFontDat = "rm 1 texcmr.fmt texcmr.fve\ntexsy 2 texsy.fmt texsy.fve\n";

// Fixture with two fonts on disk: font 1 has a few glyphs that each exercise some ops, font 2 has
// more glyphs than the cache has slots. The files are written before a glyph is asked for, so a
// test may still replace or remove them first.
struct GlyphTest : DrawingTest {
  MyFont& myfont = sys.context.myfont;

  void SetUp() override {
    DrawingTest::SetUp();
    write_font_file(sys, "font.dat", std::string(kFontDat));
    // No character records are given, so all widths are 0; these tests look at outlines and at
    // whether the metrics are loaded, not at widths.
    write_font_file(sys, "texcmr.fmt", metric_file(0.3f, 0.1f, 0.1f, {}));
    write_font_file(sys, "texcmr.fve",
                    vector_file({{'A', kTriangle}, {'L', kLongLine}, {'C', kCurve}, {'W', kWhiteBox},
                                 {'E', kBadOp}, {'T', kWidth}}));
    std::map<int, Bytes> many;
    // Each program is a move to (c, 0) and the end, 4 bytes in all. The code doubles as the x
    // operand, which tells the glyphs apart, and at 90 or less it stays below 127, the mark of a
    // 16-bit operand.
    for (int c = 1; c <= 90; ++c) many[c] = {1, static_cast<std::uint8_t>(c), 0, 0};
    write_font_file(sys, "texsy.fve", vector_file(many));
  }
  // The drawing lines of the log: moves, lines, curves and path operations.
  Lines drawn() const {
    Lines lines;
    for (const std::string& line : rec.lines())
      for (const char* kind : {"move", "line_to", "curve", "close_sub_path", "fill_path", "stroke_path"})
        if (line == kind || line.rfind(std::string(kind) + " ", 0) == 0) lines.push_back(line);
    return lines;
  }
  Lines messages() const { return sys.messages(); }
  // The glyph's program from the cache, drawn as its outline at the current text height.
  void draw_glyph(int font, int code) {
    std::span<const std::uint8_t> program = myfont.get_glyph(font, code);
    if (!program.empty()) draw_glyph_outline(g, program, g.get_text_height());
  }
};

// ---------------------------------------------------------------------------------------
// The renderer

TEST_F(GlyphTest, OperandOf127IsASixteenBitValue) {
  // At height 2 the operand 1000 becomes 2, so the line runs from x = 1 to 3. The whole log is
  // compared to pin the order too: the pen is set up before the path opens, and path mode, join,
  // width and colour are given back after the stroke.
  g.move_to(1, 1);
  g.set_text_height(2);
  rec.clear();
  draw_glyph(1, 'L');
  EXPECT_EQ(rec.text(),
            "set_fill 16777216\n"
            "set_join 1\n"
            "end_line\n"
            "path_mode 1\n"
            "new_path\n"
            "move 1 1\n"
            "line_to 3 1\n"
            "stroke_path\n"
            "end_line\n"
            "path_mode 0\n"
            "set_join 0\n"
            "set_line_width 0\n"
            "set_color 16777216\n");
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(GlyphTest, OutlineIsMovedLinedClosedAndFilled) {
  g.move_to(2, 3);
  rec.clear();
  draw_glyph(1, 'A');
  // The steps are relative and scaled by 1/1000 at height 1: 2 + 0.1 = 2.1, then 3 + 0.05 = 3.05.
  // Op 4 draws a line back to the start before it closes the subpath.
  EXPECT_EQ(drawn(), (Lines{"move 2.1 3", "line_to 2.1 3.05", "line_to 2.15 3.05", "line_to 2.1 3",
                            "close_sub_path", "fill_path"}));
}

TEST_F(GlyphTest, CurveControlPointsFollowEachOther) {
  g.move_to(0, 0);
  g.set_text_height(10);
  rec.clear();
  draw_glyph(1, 'C');
  // At height 10 a step of 10 units is 0.1, so the control points (10,0), (20,10) and (20,20) land
  // at 0.1 0, 0.2 0.1 and 0.2 0.2.
  EXPECT_EQ(drawn(), (Lines{"move 0 0", "curve 0.1 0 0.2 0.1 0.2 0.2", "fill_path"}));
}

TEST_F(GlyphTest, WhiteFillIsInASavedStateThenStroked) {
  g.move_to(0, 0);
  rec.clear();
  draw_glyph(1, 'W');
  Lines log = rec.lines();
  // 33554431 is 0x01FFFFFF, the white fill. Each later search starts from the line found before
  // it, which checks the order: white fill, old fill colour back, then the stroke.
  auto white = std::find(log.begin(), log.end(), "set_fill 33554431");
  ASSERT_NE(white, log.end());
  EXPECT_EQ(*(white + 1), "fill_path");
  auto back = std::find(white, log.end(), "set_fill 16777216");  // grestore
  ASSERT_NE(back, log.end());
  EXPECT_NE(std::find(back, log.end(), "stroke_path"), log.end());
  // A depth of 0 shows that the state saved for the white fill was restored.
  EXPECT_EQ(g.gsave_depth(), 0);
}

TEST_F(GlyphTest, UnknownOpStopsTheGlyphAndKeepsWhatWasDrawn) {
  g.move_to(0, 0);
  rec.clear();
  draw_glyph(1, 'E');
  EXPECT_EQ(drawn(), (Lines{"move 0 0", "line_to 0.1 0"}));
  // Reported once as the glyph is measured into the cache and once as it is drawn.
  EXPECT_EQ(messages(), (Lines{"0: Error in mychar pcode 9 ", "0: Error in mychar pcode 9 "}));
}

TEST_F(GlyphTest, LineWidthOpTakesOneOperand) {
  g.move_to(0, 0);
  rec.clear();
  draw_glyph(1, 'T');
  Lines log = rec.lines();
  // 100 units at height 1 give 0.1. If op 8 took no operand, the 100 would be read as an op; if it
  // took two, it would swallow the move.
  EXPECT_NE(std::find(log.begin(), log.end(), "set_line_width 0.1"), log.end());
  EXPECT_EQ(drawn(), (Lines{"move 0 0", "line_to 0.05 0", "stroke_path"}));
  EXPECT_EQ(g.get_line_width(), 0);  // given back afterwards
}

TEST_F(GlyphTest, StopOpEndsWithoutBeingConsumed) {
  const Bytes program = {1, 0, 0, 15, 2, 5, 5, 0};
  // The result is the number of bytes used: the move takes 3, and op 15 stops the walk at its own
  // offset without being counted. The line after it is not drawn.
  EXPECT_EQ(draw_glyph_outline(g, program, 1), 3);
  EXPECT_EQ(drawn(), Lines{"move 0 0"});
}

TEST_F(GlyphTest, CharacterZeroDrawsNothing) {
  draw_glyph(1, 0);
  EXPECT_EQ(drawn(), Lines{});
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(GlyphTest, PenIsGivenBackAndFillStaysTheTextColour) {
  g.set_color(0x01FF0000);
  g.set_line_width(0.05);
  g.set_line_join(2);
  // The font line width differs from the pen width of 0.05, so the log shows which of the two
  // strokes the glyph.
  g.set_font_line_width(0.02);
  rec.clear();
  draw_glyph(1, 'L');
  Lines log = rec.lines();
  EXPECT_NE(std::find(log.begin(), log.end(), "set_line_width 0.02"), log.end());
  EXPECT_EQ(g.get_line_width(), 0.05);
  EXPECT_EQ(g.get_line_join(), 2);
  EXPECT_EQ(g.get_color(), 0x01FF0000u);
  // Unlike width, join and colour, the fill is not put back to an earlier value; it keeps the text
  // colour the glyph was drawn with.
  EXPECT_EQ(g.get_fill(), 0x01FF0000u);
}

TEST_F(GlyphTest, InsideAPathThePathModeStaysOn) {
  // The caller has already opened path mode, so the glyph must not switch it off at its end, or
  // the caller's path would be cut short.
  g.set_path_mode(true);
  rec.clear();
  draw_glyph(1, 'A');
  Lines log = rec.lines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "path_mode 0"), 0);
  EXPECT_TRUE(g.get_path_mode());
}

// ---------------------------------------------------------------------------------------
// Reading programs

struct CoordCase {
  // Becomes part of the test's name, so it must be unique in its table and made of letters, digits
  // and underscores.
  const char* name;
  Bytes bytes;
  std::int16_t value;
  // Where the offset stands after the read, which starts at 0.
  std::size_t position;
};

class ReadGlyphCoordTest : public ::testing::TestWithParam<CoordCase> {};

TEST_P(ReadGlyphCoordTest, Reads) {
  const CoordCase& c = GetParam();
  std::size_t at = 0;
  EXPECT_EQ(MyFont::read_glyph_coord(c.bytes, at), c.value);
  EXPECT_EQ(at, c.position);
}

// One byte holds -128 to 126; 127 itself would need the long form. 0x18, 0xFC is 0xFC18, or -1000
// as a signed word. A long operand cut short gives 0 and leaves the offset at the end of the data,
// and empty data gives 0 without moving.
const CoordCase kCoordCases[] = {
    {"SmallPositive", {5}, 5, 1},
    {"MinusOne", {0xFF}, -1, 1},
    {"Smallest", {0x80}, -128, 1},
    {"Largest", {126}, 126, 1},
    {"Thousand", {127, 0xE8, 0x03}, 1000, 3},
    {"MinusThousand", {127, 0x18, 0xFC}, -1000, 3},
    {"CutLong", {127, 0xE8}, 0, 2},
    {"Nothing", {}, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, ReadGlyphCoordTest, ::testing::ValuesIn(kCoordCases),
                         [](const auto& param) { return std::string(param.param.name); });

struct LengthCase {
  const char* name;
  Bytes program;
  // Bytes walked: a final op 0 is included, while a stop op, an unknown op or an op with missing
  // operands ends the count before itself.
  int length;
  Lines messages;
};

class GlyphLengthTest : public GlyphTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(GlyphLengthTest, Walks) {
  const LengthCase& c = GetParam();
  EXPECT_EQ(myfont.glyph_length(c.program), c.length);
  EXPECT_EQ(messages(), c.messages);
}

const LengthCase kLengthCases[] = {
    {"EndIsCounted", {0, 1}, 1, {}},
    {"StopIsNot", {15, 0}, 0, {}},
    {"MoveAndLine", {1, 5, 5, 2, 127, 0, 1, 3, 0}, 9, {}},
    {"Curve", {3, 1, 2, 3, 4, 5, 6, 0}, 8, {}},
    {"OpsWithoutOperands", {4, 5, 6, 7, 0}, 5, {}},
    {"LineWidthHasAnOperand", {8, 10, 0}, 3, {}},
    {"UnknownOp", {1, 0, 0, 9, 0}, 3, {"0: Error in mychar pcode 9 "}},
    {"CutOperands", {1, 0, 0, 2, 127}, 3, {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, GlyphLengthTest, ::testing::ValuesIn(kLengthCases),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------
// The glyph cache

TEST_F(GlyphTest, SameGlyphTwiceReadsTheFileOnce) {
  draw_glyph(1, 'A');
  draw_glyph(1, 'A');
  EXPECT_EQ(myfont.vector_file_loads(), 1);
  // Slots are numbered from 1. The request that fills a slot counts as a use, so two draws give a
  // count of 2.
  MyFont::SlotState s = myfont.slot(1);
  EXPECT_TRUE(s.filled);
  EXPECT_EQ(s.font, 1);
  EXPECT_EQ(s.character, 'A');
  EXPECT_EQ(s.count, 2);
}

TEST_F(GlyphTest, CachedGlyphsOfTwoFontsReadNoFile) {
  draw_glyph(1, 'A');
  draw_glyph(2, 'A');
  EXPECT_EQ(myfont.vector_file_loads(), 2);
  for (int i = 0; i < 3; ++i) {
    draw_glyph(1, 'A');
    draw_glyph(2, 'A');
  }
  // The cached copies are enough. If each change of font went back to its file, the six draws
  // would bring the count to 8.
  EXPECT_EQ(myfont.vector_file_loads(), 2);
  EXPECT_EQ(myfont.current_vector_font(), 2);
}

TEST_F(GlyphTest, CachedCopyIsTheProgramAndTheByteAfterIt) {
  std::span<const std::uint8_t> copy = myfont.get_glyph(1, 'A');
  // The copy is one byte longer than the program, 13 for the 12 of the triangle, and only the
  // program part is compared.
  ASSERT_EQ(copy.size(), kTriangle.size() + 1);
  EXPECT_TRUE(std::equal(kTriangle.begin(), kTriangle.end(), copy.begin()));
}

TEST_F(GlyphTest, EightiethGlyphReusesTheSlotWithTheLowestCount) {
  // Fills slots 1 to 79 in order, each with a count of 1, so the next new glyph has to replace
  // one.
  for (int c = 1; c <= 79; ++c) myfont.get_glyph(2, c);
  myfont.get_glyph(2, 1);  // slot 1 counts 2
  myfont.get_glyph(2, 3);  // slot 3 counts 2
  myfont.get_glyph(2, 80);
  // Slots 1 and 3 now count 2, so slot 2 is the first with a count of 1. The new glyph starts over
  // at 1 instead of inheriting a count.
  EXPECT_EQ(myfont.slot(2).character, 80);  // the first of the lowest counts
  EXPECT_EQ(myfont.slot(2).count, 1);
  EXPECT_EQ(myfont.slot(1).character, 1);
  EXPECT_EQ(myfont.vector_file_loads(), 1);
}

TEST_F(GlyphTest, WithAllCountsEqualSlotOneIsReused) {
  for (int c = 1; c <= 80; ++c) myfont.get_glyph(2, c);
  EXPECT_EQ(myfont.slot(1).character, 80);
  EXPECT_EQ(myfont.slot(79).character, 79);
}

TEST_F(GlyphTest, UseCountsStopAtTheirLimit) {
  for (int i = 0; i < MyFont::kCountLimit + 40; ++i) myfont.get_glyph(2, 7);
  EXPECT_EQ(myfont.slot(1).count, MyFont::kCountLimit);
}

TEST_F(GlyphTest, CacheOutlivesTheVectorData) {
  draw_glyph(1, 'A');
  myfont.free_vector_data();
  // Font 0 means that no vector data is held. The cached A still draws without it, but L was not
  // cached and needs a second read.
  EXPECT_EQ(myfont.current_vector_font(), 0);
  draw_glyph(1, 'A');
  EXPECT_EQ(myfont.vector_file_loads(), 1);
  draw_glyph(1, 'L');
  EXPECT_EQ(myfont.vector_file_loads(), 2);
}

TEST_F(GlyphTest, MemoryShortWhileAGlyphIsCopiedKeepsItsSource) {
  // The metrics must be loaded first: they are the memory to be given back, and the null check at
  // the end would prove nothing without them.
  sys.context.fonts.ensure_font_metrics(1);
  myfont.get_glyph(1, 'A');
  sys.system.free_bytes = 50000;
  sys.system.failing_allocations = 1;  // the copy's first try
  std::span<const std::uint8_t> copy = myfont.get_glyph(1, 'L');
  ASSERT_EQ(copy.size(), kLongLine.size() + 1);
  EXPECT_TRUE(std::equal(kLongLine.begin(), kLongLine.end(), copy.begin()));
  // The vector data must survive the shortage because the glyph is being copied out of it.
  EXPECT_EQ(myfont.current_vector_font(), 1);
  EXPECT_EQ(sys.context.fonts.font_entry(1)->metrics, nullptr);  // given back instead
}

TEST_F(GlyphTest, MemoryShortWhileAFileIsReadStillLoadsIt) {
  myfont.get_glyph(1, 'A');
  sys.system.free_bytes = 50000;
  sys.system.failing_allocations = 1;  // the new MY_BUFF's first try
  std::span<const std::uint8_t> copy = myfont.get_glyph(2, 9);
  // The 4-byte program and the byte after it. Byte 1 is the x operand, equal to the character
  // code, so it shows that the right glyph was loaded.
  ASSERT_EQ(copy.size(), 5u);
  EXPECT_EQ(copy[1], 9);
  EXPECT_EQ(myfont.current_vector_font(), 2);
}

// ---------------------------------------------------------------------------------------
// Missing and damaged vector files

TEST_F(GlyphTest, MissingVectorFileIsReplacedByFontOnesForGood) {
  std::filesystem::remove(sys.scratch.file("font/texsy.fve"));
  g.move_to(0, 0);
  rec.clear();
  draw_glyph(2, 'L');
  // Font 2's own L is a bare move, so the stroked line proves that the glyph came from font 1.
  EXPECT_EQ(drawn(), (Lines{"move 0 0", "line_to 1 0", "stroke_path"}));
  EXPECT_EQ(messages(), Lines{"0: (Warning) can't find vector file {font/texsy.fve} replacing it."});
  // The font table itself now names the replacement, so later loads of font 2 go straight to that
  // file.
  EXPECT_EQ(sys.context.fonts.font_vector_file(2), "texcmr.fve");
}

using GlyphDeathTest = GlyphTest;

// The replacement for font 2 is font 1's file, which is gone as well. EXPECT_EXIT runs the draw in
// a child process, so the exit does not end the test run.
TEST_F(GlyphDeathTest, NoVectorFileAtAllEndsTheProgram) {
  std::filesystem::remove(sys.scratch.file("font/texsy.fve"));
  std::filesystem::remove(sys.scratch.file("font/texcmr.fve"));
  EXPECT_EXIT(draw_glyph(2, 'A'), ::testing::ExitedWithCode(1), "Font vector texcmr.fve not found");
}

struct DamagedVectorCase {
  const char* name;
  Bytes file;
  Lines messages;
};

class DamagedVectorTest : public GlyphTest, public ::testing::WithParamInterface<DamagedVectorCase> {};

TEST_P(DamagedVectorTest, IsReportedAndDrawsNothingWrong) {
  const DamagedVectorCase& c = GetParam();
  write_font_file(sys, "texcmr.fve", c.file);
  g.move_to(0, 0);
  draw_glyph(1, 'A');
  // B asks for a second glyph of the same damaged file, to show that the file is neither read nor
  // reported again.
  draw_glyph(1, 'B');
  EXPECT_EQ(messages(), c.messages);
  EXPECT_EQ(myfont.vector_file_loads(), 1);  // read once, damaged or not
  for (const std::string& line : drawn()) EXPECT_EQ(line.rfind("fill_path", 0), std::string::npos) << line;
}

// A file whose header says `length` bytes of glyph data and holds `data`.
Bytes with_length(unsigned length, const Bytes& data, unsigned offset_a = 0) {
  Bytes bytes(512, 0);
  put_u16(bytes, 0, length);
  for (std::size_t c = 1; c < 256; ++c) put_u16(bytes, 2 * c, length);
  put_u16(bytes, 2 * 'A', offset_a);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// kTriangle is filled at start-up in the order of definition, so it must stay above this table. In
// IndexWordPastTheData, A's offset 60 exceeds the 12 bytes of data and counts as one bad glyph,
// while the others point exactly at 12, which is allowed. UnknownOpCode reports twice, for
// measuring and for drawing.
const DamagedVectorCase kDamagedVectorCases[] = {
    {"TooShortForItsIndex", Bytes(100, 0),
     {"0: Vector file {font/texcmr.fve} is too short for its glyph index "}},
    {"TooMuchGlyphData", with_length(40000, kTriangle),
     {"0: Vector file {font/texcmr.fve} holds 40000 bytes of glyphs, more than 32757 "}},
    {"EndsInsideItsGlyphData", with_length(100, {1, 0, 0, 2, 5, 5}),
     {"0: Vector file {font/texcmr.fve} ends inside its glyph data "}},
    {"IndexWordPastTheData", with_length(12, kTriangle, 60),
     {"0: Vector file {font/texcmr.fve}: 1 glyphs lie past its glyph data "}},
    {"GlyphWithoutItsEnd", with_length(5, {1, 0, 0, 2, 5}),
     {"0: Glyph 65 of vector file {texcmr.fve} has no end "}},
    {"UnknownOpCode", with_length(4, {1, 0, 0, 200}),
     {"0: Error in mychar pcode 200 ", "0: Error in mychar pcode 200 "}},
};
INSTANTIATE_TEST_SUITE_P(Cases, DamagedVectorTest, ::testing::ValuesIn(kDamagedVectorCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kvel::testing
