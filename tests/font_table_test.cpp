// The font table: font.dat, the metric files with their ligatures and kerns, damaged metric
// files, memory pressure, the PLOTTER and simple-fonts modes, cvtfont and the font names of
// SET FONT.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/recording_device.h"
#include "font_fixture.h"
#include "lang/parser.h"
#include "test_system.h"
#include "text/font_table.h"

namespace kvel::testing {
namespace {

using Lines = std::vector<std::string>;

// Font 1 RM with ligatures f+f, f+i, ff+i and kerns A+V, A+W; font 2 TEXSY; font 3 RMI with
// no metric file of its own; font 83 a plotter font. The plotter metric file exists too.
constexpr const char* kFontDat =
    "! The fonts of the tests\n"
    "rm 1 texcmr.fmt texcmr.fve Roman, the description is ignored\n"
    "\n"
    "   ! a comment after blanks\n"
    "TEXSY,2,texsy.fmt,texsy.fve\n"
    "rmi\t3\tmissing.fmt\tmissing.fve\n"
    "PLDR 83 pldr.fmt pldr.fve\n";

// The values stand in the record's order: width, then the box as xmin, ymin, xmax, ymax, then the
// italic correction. All six differ, so a field read from the wrong place fails the field-by-field
// test.
const MetricRecord kA{0.75f, 0.01f, 0.0f, 0.74f, 0.68f, 0.0625f};

// Builds font 1's metric file. The three leading numbers are space, stretch and shrink; then come
// the character records, and last the blocks of ligatures (next character, result) and kerns (next
// character, amount). Block 11 belongs to the result of f+f, so a chain is possible: f and f give
// 11, then 11 and i give 14.
Bytes roman_metrics() {
  return metric_file(0.333f, 0.166f, 0.111f,
                     {{'A', kA}, {'f', {0.3f, 0, 0, 0.35f, 0.7f}}, {'i', {0.28f, 0, 0, 0.25f, 0.67f}},
                      {11, {0.58f, 0, 0, 0.6f, 0.7f}}, {12, {0.55f, 0, 0, 0.5f, 0.7f}},
                      {14, {0.83f, 0, 0, 0.8f, 0.7f}}},
                     {{'f', {{'f', 11}, {'i', 12}}, {}},
                      {11, {{'i', 14}}, {}},
                      {'A', {}, {{'V', -0.08f}, {'W', -0.05f}}}});
}

// Each test gets its own system and files. Nothing is loaded here, so a test body may still
// overwrite font.dat or a metric file before its first font call. `fonts` refers into `sys` and
// must stay declared after it.
struct FontTableTest : ::testing::Test {
  TestSystem sys;
  FontTable& fonts = sys.context.fonts;

  // No missing.fmt is written, which makes font 3 fall back to font 1's metrics. The 'A' of each
  // measured file has its own xmax (0.74 roman, 0.6 pldr, 0.9 PLSR), so a box tells which file it
  // came from.
  void SetUp() override {
    write_font_file(sys, "font.dat", std::string(kFontDat));
    write_font_file(sys, "texcmr.fmt", roman_metrics());
    write_font_file(sys, "texsy.fmt", metric_file(0, 0, 0, {{'A', {0.5f, 0.1f, 0.2f, 0.3f, 0.4f}}}));
    write_font_file(sys, "pldr.fmt", metric_file(0.4f, 0.2f, 0.1f, {{'A', {0.6f, 0, 0, 0.6f, 0.7f}}}));
    write_font_file(sys, "PLSR.FMT", metric_file(0.5f, 0.25f, 0.125f, {{'A', {0.9f, 0, 0, 0.9f, 0.9f}}}));
  }
  Lines messages() const { return sys.messages(); }
};

// ---------------------------------------------------------------------------------------
// font.dat

TEST_F(FontTableTest, ReadsNamesNumbersAndFiles) {
  fonts.load_font_table();
  // The count is the highest font number in use, not how many fonts are defined: four lines define
  // fonts here, and the gaps, such as font 4, read as empty names.
  EXPECT_EQ(fonts.font_count(), 83);
  EXPECT_EQ(fonts.font_name(1), "RM");
  EXPECT_EQ(fonts.font_name(2), "TEXSY");
  EXPECT_EQ(fonts.font_name(3), "RMI");
  EXPECT_EQ(fonts.font_name(4), "");
  EXPECT_EQ(fonts.font_name(83), "PLDR");
  EXPECT_STREQ(fonts.font_entry(1)->metric_file, "texcmr.fmt");
  EXPECT_EQ(fonts.font_vector_file(2), "texsy.fve");
  EXPECT_EQ(fonts.font_vector_file(4), "");
  EXPECT_EQ(messages(), Lines{});
}

// There is no call of load_font_table: the lookups read font.dat themselves on first use. Names
// are stored in upper case and cvtfont converts its argument, while font_number compares it
// unchanged.
TEST_F(FontTableTest, NamesAreUpperCaseAndFoundInEitherCase) {
  EXPECT_EQ(fonts.cvtfont("rm"), 1);
  EXPECT_EQ(fonts.cvtfont("RM"), 1);
  EXPECT_EQ(fonts.cvtfont("TexSy"), 2);
  EXPECT_EQ(fonts.font_number("TEXSY"), 2);
  EXPECT_EQ(fonts.font_number("texsy"), 0);  // the compile-time lookup takes the token as given
  EXPECT_EQ(messages(), Lines{});
}

// One font.dat text with the font_count and the messages expected after reading it. A rejected
// line leaves the count at 0.
struct FontDatCase {
  const char* name;
  const char* text;
  int count;
  Lines messages;
};

class FontDatLinesTest : public FontTableTest, public ::testing::WithParamInterface<FontDatCase> {};

// Replaces the font.dat that SetUp wrote, so the case's text is the whole table.
TEST_P(FontDatLinesTest, Reads) {
  const FontDatCase& c = GetParam();
  write_font_file(sys, "font.dat", std::string(c.text));
  fonts.load_font_table();
  EXPECT_EQ(fonts.font_count(), c.count) << c.text;
  EXPECT_EQ(messages(), c.messages) << c.text;
}

// A line with an empty first column is skipped without a message, but a name without a usable
// number is reported, spelled as in the file. In "a,\t7 ,a.fmt" the comma and tab together
// separate just once, so 7 is still the second column. Two lines for font 5 leave the count at 5.
const FontDatCase kFontDatCases[] = {
    {"CommentAndBlankLinesDefineNothing", "! only a comment\n\n   \n\t! indented\n", 0, {}},
    {"FirstColumnEmptyIsSkipped", " rm 1 a.fmt a.fve\n", 0, {}},
    {"LaterLineReplaces", "a 5 a.fmt a.fve\nb 5 b.fmt\n", 5, {}},
    {"NumberZero", "zero 0 a b\n", 0, {"0: Font {zero} in font.dat needs a number from 1 to 99 "}},
    {"NumberTooLarge", "big 100 a b\n", 0, {"0: Font {big} in font.dat needs a number from 1 to 99 "}},
    {"NotANumber", "word x1 a b\n", 0, {"0: Font {word} in font.dat needs a number from 1 to 99 "}},
    {"NameOnly", "alone\n", 0, {"0: Font {alone} in font.dat needs a number from 1 to 99 "}},
    {"CommasAndTabs", "a,\t7 ,a.fmt\n", 7, {}},
};
// The case names become part of the test names, where gtest accepts letters, digits and
// underscores but no blanks, and each must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, FontDatLinesTest, ::testing::ValuesIn(kFontDatCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The second line for font 5 has three columns: it replaces the name and the metric file, and the
// vector file stays a.fve from the first line.
TEST_F(FontTableTest, LaterLineKeepsFilesItDoesNotGive) {
  write_font_file(sys, "font.dat", std::string("a 5 a.fmt a.fve\nb 5 b.fmt\n"));
  fonts.load_font_table();
  EXPECT_EQ(fonts.font_name(5), "B");
  EXPECT_STREQ(fonts.font_entry(5)->metric_file, "b.fmt");
  EXPECT_EQ(fonts.font_vector_file(5), "a.fve");
}

TEST_F(FontTableTest, LongNamesKeepThirtyCharacters) {
  write_font_file(sys, "font.dat", std::string(40, 'n') + " 9 a.fmt a.fve\n");
  fonts.load_font_table();
  EXPECT_EQ(fonts.font_name(9), std::string(30, 'N'));
}

// The start "a 7 a.fmt a.fve " is 16 bytes, so 183 z fill the line up to byte 199 and the x of "x
// 8" is the first byte that no longer fits. If the remainder were read as a new line, font 8 would
// be named X.
TEST_F(FontTableTest, TheRestOfALineLongerThanTheBufferIsDropped) {
  // What follows the first 199 bytes ("x 8 ...") is not read as a line that defines font 8;
  // the next line is read as usual.
  std::string line = "a 7 a.fmt a.fve " + std::string(199 - 16, 'z') + "x 8 x.fmt x.fve\n";
  write_font_file(sys, "font.dat", line + "b 9 b.fmt b.fve\n");
  fonts.load_font_table();
  EXPECT_EQ(fonts.font_name(7), "A");
  EXPECT_EQ(fonts.font_name(8), "");
  EXPECT_EQ(fonts.font_name(9), "B");
}

// A failed open is not remembered: the second lookup tries again and reports again, and both give
// 0, the answer for an unknown name.
TEST_F(FontTableTest, MissingFontDatIsReportedAtEveryUse) {
  std::filesystem::remove(sys.scratch.file("font/font.dat"));
  EXPECT_EQ(fonts.font_number("RM"), 0);
  EXPECT_EQ(fonts.font_number("RM"), 0);
  EXPECT_EQ(messages(), (Lines{"0: Unable to open font.dat file {font/font.dat} ",
                               "0: Unable to open font.dat file {font/font.dat} "}));
  // The reason is printed on the console but is not among the messages compared above.
  EXPECT_NE(sys.console.find("Reason: No such file or directory\n"), std::string::npos);
  EXPECT_EQ(fonts.font_count(), 0);
}

// A vector file given in font.dat loses to PLSR.FVE in this mode, while a given metric file is
// kept. Font 2 gives neither, so its metric file becomes PSTR.FMT.
TEST_F(FontTableTest, SimpleFontsUseTheSimpleFiles) {
  write_font_file(sys, "font.dat", std::string("rm 1 texcmr.fmt texcmr.fve\nbare 2\n"));
  fonts.set_simple_fonts();
  fonts.load_font_table();
  EXPECT_STREQ(fonts.font_entry(1)->metric_file, "texcmr.fmt");  // column 3 still wins
  EXPECT_EQ(fonts.font_vector_file(1), "PLSR.FVE");
  EXPECT_STREQ(fonts.font_entry(2)->metric_file, "PSTR.FMT");
  EXPECT_EQ(fonts.font_vector_file(2), "PLSR.FVE");
}

// ---------------------------------------------------------------------------------------
// Metrics, ligatures and kerns

TEST_F(FontTableTest, MetricFileIsReadFieldByField) {
  // This also reads font.dat, since the table has not been loaded yet.
  fonts.ensure_font_metrics(1);
  const FontEntry* rm = fonts.font_entry(1);
  ASSERT_NE(rm->metrics, nullptr);
  EXPECT_FLOAT_EQ(rm->header.space, 0.333f);
  EXPECT_FLOAT_EQ(rm->header.stretch, 0.166f);
  EXPECT_FLOAT_EQ(rm->header.shrink, 0.111f);
  // Slant, encoding and box are not passed in by roman_metrics but filled in by metric_file, so
  // these expectations must change together with that helper.
  EXPECT_FLOAT_EQ(rm->header.slant, 0.25f);
  EXPECT_EQ(rm->header.encoding, 7);
  EXPECT_FLOAT_EQ(rm->header.box[0], -0.5f);
  EXPECT_FLOAT_EQ(rm->header.box[3], 1.125f);
  EXPECT_FLOAT_EQ(rm->metrics['A'].width, 0.75f);
  EXPECT_FLOAT_EQ(rm->metrics['A'].reserved, 0.0625f);  // the italic correction
  Box box = fonts.char_bbox(1, 'A');
  EXPECT_FLOAT_EQ(box.xmin, 0.01f);
  EXPECT_FLOAT_EQ(box.ymin, 0.0f);
  EXPECT_FLOAT_EQ(box.xmax, 0.74f);
  EXPECT_FLOAT_EQ(box.ymax, 0.68f);
  EXPECT_EQ(messages(), Lines{});
}

// 'Q' has no record in roman_metrics, so its place in the file holds zeros.
TEST_F(FontTableTest, AllZeroRecordGivesZeroBox) {
  Box box = fonts.char_bbox(1, 'Q');
  EXPECT_EQ(box.xmin, 0);
  EXPECT_EQ(box.ymin, 0);
  EXPECT_EQ(box.xmax, 0);
  EXPECT_EQ(box.ymax, 0);
}

// `c` is both input and output: a match stores the ligature in it and returns it, which lets the
// next call extend 11 with i to 14. Without a match the result is 0 and `c` keeps its value. A
// following character of 0 matches nothing.
TEST_F(FontTableTest, LigaturesReplaceTheCharacter) {
  int c = 'f';
  EXPECT_EQ(fonts.find_ligature(1, c, 'f'), 11);
  EXPECT_EQ(c, 11);
  EXPECT_EQ(fonts.find_ligature(1, c, 'i'), 14);  // ff + i
  EXPECT_EQ(c, 14);
  c = 'f';
  EXPECT_EQ(fonts.find_ligature(1, c, 'x'), 0);
  EXPECT_EQ(c, 'f');
  c = 'A';
  EXPECT_EQ(fonts.find_ligature(1, c, 'V'), 0);  // A has kerns but no ligatures
  EXPECT_EQ(c, 'A');
  c = 'f';
  EXPECT_EQ(fonts.find_ligature(1, c, 0), 0);
}

// A pair is ordered, so A+V has a kern and V+A has none. Any pair not listed gives 0, which a
// caller can add without a check.
TEST_F(FontTableTest, KernsAreListedPairsOnly) {
  EXPECT_FLOAT_EQ(fonts.find_kern(1, 'A', 'V'), -0.08f);
  EXPECT_FLOAT_EQ(fonts.find_kern(1, 'A', 'W'), -0.05f);
  EXPECT_EQ(fonts.find_kern(1, 'A', 'X'), 0);
  EXPECT_EQ(fonts.find_kern(1, 'f', 'f'), 0);  // f has ligatures but no kerns
  EXPECT_EQ(fonts.find_kern(1, 'V', 'A'), 0);
}

// The fallback rewrites the entry's file name to font 1's, so a later load of font 3 starts from
// texcmr.fmt. The warning still names missing.fmt.
TEST_F(FontTableTest, MissingMetricFileUsesFontOnesFromThenOn) {
  Box box = fonts.char_bbox(3, 'A');
  EXPECT_FLOAT_EQ(box.xmax, kA.x2);
  EXPECT_STREQ(fonts.font_entry(3)->metric_file, "texcmr.fmt");
  EXPECT_EQ(messages(), Lines{"0: (Warning) Font Metric not found [3] (missing.fmt), Spacing wrong "});
}

// Bad numbers give zero results instead of ending the program. Each of the three calls reports
// anew, and zero has a different message from a negative number. The texts are compared exactly,
// spelling included.
TEST_F(FontTableTest, FontZeroIsReportedAndLoadsNothing) {
  fonts.ensure_font_metrics(0);
  EXPECT_EQ(fonts.char_bbox(0, 'A').xmax, 0);
  EXPECT_EQ(fonts.find_kern(-4, 'A', 'V'), 0);
  EXPECT_EQ(messages(), (Lines{"0: There is no zero font, errorloading font ",
                               "0: There is no zero font, errorloading font ",
                               "0: There is no font -4, fonts are numbered 1 to 99 "}));
}

using FontTableDeathTest = FontTableTest;

// Font 3's own file is missing and so is the fallback, font 1's, which leaves nothing to measure
// with. EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run.
TEST_F(FontTableDeathTest, NoMetricFileAtAllEndsTheProgram) {
  std::filesystem::remove(sys.scratch.file("font/texcmr.fmt"));
  EXPECT_EXIT(fonts.ensure_font_metrics(3), ::testing::ExitedWithCode(1), "No memory for font");
}

// ---------------------------------------------------------------------------------------
// Damaged metric files: each is reported (or, for a missing end, quietly ended) and keeps
// what could be read.

struct DamagedMetricCase {
  const char* name;
  std::size_t keep;  // bytes of the good file that are kept (0: all)
  Bytes tail;        // bytes put after them
  Lines messages;
  float kern_av;     // find_kern(A, V) afterwards
  int ligature_fi;   // find_ligature(f, i) afterwards
};

class DamagedMetricTest : public FontTableTest, public ::testing::WithParamInterface<DamagedMetricCase> {};

TEST_P(DamagedMetricTest, IsReportedAndReadSafely) {
  const DamagedMetricCase& c = GetParam();
  Bytes good = roman_metrics();
  Bytes damaged(good.begin(), good.begin() + static_cast<long>(c.keep ? c.keep : good.size()));
  damaged.insert(damaged.end(), c.tail.begin(), c.tail.end());
  write_font_file(sys, "texcmr.fmt", damaged);
  // This lookup loads the file and produces the message. The ligature lookup below finds the
  // metrics in place, which is why no case expects its message twice.
  EXPECT_FLOAT_EQ(fonts.find_kern(1, 'A', 'V'), c.kern_av);
  int ch = 'f';
  EXPECT_EQ(fonts.find_ligature(1, ch, 'i'), c.ligature_fi);
  EXPECT_EQ(messages(), c.messages);
  ASSERT_NE(fonts.font_entry(1)->metrics, nullptr);  // loaded once, not read again
}

// The bytes before the ligature and kern section: a 64-byte header and 256 character records of
// six 4-byte floats, 256 * 24 = 6144.
constexpr std::size_t kSections = 64 + 6144;
// A file ending where a block would begin is accepted quietly; one ending inside a block is
// reported, and the unfinished list is dropped. KernCountMissing has a complete ligature list (f
// and i give 11 and 12), so f+i still gives 12. KernValuesCut stops after two bytes of the float
// for A+V, so that kern is 0.
const DamagedMetricCase kDamagedMetricCases[] = {
    {"ShortHeader", 10, {}, {"0: Font metric file {texcmr.fmt} ends early, the rest of it is taken as zero "}, 0, 0},
    {"ShortRecords", 64 + 100, {}, {"0: Font metric file {texcmr.fmt} ends early, the rest of it is taken as zero "}, 0, 0},
    {"NoLigKernSection", kSections, {}, {}, 0, 0},
    {"CountAtTheEnd", kSections, {'f'}, {"0: error -1 in get_str "}, 0, 0},
    {"LigatureListCut", kSections, {'f', 3, 'f'}, {"0: error -1 in get_str "}, 0, 0},
    {"KernCountMissing", kSections, {'f', 2, 'f', 'i', 11, 12}, {"0: error -1 in get_str "}, 0, 12},
    {"KernValuesCut", kSections, {'A', 0, 1, 'V', 1, 2}, {"0: error -1 in get_str "}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedMetricTest, ::testing::ValuesIn(kDamagedMetricCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The final 0 stands where the next block's character would be. Running out of file there ends the
// section just as the 0 does, with all blocks kept and no message.
TEST_F(FontTableTest, LigKernSectionWithoutItsEndKeepsWhatWasRead) {
  Bytes good = roman_metrics();
  good.pop_back();  // the final 0
  write_font_file(sys, "texcmr.fmt", good);
  EXPECT_FLOAT_EQ(fonts.find_kern(1, 'A', 'V'), -0.08f);
  int c = 'f';
  EXPECT_EQ(fonts.find_ligature(1, c, 'i'), 12);
  EXPECT_EQ(messages(), Lines{});
}

// A result of 0 already means "no ligature", so an entry leading to character 0 cannot be told
// from a miss, and `c` must stay unchanged.
TEST_F(FontTableTest, LigatureToCharacterZeroCountsAsNone) {
  write_font_file(sys, "texcmr.fmt", metric_file(0, 0, 0, {}, {{'f', {{'i', 0}}, {}}}));
  int c = 'f';
  EXPECT_EQ(fonts.find_ligature(1, c, 'i'), 0);
  EXPECT_EQ(c, 'f');
}

// The second block for f does not add to the first: f+i from the first is gone and f+l is found.
TEST_F(FontTableTest, RepeatedBlockReplacesTheLists) {
  write_font_file(sys, "texcmr.fmt",
                  metric_file(0, 0, 0, {}, {{'f', {{'i', 12}}, {}}, {'f', {{'l', 13}}, {}}}));
  int c = 'f';
  EXPECT_EQ(fonts.find_ligature(1, c, 'i'), 0);
  EXPECT_EQ(fonts.find_ligature(1, c, 'l'), 13);
}

// ---------------------------------------------------------------------------------------
// Memory

TEST_F(FontTableTest, FreedMetricsAreLoadedAgain) {
  fonts.ensure_font_metrics(1);
  fonts.free_font_metrics(1);
  EXPECT_EQ(fonts.font_entry(1)->metrics, nullptr);
  EXPECT_EQ(fonts.font_entry(1)->ligkern, nullptr);
  EXPECT_FLOAT_EQ(fonts.find_kern(1, 'A', 'V'), -0.08f);
  EXPECT_NE(fonts.font_entry(1)->metrics, nullptr);
}

// Font memory is given back in two stages as `free_bytes` falls: first the vector data, then the
// metrics of the loaded fonts too.
struct ReleaseCase {
  const char* name;
  std::int64_t free_bytes;
  bool vector_data_freed;
  bool metrics_freed;
};

class ReleaseTest : public FontTableTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseTest, GivesBackWhatIsNeeded) {
  const ReleaseCase& c = GetParam();
  write_font_file(sys, "texcmr.fve", vector_file({{'A', {0}}}));
  fonts.ensure_font_metrics(1);
  fonts.ensure_font_metrics(2);
  // Fetching a glyph loads font 1's vector data and makes it the current vector font; 0 stands for
  // none.
  sys.context.myfont.get_glyph(1, 'A');
  ASSERT_EQ(sys.context.myfont.current_vector_font(), 1);
  // Set after both fonts are loaded, because loading with little memory releases fonts by itself
  // and would spoil the starting state.
  sys.system.free_bytes = c.free_bytes;
  fonts.release_font_memory();
  EXPECT_EQ(sys.context.myfont.current_vector_font() == 0, c.vector_data_freed);
  EXPECT_EQ(fonts.font_entry(1)->metrics == nullptr, c.metrics_freed);
  EXPECT_EQ(fonts.font_entry(2)->metrics == nullptr, c.metrics_freed);
}

const ReleaseCase kReleaseCases[] = {
    {"PlentyFree", 80000, false, false},
    {"SomewhatShort", 70000, true, false},
    {"VeryShort", 50000, true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, ReleaseTest, ::testing::ValuesIn(kReleaseCases),
                         [](const auto& param) { return std::string(param.param.name); });

// One heap request is set to fail, so the allocator has to release font memory and can then
// succeed on a retry. The metrics are loaded before that, or their own allocation would use up the
// failure. With 1000 bytes free the shortage is deep enough for metrics to go, not just vector
// data.
TEST_F(FontTableTest, TheAllocatorAsksForFontMemoryBeforeItGivesUp) {
  fonts.ensure_font_metrics(1);
  sys.system.free_bytes = 1000;
  sys.system.failing_allocations = 1;
  void* block = sys.context.memory.mem_alloc(100);
  EXPECT_EQ(fonts.font_entry(1)->metrics, nullptr);
  sys.context.memory.mem_free(block);
}

// Font 1 is still loaded at the end, so the release happens before its metrics are read; releasing
// afterwards would drop them as well.
TEST_F(FontTableTest, LoadingWithLittleMemoryReleasesFirst) {
  fonts.ensure_font_metrics(2);
  sys.system.free_bytes = 50000;
  fonts.ensure_font_metrics(1);
  EXPECT_EQ(fonts.font_entry(2)->metrics, nullptr);
  EXPECT_NE(fonts.font_entry(1)->metrics, nullptr);
}

// ---------------------------------------------------------------------------------------
// PLOTTER

TEST_F(FontTableTest, PlotterFontsSwitchFilesAndFontsOneToEightAreMeasuredAgain) {
  fonts.ensure_font_metrics(1);
  fonts.ensure_font_metrics(83);
  fonts.set_plotter_fonts();
  EXPECT_EQ(fonts.font_entry(1)->metrics, nullptr);
  EXPECT_NE(fonts.font_entry(83)->metrics, nullptr);  // kept as loaded
  // Fonts 8, 82 and 85 have no line in font.dat and still get the file names, so the switch works
  // on font numbers, not on defined fonts. Font 9 lies outside and keeps a null name.
  for (int n : {1, 3, 8, 82, 83, 85}) {
    EXPECT_STREQ(fonts.font_entry(n)->metric_file, "PLSR.FMT") << n;
    EXPECT_EQ(fonts.font_vector_file(n), "PLSR.FVE") << n;
  }
  EXPECT_STREQ(fonts.font_entry(9)->metric_file, nullptr);
  // Font 3's missing.fmt has been replaced by the switch, so this load finds its file and gives no
  // warning.
  EXPECT_FLOAT_EQ(fonts.char_bbox(3, 'A').xmax, 0.9f);   // measured with PLSR.FMT
  EXPECT_FLOAT_EQ(fonts.char_bbox(83, 'A').xmax, 0.6f);  // the metrics loaded before
  EXPECT_EQ(messages(), Lines{});
}

// ---------------------------------------------------------------------------------------
// cvtfont and SET FONT

TEST_F(FontTableTest, UnknownNameListsTheValidOnesAndGivesFontOne) {
  write_font_file(sys, "font.dat",
                  std::string("rm 1 a b\nrmi 2 a b\nrmb 3 a b\ntt 4 a b\nss 5 a b\nplsr 82 a b\n"));
  EXPECT_EQ(fonts.cvtfont("nosuch"), 1);
  EXPECT_EQ(messages(), (Lines{"0: Invalid font name {NOSUCH}, NFNT 82 expecting one of: ",
                               "\t0:   {RM}   {RMI}   {RMB}   {TT} ", "0:   {SS}   {PLSR} "}));
}

// The argument contains its own quotes, so it is a string expression whose value is the name
// texsy. The second check goes the other way and calls cvtfont from inside an expression.
TEST_F(FontTableTest, ExpressionNamesAreEvaluated) {
  EXPECT_EQ(fonts.cvtfont("\"texsy\""), 2);
  EXPECT_EQ(sys.context.expressions.evaluate_text("cvtfont(\"rmi\")").value.packed(), 3);
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(FontTableTest, ANameThatIsAnExpressionAgainIsNotEvaluatedAgain) {
  // cvtfont("A$") evaluates cvtfont(A$) once; the value "A$" is then only a name.
  EXPECT_EQ(fonts.cvtfont("\"A$\""), 1);
  // Calling front() on an empty vector is undefined, so the test must stop here if nothing was
  // reported.
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages().front(), "0: Invalid font name {A$}, NFNT 83 expecting one of: ");
}

TEST_F(FontTableTest, SetFontCompilesTheFontNumber) {
  TokenTable tokens;
  sys.context.tokenizer.use_command_separators();
  sys.context.parser.reset();
  auto compile = [&](std::string_view line) {
    std::vector<std::uint32_t> words(kCommandRecordWords, 0);
    RecordBuffer record{std::span<std::uint32_t>(words)};
    sys.context.tokenizer.tokenize(line, tokens);
    sys.context.parser.pass(1, line, tokens, record);
    words.resize(static_cast<std::size_t>(record.length));
    return words;
  };
  // The last word is the font number, so the name is resolved while compiling and does not appear
  // in the record.
  EXPECT_EQ(compile("set font texsy"), (std::vector<std::uint32_t>{41, 502, 8, 2}));
  EXPECT_EQ(compile("set font rm"), (std::vector<std::uint32_t>{41, 502, 8, 1}));
  EXPECT_EQ(messages(), Lines{});
  // An unknown name still compiles, as font 1. The messages were checked to be empty just before,
  // since they add up over all compiled lines.
  EXPECT_EQ(compile("set font nosuch"), (std::vector<std::uint32_t>{41, 502, 8, 1}));
  EXPECT_EQ(messages(), (Lines{"1: Invalid font name {NOSUCH}, expecting one of: ",
                               "\t1:   {RM}   {TEXSY}   {RMI}   {PLDR} "}));
}

// The graphics state's SET FONT and the interpreter's PLOTTER reach the font table.
TEST_F(FontTableTest, SetFontLoadsTheMetricsAndPlotterSwitchesTheFiles) {
  // Selecting a font loads its metrics at once, without waiting for the first character to be
  // measured.
  sys.context.graphics.set_font(2);
  EXPECT_NE(fonts.font_entry(2)->metrics, nullptr);
  sys.context.interpreter.ports().commands->use_plotter_fonts();
  EXPECT_EQ(fonts.font_vector_file(1), "PLSR.FVE");
}

}  // namespace
}  // namespace kvel::testing
