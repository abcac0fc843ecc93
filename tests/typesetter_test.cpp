// The typesetter: conversion into text p-code, macros and definitions, line breaking and
// glue, drawing and measuring, the limits of its buffers and the inittex.ini file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "font_fixture.h"
#include "text/inittex.h"
#include "text/typesetter.h"

namespace kvel::testing {
namespace {

// A small font with round numbers: space 0.3 (stretch 0.1, shrink 0.05); letters 0.5 wide
// and 0.7 high; f+f and ff+i ligatures; an A,V kern; a tall T and a g with a descender.
Bytes test_metrics() {
  std::map<int, MetricRecord> r;
  for (int c = 1; c < 256; ++c) r[c] = {0.5f, 0.0f, 0.0f, 0.5f, 0.7f};
  r['f'] = {0.3f, 0, 0, 0.3f, 0.7f, 0.1f};  // an italic correction of 0.1 (math mode)
  r['i'] = {0.25f, 0, 0, 0.25f, 0.7f};
  r[11] = {0.6f, 0, 0, 0.6f, 0.7f};  // ff
  r[14] = {0.8f, 0, 0, 0.8f, 0.7f};  // ffi
  r['A'] = {0.7f, 0, 0, 0.7f, 0.7f};
  r['V'] = {0.7f, 0, 0, 0.7f, 0.7f};
  r['T'] = {0.5f, 0, 0, 0.5f, 2.0f};
  r['g'] = {0.5f, 0, -0.2f, 0.5f, 0.5f};
  r['p'] = {0.5f, 0, -0.96f, 0.5f, 0.04f};  // as a radical sign: on the baseline, hanging below
  return metric_file(0.3f, 0.1f, 0.05f, r,
                     {{'f', {{'f', 11}}, {}}, {11, {{'i', 14}}, {}}, {'A', {}, {{'V', -0.1f}}}});
}

constexpr const char* kFontDat =
    "RM 1 rm.fmt rm.fve\n"
    "MI 9 mi.fmt mi.fve\n"
    "RM7 15 rm7.fmt rm.fve\n";  // the roman of script size, its characters 0.6 wide

struct TypesetterTest : DrawingTest {
  Typesetter& ts = ctx.typesetter;

  void SetUp() override {
    write_font_file(sys, "font.dat", std::string(kFontDat));
    write_font_file(sys, "rm.fmt", test_metrics());
    write_font_file(sys, "mi.fmt", test_metrics());
    std::map<int, MetricRecord> wide;
    for (int c = '0'; c <= '9'; ++c) wide[c] = {0.6f, 0, 0, 0.6f, 0.7f};
    write_font_file(sys, "rm7.fmt", metric_file(0.3f, 0.1f, 0.05f, wide));
    std::filesystem::create_directories(sys.scratch.file("exe"));
    DrawingTest::SetUp();
  }
  // The laid-out p-code of `text` as velrun --typeset lists it.
  std::vector<std::string> listing(const std::string& text, double width = 0) {
    ts.measure_text(text, width);
    return describe_text_pcode(ts.pcode());
  }
  std::string joined(const std::string& text, double width = 0) {
    std::string all;
    for (const std::string& line : listing(text, width)) all += line + "\n";
    return all;
  }
  // The messages but the missing inittex.ini of the scratch directory.
  std::vector<std::string> problems() const {
    std::vector<std::string> m;
    for (const std::string& line : sys.messages())
      if (line.find("INITTEX") == std::string::npos && line.find("Reason") == std::string::npos)
        m.push_back(line);
    return m;
  }
  bool said(const std::string& text) const {
    for (const std::string& m : sys.messages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(TypesetterTest, ConversionOfTheInputEdgeCases) {
  struct Case {
    const char* text;
    const char* pcode;
  };
  const Case cases[] = {
      // Two blanks give one glue (set at its natural width as the last line).
      {"a  b", "height 1\nchar 1 97 0.5\nsetglue 0.3 1 0.5\nchar 1 98 0.5\n"},
      // f, f, i: one ligature.
      {"ffi", "height 1\nchar 1 14 0.8\n"},
      // A kern: A is 0.7 - 0.1 wide before V.
      {"AV", "height 1\nchar 1 65 0.6\nchar 1 86 0.7\n"},
      // A group restores the height.
      {"{\\sethei{0.5}a}b", "height 1\nheight 0.5\nchar 1 97 0.25\nheight 1\nchar 1 98 0.5\n"},
      // Twice the space width right, half of 0.75 text heights up.
      {"\\movexy{2sp}{0.5em}", "height 1\nmove 0.6 0.375\n"},
      // \char takes no ligature or kern.
      {"\\char{65}V", "height 1\nchar 1 65 0.7\nchar 1 86 0.7\n"},
      {"a\\hfill b", "height 1\nchar 1 97 0.5\nsetglue 0 10 10\nchar 1 98 0.5\n"},
      {"\\rule{1}{0.5}", "height 1\nrule 1 0.5\n"},
      // The one-character macros print the characters.
      {"\\{\\_\\}", "height 1\nchar 1 123 0.5\nchar 1 95 0.5\nchar 1 125 0.5\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.text), c.pcode) << c.text;
  EXPECT_TRUE(problems().empty());
}

TEST_F(TypesetterTest, SuperscriptsAndSubscripts) {
  // x^2 goes through the character definition of ^ and gives what \sup gives.
  EXPECT_EQ(joined("x^2"), joined("x\\sup{2}"));
  EXPECT_EQ(joined("x_2"), joined("x\\sub{2}"));
  EXPECT_EQ(joined("x^2"),
            "height 1\nchar 1 120 0.5\nmove 0 0.56\nheight 0.7\nchar 1 50 0.35\nmove 0 -0.56\n"
            "height 1\n");
  EXPECT_EQ(joined("x_2"),
            "height 1\nchar 1 120 0.5\nmove 0 -0.21\nheight 0.7\nchar 1 50 0.35\nmove 0 0.21\n"
            "height 1\n");
}

TEST_F(TypesetterTest, ErrorsOfTheInput) {
  // An end group without its begin: what came before stays.
  EXPECT_EQ(joined("a}b"), "height 1\nchar 1 97 0.5\n");
  EXPECT_TRUE(said("Too many end group brackets"));
  // Not implemented: reported with its number, its arguments typeset as text.
  EXPECT_EQ(joined("\\delimiter{1}{2}"),
            "height 1\nchar 1 49 0.5\nheight 1\nchar 1 50 0.5\nheight 1\n");
  EXPECT_TRUE(said("A valid VEL-TEX primitive which isn't implemented yet 6"));
  EXPECT_EQ(joined("\\nosuch x"), "height 1\nchar 1 120 0.5\n");
  EXPECT_TRUE(said("Unrecognized control sequence {nosuch}"));
}

TEST_F(TypesetterTest, FamiliesAndMathCharacters) {
  ts.compile_textdef("\\tfont{20}{rm}{1}");
  EXPECT_EQ(ts.definitions().family(1, 0).font, 1);  // 20 is out of range: family 1
  ts.compile_textdef("\\tfont{1}{mi}{0.5}\\sfont{1}{mi}{0.25}\\mathchardef{alpha}{$010B}");
  EXPECT_EQ(ts.definitions().family(1, 0).font, 9);
  EXPECT_EQ(ts.definitions().find_mathchar("alpha"), 0x010B);
  // The family's font at its scale of the text height; a script's uses the script size.
  // (code 11 of the test font is 0.6 wide)
  EXPECT_EQ(joined("\\alpha"), "height 1\nheight 0.5\nchar 9 11 0.3\nheight 1\n");
  EXPECT_EQ(joined("x^\\alpha"),
            "height 1\nchar 1 120 0.5\nmove 0 0.56\nheight 0.7\nheight 0.25\nchar 9 11 0.15\n"
            "height 0.7\nmove 0 -0.56\nheight 1\n");
  ts.compile_textdef("\\mathcode{a}{$7161}\\delcode{(}{$28}");
  EXPECT_EQ(ts.definitions().mathcode('a'), 0x7161);
  EXPECT_EQ(ts.definitions().mathcode('('), 0x28);
}

TEST_F(TypesetterTest, MacrosExpand) {
  struct Case {
    const char* defs;
    const char* text;
    const char* same_as;
  };
  const Case cases[] = {
      {"\\def\\a{\\b}\\def\\b{x}", "\\a", "x"},
      {"\\def\\p#1#2{(#2,#1)}", "\\p{x}{y}", "(y,x)"},
      {"\\def\\p#1#2{(#2,#1)}", "\\p{x} y", "( ,x)y"},
      {"\\def\\z{a#0b}", "\\z", "ab"},
      {"\\def\\q#1{#1#}", "\\q{c}", "c"},
      {"\\chardef{~}{\\hfill}", "a~ b", "a\\hfill b"},
      // A control sequence given as an argument stays one.
      {"\\def\\r#1{[#1]}", "\\r\\{", "[\\{]"},
      // A character definition does not reach into a control sequence's name.
      {"\\chardef{h}{x}", "\\char{65}h", "\\char{65}x"},
  };
  for (const Case& c : cases) {
    ts.compile_textdef(c.defs);
    EXPECT_EQ(joined(c.text), joined(c.same_as)) << c.defs << " " << c.text;
  }
  EXPECT_TRUE(problems().empty());
}

TEST_F(TypesetterTest, AReplacementKeepsItsControlWordApartFromTheLettersAfterIt) {
  struct Case {
    const char* defs;
    const char* text;
    const char* same_as;
  };
  const Case cases[] = {
      {"\\chardef{~}{\\hfill}", "a~b", "a\\hfill b"},
      {"", "line one\\\\line two", "line one\\newline line two"},
      // A replacement that starts with letters after a control word.
      {"\\def\\h{\\hfill}\\def\\w{value}", "\\h\\w", "\\hfill value"},
      {"\\def\\w{value}", "name\\hfill\\w", "name\\hfill value"},
      {"\\def\\nothing{}", "name\\hfill\\nothing value", "name\\hfill value"},
      // An escaped backslash before the letters is no control word: nothing is put between.
      {"\\def\\y{y}", "\\\\\\y", "\\newline y"},
  };
  for (const Case& c : cases) {
    sys.context.messages.clear_for_compile();
    ts.compile_textdef(c.defs);
    EXPECT_EQ(joined(c.text), joined(c.same_as)) << c.defs << " " << c.text;
    EXPECT_TRUE(problems().empty()) << c.text << ": " << (problems().empty() ? "" : problems()[0]);
  }
  // A script's argument after such a control word is still the letter.
  ts.compile_textdef("\\def\\s{\\sup}");
  EXPECT_EQ(joined("x\\s a"), joined("x\\sup{a}"));
}

TEST_F(TypesetterTest, LongTextsAreSetWhole) {
  // 160 x_i^2 make 320 replacements of ^ and _ without any loop.
  std::string many;
  for (int i = 0; i < 160; ++i) many += "x_i^2 ";
  const std::vector<std::string> lines = listing(many);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "char 1 50 0.35"), 160);
  EXPECT_FALSE(said("Loop in text macros"));
  // 10,000 characters give 10,000 char entries.
  const std::vector<std::string> long_text = listing(std::string(10000, 'a'));
  EXPECT_EQ(std::count(long_text.begin(), long_text.end(), "char 1 97 0.5"), 10000);
  EXPECT_TRUE(problems().empty());
}

TEST_F(TypesetterTest, HfillFillsTheLastLineOfATextWithAWidth) {
  struct Case {
    const char* text;
    double width;
    const char* pcode;
  };
  const Case cases[] = {
      // Before a newline: "name" and "value" 2 wide each, the hfill takes the other 1.
      {"aaaa\\hfill bbbb\\newline c", 5,
       "height 1\nchar 1 97 0.5\nchar 1 97 0.5\nchar 1 97 0.5\nchar 1 97 0.5\nsetglue 1 10 10\n"
       "char 1 98 0.5\nchar 1 98 0.5\nchar 1 98 0.5\nchar 1 98 0.5\nmove -5 -1\nchar 1 99 0.5\n"},
      // The last line: flush right; its blanks keep their width.
      {"a b\\hfill c", 5,
       "height 1\nchar 1 97 0.5\nsetglue 0.3 1 0.5\nchar 1 98 0.5\nsetglue 3.2 10 10\n"
       "char 1 99 0.5\n"},
      // Without a width an hfill takes no room, as before.
      {"a\\hfill b", 0, "height 1\nchar 1 97 0.5\nsetglue 0 10 10\nchar 1 98 0.5\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.text, c.width), c.pcode) << c.text;
}

TEST_F(TypesetterTest, AMacroArgumentMarkerPastEightIsReported) {
  ts.compile_textdef("\\def\\nine#1#2#3#4#5#6#7#8#9{#1}");
  EXPECT_TRUE(said("Macro arguments are #1 to #8, not #9 {nine}"));
  EXPECT_EQ(ts.definitions().find_macro("nine"), nullptr);
  ts.compile_textdef("\\def\\eight#1#2#3#4#5#6#7#8{#8}");
  ASSERT_NE(ts.definitions().find_macro("eight"), nullptr);
  EXPECT_EQ(ts.definitions().find_macro("eight")->arguments, 8);
}

TEST_F(TypesetterTest, Utf8TextsAreReadAsCharacters) {
  ts.compile_textdef("\\tfont{1}{mi}{1}\\tfont{2}{mi}{1}");
  struct Case {
    const char* text;
    const char* same_as;
  };
  const Case cases[] = {
      {"Temp\u00e9rature (\u00b0C)", "Temp\\char{233}rature (\\char{176}C)"},
      {"\u00b5m \u00b1 \u00d7 \u00c5 \u212b", "\\char{181}m \\char{177} \\char{215} \\char{197} \\char{197}"},
      // Byte 255 is the paragraph break: the letter y with dieresis is its character.
      {"\u00ff", "\\char{255}"},
      {"\u2013\u201c\u20ac", "\\char{150}\\char{147}\\char{128}"},
      {"\u0393\u03a9", "\\char{129}\\char{10}"},
      {"\u03b1\u2264\u221e\u2212", "\\mathchar{$010B}\\mathchar{$3214}\\mathchar{$0231}\\mathchar{$2280}"},
      // Not UTF-8 (a Latin-1 byte alone): byte for byte, as before.
      {"\xe9t\xc3", "\\char{233}t\\char{195}"},
      // A character no font has is drawn as nothing.
      {"\U0001F600x\U0001F600", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.text), joined(c.same_as)) << c.text;
  int reported = 0;
  for (const std::string& m : sys.messages())
    reported += m.find("Character U+1F600 not in any font") != std::string::npos;
  EXPECT_EQ(reported, 1);
  // A definition's text is read as characters too.
  ts.compile_textdef("\\def\\deg{\u00b0}");
  EXPECT_EQ(joined("\\deg C"), joined("\\char{176}C"));
}

TEST_F(TypesetterTest, CharacterDefinitionsLastUntilTheNextDrawing) {
  ts.compile_textdef("\\chardef{~}{\\hfill}");
  EXPECT_EQ(joined("~"), "height 1\nsetglue 0 10 10\n");
  g.reset_graphics_state();  // a new drawing starts
  EXPECT_EQ(joined("~"), "height 1\nchar 1 126 0.5\n");
  EXPECT_EQ(joined("x^2"), joined("x\\sup{2}"));  // ^ keeps its definition
}

std::string repeated(std::string_view piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

TEST_F(TypesetterTest, LimitsAreReportedAndStopTheText) {
  struct Case {
    std::string defs;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"\\def\\a{\\a}", "\\a", "Loop in text macros"},
      {"\\def\\a{\\b}\\def\\b{\\a}", "x\\a", "Loop in text macros"},
      // A loop that moves on through its own text is caught by the count of the whole text.
      {"\\def\\a{xy\\a}", "\\a", "Loop in text macros"},
      {"\\def\\d{\\d\\d" + std::string(80, 'a') + "}", "\\d", "Loop in text macros"},
      {"\\def\\e{" + std::string(90, 'a') + "}", repeated("\\e", 11200),
       "Text too long after macro expansion"},
      {"", std::string(10, '{') + "a", "Too many begin group brackets"},
      {"", "\\" + std::string(21, 'q'), "Control sequence name too long"},
      {"", "\\sup{" + std::string(100, 'a') + "}", "Text argument too long"},
      {"", std::string(Typesetter::kPcodeWords / 3 + 1, 'a'), "words of text p-code"},
      {"", std::string(Typesetter::kExpansionBytes, 'a'), "Text too long after macro expansion"},
      {"", "\\def\\p#1{" + std::string(120, 'a') + "}", "Text argument too long"},
  };
  for (const Case& c : cases) {
    sys.context.messages.clear_for_compile();
    ts.compile_textdef(c.defs);
    ts.measure_text(c.text);
    EXPECT_TRUE(said(c.message)) << c.text.substr(0, 40);
    EXPECT_LE(ts.pcode().count(), Typesetter::kPcodeWords);
  }
  // The program goes on: the next text is set as usual.
  EXPECT_EQ(joined("b"), "height 1\nchar 1 98 0.5\n");
}

TEST_F(TypesetterTest, LinesBreakAtTheWidthWithTheirGlueSet) {
  // "aa aa aa": the first two words and their blank are 2.3 wide; at 2.4 the third word goes
  // to the next line and the first line's glue stretches by 0.1.
  EXPECT_EQ(joined("aa aa aa", 2.4),
            "height 1\nchar 1 97 0.5\nchar 1 97 0.5\nsetglue 0.4 1 0.5\nchar 1 97 0.5\n"
            "char 1 97 0.5\nmove -2.4 -1\nnop\nchar 1 97 0.5\nchar 1 97 0.5\n");
  // The second line starts at the left edge, one line below.
  g.move_to(1, 5);
  rec.clear();
  ts.draw_text("aa aa aa", 2.4, justify_bits::kKeepBaseline, g.get_text_height());
  EXPECT_NE(log().find("move 1 4\nchar 1 97"), std::string::npos) << log();
  // A word wider than the width stays on its line.
  std::string six = "height 1\n";
  for (int i = 0; i < 6; ++i) six += "char 1 97 0.5\n";
  EXPECT_EQ(joined("aaaaaa", 1), six);
}

TEST_F(TypesetterTest, ForcedBreaksAndLineSpacing) {
  struct Case {
    const char* text;
    double width;
    const char* pcode;
  };
  const Case cases[] = {
      // Width 0: a newline is a line break one text height down.
      {"a\nb", 0, "height 1\nchar 1 97 0.5\nmove -0.5 -1\nchar 1 98 0.5\n"},
      // With a width, one newline is a blank and two start a paragraph 2.5 heights down.
      {"a\nb", 5, "height 1\nchar 1 97 0.5\nsetglue 0.3 1 0.5\nchar 1 98 0.5\n"},
      // (the blank the first newline gave is removed with the break)
      {"a\n\nb", 5, "height 1\nchar 1 97 0.5\nnop\nnop\nnop\nnop\nmove -0.5 -2.5\nchar 1 98 0.5\n"},
      // A tall second line is pushed down so that its top keeps 0.1 skip from the line above.
      {"a\nT", 0, "height 1\nchar 1 97 0.5\nmove -0.5 -2.1\nchar 1 84 0.5\n"},
      // A descender above it counts as well.
      {"g\nT", 0, "height 1\nchar 1 103 0.5\nmove -0.5 -2.3\nchar 1 84 0.5\n"},
      {"a\\newline b", 0, "height 1\nchar 1 97 0.5\nmove -0.5 -1\nchar 1 98 0.5\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.text, c.width), c.pcode) << c.text;
}

TEST_F(TypesetterTest, MeasuringAndDrawing) {
  g.move_to(3, 3);
  g.extend_bounds(1, 1);
  const Box before = g.get_bounds();
  Box empty = ts.measure_text("");
  EXPECT_EQ(empty.xmin, 0);
  EXPECT_EQ(empty.xmax, 0);
  EXPECT_EQ(empty.ymin, 0);
  EXPECT_EQ(empty.ymax, 0);
  expect_bounds(g.get_bounds(), before.xmin, before.ymin, before.xmax, before.ymax);

  Box box = ts.measure_text("ag");
  EXPECT_NEAR(box.xmax, 1.0, 1e-6);
  EXPECT_NEAR(box.ymin, -0.2, 1e-6);
  EXPECT_NEAR(box.ymax, 0.7, 1e-6);
  EXPECT_NEAR(ts.last_end().x, 1.0, 1e-6);
  expect_bounds(g.get_bounds(), before.xmin, before.ymin, before.xmax, before.ymax);

  // A rule of width 0 counts in the box but draws nothing; a drawn text grows the box.
  rec.clear();
  ts.draw_text("\\rule{0}{2}a", 0, justify_bits::kKeepBaseline, g.get_text_height());
  EXPECT_EQ(log().find("fill_box"), std::string::npos);
  EXPECT_NEAR(g.get_bounds().ymax, 5, 1e-6);
  ts.draw_text("\\rule{1}{2}", 0, justify_bits::kKeepBaseline, g.get_text_height());
  EXPECT_NE(log().find("fill_box 3 3 4 5"), std::string::npos) << log();
  // The current point stays; centring moves the text half its width left.
  expect_point(g.get_current_point(), 3, 3);
  rec.clear();
  ts.draw_text("aa", 0, 0x10 | justify_bits::kKeepBaseline, g.get_text_height());
  EXPECT_NE(log().find("move 2.5 3\nchar 1 97"), std::string::npos) << log();
}

TEST_F(TypesetterTest, TheMeasuringBuiltInsGiveRealExtents) {
  struct Case {
    const char* expression;
    double value;
  };
  const Case cases[] = {
      {"twidth(\"ab\")", 1.0},
      {"theight(\"ab\")", 0.7},
      {"tdepth(\"g\")", -0.2},
      {"xend()", 0.5},  // after measuring "g"
  };
  for (const Case& c : cases) {
    EvalResult r = ctx.expressions.evaluate_text(c.expression);
    ASSERT_TRUE(r.ok) << c.expression;
    EXPECT_NEAR(r.number, c.value, 1e-6) << c.expression;
  }
}

// --- Text and table blocks ---

TEST_F(TypesetterTest, TableLinesBecomeCellsAtTheirColumns) {
  struct Case {
    const char* line;
    const char* table;
  };
  // With a column unit of 1 and cells of letters 0.5 wide.
  const Case cases[] = {
      {"\tx\ty", "\\movexy{8}{0}x\\movexy{-8.5}{0}\\movexy{16}{0}y\\movexy{-16.5}{0}\n"},
      {"a  b", "\\movexy{0}{0}a\\movexy{-0.5}{0}\\movexy{3}{0}b\\movexy{-3.5}{0}\n"},
      {"a b", "\\movexy{0}{0}a b\\movexy{-1.3}{0}\n"},
      {"", "\\movexy{0}{0}\n"},
      {"x_1", "\\movexy{0}{0}x\\_1\\movexy{-1.5}{0}\n"},
      // A UTF-8 character takes one column: y is at column 5 after "\u00e9t\u00e9" and two blanks.
      {"\u00e9t\u00e9  y", "\\movexy{0}{0}\u00e9t\u00e9\\movexy{-1.5}{0}\\movexy{5}{0}y\\movexy{-5.5}{0}\n"},
  };
  for (const Case& c : cases) {
    std::string table;
    ctx.text_blocks.convert_table_line(c.line, 1.0, table);
    EXPECT_EQ(table, c.table) << c.line;
  }
  // The table text grows with the table; only near the typesetter's limit of a text are no
  // more cells added, and that is reported.
  std::string table(TextBlocks::kTableLimit + 1, 'a');
  ctx.text_blocks.convert_table_line("x", 1.0, table);
  EXPECT_EQ(table.size(), TextBlocks::kTableLimit + 1);
  EXPECT_TRUE(said("Too much tabbing text in one go"));
}

struct BlockScriptTest : TypesetterTest {
  // Runs `lines` and gives each character drawn (font, code, height and origin), in order.
  std::vector<std::string> run(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) ctx.buffer.append_line(l);
    sys.keyboard.set_when_empty(platform::ScriptedKeyboard::WhenEmpty::Enter);
    rec.clear();
    ctx.driver.compile_and_run();
    std::vector<std::string> chars;
    for (const std::string& line : rec.lines())
      if (line.starts_with("char ")) chars.push_back(line);
    return chars;
  }
};

// Each character is drawn at the height of the height entry before it: the script's, a
// group's own, a script's 0.7 of it, and the script's again after the group.
TEST_F(BlockScriptTest, CharactersTakeTheHeightOfTheirText) {
  const std::vector<std::string> chars =
      run({"size 10 10", "set hei 0.4", "amove 1 5", "text a{\\sethei{0.8}b}c^d"});
  ASSERT_EQ(chars.size(), 4u);
  const double heights[] = {0.4, 0.8, 0.4, 0.4 * 0.7};
  for (std::size_t i = 0; i < chars.size(); ++i)
    EXPECT_NEAR(char_height(chars[i]), heights[i], 1e-6) << chars[i];
}

// A height a text sets for itself at its top level (a text line or a text block) stays for the
// texts after it; one set inside a group ends with the group; a text that sets none leaves the
// height exactly as it was (no float rounding creeps in).
TEST_F(BlockScriptTest, ATopLevelHeightOfATextStaysAndAGroupsEnds) {
  const std::vector<std::string> chars =
      run({"size 10 10", "set hei 0.3", "amove 1 5", "text {\\sethei{0.8}a}b", "text c",
           "text \\sethei{0.8}d", "text e", "begin text", "\\sethei{0.6}f", "end text",
           "text g"});
  ASSERT_EQ(chars.size(), 7u);
  const double heights[] = {0.8, 0.3, 0.3, 0.8, 0.8, 0.6, 0.6};
  for (std::size_t i = 0; i < chars.size(); ++i)
    EXPECT_NEAR(char_height(chars[i]), heights[i], 1e-6) << chars[i];
  EXPECT_NEAR(ctx.graphics.get_text_height(), 0.6, 1e-6);
  run({"size 10 10", "set hei 0.3", "text abc"});
  EXPECT_EQ(ctx.graphics.get_text_height(), 0.3);
}

TEST_F(BlockScriptTest, TextBlocksSetTheirLinesAsOneText) {
  EXPECT_EQ(run({"size 10 10", "amove 1 5", "begin text", "a b", "c", "end text"}),
            (std::vector<std::string>{"char 1 97 1 1 5", "char 1 98 1 1.8 5", "char 1 99 1 1 4"}));
}

TEST_F(BlockScriptTest, LongTextAndTableBlocksAreDrawnWhole) {
  // A text block of 40 lines of 60 letters, and a table of 40 rows of 3 cells.
  std::vector<std::string> text = {"size 10 10", "amove 1 5", "begin text"};
  for (int i = 0; i < 40; ++i) text.push_back(std::string(60, 'a'));
  text.push_back("end text");
  EXPECT_EQ(run(text).size(), 2400u);
  std::vector<std::string> table = {"size 10 10", "amove 1 5", "begin table"};
  for (int i = 0; i < 40; ++i) table.push_back("abc\tdef\tghi");
  table.push_back("end table");
  EXPECT_EQ(run(table).size(), 2400u + 360u);  // the script now holds both blocks
  EXPECT_TRUE(problems().empty());
}

TEST_F(BlockScriptTest, TextBlocksWithAWidthRunTheirLinesTogether) {
  EXPECT_EQ(run({"size 10 10", "amove 1 5", "begin text width 8", "a b", "c", "end text"}),
            (std::vector<std::string>{"char 1 97 1 1 5", "char 1 98 1 1.8 5",
                                      "char 1 99 1 2.6 5"}));
}

TEST_F(BlockScriptTest, EmptyTextBlockAndTableBlock) {
  // The table: column unit = width of o = 0.5; b at column 3.
  EXPECT_EQ(run({"size 10 10", "amove 1 5", "begin text", "end text", "begin table", "a  b",
                 "\tc", "end table", "amove 2 2", "text z"}),
            (std::vector<std::string>{"char 1 97 1 1 5", "char 1 98 1 2.5 5", "char 1 99 1 5 4",
                                      "char 1 122 1 2 2"}));
  EXPECT_TRUE(problems().empty());
}

TEST_F(BlockScriptTest, TextCountsInBoxBlocksAndNames) {
  run({"size 10 10", "amove 1 5", "begin box add 0 name lab", "text ab", "end box"});
  std::string drawn = log();
  // The box around the text: from its left to its right edge, its baseline to its top.
  EXPECT_NE(drawn.find("box 1 5 2 5.7"), std::string::npos) << drawn;
}

TEST_F(BlockScriptTest, JoinsRunBetweenNamedTexts) {
  run({"size 10 10", "amove 1 5", "begin name lab1", "text ab", "end name", "amove 6 7",
       "begin name lab2", "text ab", "end name", "join lab1.tr - lab2.bl"});
  std::string drawn = log();
  EXPECT_NE(drawn.find("move 2 5.7\nline_to 6 7"), std::string::npos) << drawn;
}

// --- inittex.ini ---

TEST_F(TypesetterTest, InittexIsWrittenAndReadBackFieldByField) {
  ts.compile_textdef(
      "\\tfont{2}{mi}{1}\\sfont{2}{mi}{0.7}\\ssfont{2}{rm}{0.5}\\mathcode{x}{$7178}"
      "\\def\\p#1#2{(#2,#1)}\\def\\q{Q}\\mathchardef{alpha}{$010B}\\mathchardef{beta}{$010C}"
      "\\chardef{~}{\\hfill}");
  ASSERT_TRUE(ts.save_inittex());
  EXPECT_FALSE(sys.scratch.exists("exe/inittex.tmp"));
  const std::string image = sys.scratch.read("exe/inittex.ini");

  // A later run of the program reads the same definitions.
  TestSystem later;
  std::filesystem::create_directories(later.scratch.file("exe"));
  later.scratch.write("exe/inittex.ini", image);
  Typesetter& t2 = later.context.typesetter;
  t2.init_typesetter();
  const TexDefinitions& a = ts.definitions();
  const TexDefinitions& b = t2.definitions();
  for (int f = 0; f < TexDefinitions::kFamilies; ++f)
    for (int s = 0; s < TexDefinitions::kSizes; ++s) {
      EXPECT_EQ(a.family(f, s).font, b.family(f, s).font);
      EXPECT_EQ(a.family(f, s).scale, b.family(f, s).scale);
    }
  for (int c = 0; c < TexDefinitions::kMathCodes; ++c) EXPECT_EQ(a.mathcode(c), b.mathcode(c));
  for (int k = 0; k < TexDefinitions::kBuckets; ++k) {
    const auto& ma = a.macro_buckets()[static_cast<std::size_t>(k)];
    const auto& mb = b.macro_buckets()[static_cast<std::size_t>(k)];
    ASSERT_EQ(ma.size(), mb.size()) << "bucket " << k;
    for (std::size_t i = 0; i < ma.size(); ++i) {
      EXPECT_EQ(ma[i].name, mb[i].name);
      EXPECT_EQ(ma[i].text, mb[i].text);
      EXPECT_EQ(ma[i].arguments, mb[i].arguments);
    }
    const auto& ca = a.mathchar_buckets()[static_cast<std::size_t>(k)];
    const auto& cb = b.mathchar_buckets()[static_cast<std::size_t>(k)];
    ASSERT_EQ(ca.size(), cb.size());
    for (std::size_t i = 0; i < ca.size(); ++i) {
      EXPECT_EQ(ca[i].name, cb[i].name);
      EXPECT_EQ(ca[i].code, cb[i].code);
    }
  }
  ASSERT_NE(b.chardef('~'), nullptr);
  EXPECT_EQ(*b.chardef('~'), "\\hfill");
  EXPECT_EQ(b.find_macro("p")->arguments, 2);
}

// The file format, built here byte by byte: one macro "ab" -> "x" (bucket 75) and one math
// character "pi" with code 0x0119 (bucket 42).
std::string hand_made_inittex() {
  std::string f;
  auto i16 = [&](int v) {
    f += static_cast<char>(v & 0xFF);
    f += static_cast<char>((v >> 8) & 0xFF);
  };
  for (int k = 0; k < 64; ++k) i16(k == 4 ? 9 : 0);  // family 1, size 0: font 9
  for (int k = 0; k < 64; ++k) {
    const double v = k == 4 ? 0.5 : 0.0;
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    for (int b = 0; b < 8; ++b) f += static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
  for (int k = 0; k < 128; ++k) i16(k == 'x' ? 0x7178 : 0);
  i16(75), i16(0), f += '\2', f += "ab", f += '\1', f += "x", i16(4095);
  i16(42), i16(0x0119), f += '\2', f += "pi", i16(4095);
  for (int c = 0; c < 256; ++c) {
    if (c == '~') {
      f += '\6';
      f += "\\hfill";
    } else {
      f += '\0';
    }
  }
  return f;
}

TEST_F(TypesetterTest, InittexFollowsTheFileFormat) {
  sys.scratch.write("exe/inittex.ini", hand_made_inittex());
  ts.init_typesetter();
  EXPECT_TRUE(sys.messages().empty());
  EXPECT_EQ(ts.definitions().family(1, 0).font, 9);
  EXPECT_EQ(ts.definitions().family(1, 0).scale, 0.5);
  EXPECT_EQ(ts.definitions().mathcode('x'), 0x7178);
  ASSERT_NE(ts.definitions().find_macro("ab"), nullptr);
  EXPECT_EQ(ts.definitions().find_macro("ab")->text, "x");
  EXPECT_EQ(ts.definitions().find_mathchar("pi"), 0x0119);
  EXPECT_EQ(*ts.definitions().chardef('~'), "\\hfill");
  // Written back, the same definitions give the same bytes.
  std::vector<std::string> skipped;
  TexDefinitions fresh;
  ASSERT_TRUE(decode_inittex(std::span(reinterpret_cast<const std::uint8_t*>(hand_made_inittex().data()),
                                       hand_made_inittex().size()),
                             fresh));
  std::vector<std::uint8_t> again = encode_inittex(fresh, skipped);
  EXPECT_EQ(std::string(again.begin(), again.end()), hand_made_inittex());
}

TEST_F(TypesetterTest, DamagedInittexGivesTheBuiltInDefinitions) {
  const std::string good = hand_made_inittex();
  std::string bad_bucket = good;
  bad_bucket[896] = 101;  // the first macro's bucket word
  std::string no_end = good.substr(0, 896 + 10);  // the macro, then the file ends
  std::string long_string = good.substr(0, 896 + 4) + "\xff" + "ab";
  const std::string cases[] = {good.substr(0, 100), good.substr(0, 895), no_end, bad_bucket,
                               long_string, good + "junk", ""};
  for (const std::string& image : cases) {
    TestSystem one;
    std::filesystem::create_directories(one.scratch.file("exe"));
    one.scratch.write("exe/inittex.ini", image);
    Typesetter& t = one.context.typesetter;
    t.init_typesetter();
    std::vector<std::string> m = one.messages();
    ASSERT_FALSE(m.empty()) << image.size();
    EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const std::string& line) {
      return line.find("Damaged INITTEX file") != std::string::npos;
    }));
    EXPECT_EQ(t.definitions().find_macro("ab"), nullptr);
    EXPECT_EQ(t.definitions().family(1, 0).font, 0);
    EXPECT_NE(t.definitions().find_macro("\\"), nullptr);  // the built-in macros are there
  }
}

TEST(TypesetterFiles, ADamagedInittexNamesItsLongPathWhole) {
  TestSystem one;
  const std::string deep = std::string(120, 'd');
  std::filesystem::create_directories(one.scratch.file(deep + "/exe"));
  one.scratch.write(deep + "/exe/inittex.ini", "junk");
  const std::string program_dir = one.scratch.file(deep) + "/";
  const InstallPaths paths(program_dir, one.system);
  Typesetter t(one.context.fonts, one.context.graphics, one.context.messages,
               TypesetterFiles{one.context.files, paths, one.context.console});
  t.init_typesetter();
  std::string shown;
  for (const std::string& line : one.messages()) shown += line.substr(line.find(':') + 2);
  EXPECT_NE(shown.find("{" + paths.exe_path("inittex.ini") + "}"), std::string::npos) << shown;
}

TEST_F(TypesetterTest, MissingInittexIsReportedOnce) {
  ts.measure_text("a");
  ts.measure_text("b");
  int count = 0;
  for (const std::string& m : sys.messages()) count += m.find("Could not open INITTEX file") != std::string::npos;
  EXPECT_EQ(count, 1);
}

TEST_F(TypesetterTest, AFailedSaveKeepsTheOldFile) {
  sys.scratch.write("exe/inittex.ini", hand_made_inittex());
  struct Fault {
    int FaultyFileSystem::*counter;
  };
  const Fault faults[] = {{&FaultyFileSystem::fail_creates}, {&FaultyFileSystem::fail_writes},
                          {&FaultyFileSystem::fail_flushes}, {&FaultyFileSystem::fail_closes},
                          {&FaultyFileSystem::fail_renames}};
  for (const Fault& f : faults) {
    sys.files.*(f.counter) = 1;
    ts.compile_textdef("\\def\\new{n}\\presave");
    sys.files.*(f.counter) = 0;
    EXPECT_EQ(sys.scratch.read("exe/inittex.ini"), hand_made_inittex());
    EXPECT_FALSE(sys.scratch.exists("exe/inittex.tmp"));
  }
  EXPECT_TRUE(said("Saving definitions"));
}

}  // namespace
}  // namespace kvel::testing

namespace kvel::testing {
namespace {

// Math mode with the test fonts: every family in a font whose characters are 0.5 wide and
// 0.7 high; quad 1, so thin, medium and thick spaces are 3, 4 and 5 eighteenths.
struct MathModeTest : TypesetterTest {
  void SetUp() override {
    TypesetterTest::SetUp();
    ts.compile_textdef("\\tfont{0}{rm}{1}\\tfont{1}{mi}{1}\\tfont{2}{mi}{1}\\tfont{3}{mi}{1}");
  }
};

TEST_F(MathModeTest, AtomsAreSpacedByTheirKinds) {
  struct Case {
    const char* text;
    const char* pcode;
  };
  const Case cases[] = {
      // Letters from the math italic, the plus from roman; medium space around a binary
      // operator, thick around a relation.
      {"\\(x+y\\)", "height 1\nchar 9 120 0.5\nmove 0.222223 0\nchar 1 43 0.5\nmove 0.222223 0\n"
                     "char 9 121 0.5\n"},
      {"\\(a=b\\)", "height 1\nchar 9 97 0.5\nmove 0.277779 0\nchar 1 61 0.5\nmove 0.277779 0\n"
                     "char 9 98 0.5\n"},
      // A minus (the symbols' 128) at the start is ordinary: no space; digits are roman.
      {"\\(-1\\)", "height 1\nchar 9 128 0.5\nchar 1 49 0.5\n"},
      // A binary operator before a relation is ordinary too.
      {"\\(a+=b\\)", "height 1\nchar 9 97 0.5\nchar 1 43 0.5\nmove 0.277779 0\nchar 1 61 0.5\n"
                      "move 0.277779 0\nchar 9 98 0.5\n"},
      // Punctuation: a thin space after the comma.
      {"\\(a,b\\)", "height 1\nchar 9 97 0.5\nchar 9 59 0.5\nmove 0.166667 0\nchar 9 98 0.5\n"},
      // A named function is an operator in roman: thin space before an ordinary atom.
      {"\\(\\sin x\\)", "height 1\nchar 1 115 0.5\nchar 1 105 0.25\nchar 1 110 0.5\n"
                        "move 0.166667 0\nchar 9 120 0.5\n"},
      // Spaces: \, thin, \; thick, \! negative thin, \quad one em.
      {"\\(a\\,b\\;c\\!d\\quad e\\)",
       "height 1\nchar 9 97 0.5\nmove 0.166667 0\nchar 9 98 0.5\nmove 0.277779 0\nchar 9 99 0.5\n"
       "move -0.166667 0\nchar 9 100 0.5\nmove 1 0\nchar 9 101 0.5\n"},
      // \mathrm and \text: roman letters; the text's blank is the font's space.
      {"\\(\\mathrm{d}x\\)", "height 1\nchar 1 100 0.5\nchar 9 120 0.5\n"},
      {"\\(\\text{a b}\\)", "height 1\nchar 1 97 0.5\nmove 0.3 0\nchar 1 98 0.5\n"},
      // (a character given by its code in it is the roman's too)
      {"\\(\\text{\\char{129}\u00ff}\\)", "height 1\nchar 1 129 0.5\nchar 1 255 0.5\n"},
      // The text around a formula is set as before; the formula follows the text height.
      {"a \\(x\\) b", "height 1\nchar 1 97 0.5\nsetglue 0.3 1 0.5\nchar 9 120 0.5\n"
                      "setglue 0.3 1 0.5\nchar 1 98 0.5\n"},
      {"{\\sethei{2}\\(x^2\\)}", "height 1\nheight 2\nchar 9 120 1\nmove 0 0.725784\n"
                                 "height 1.4\nchar 15 50 0.84\nmove 0.1 -0.725784\nheight 2\n"
                                 "height 1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.text), c.pcode) << c.text;
  EXPECT_TRUE(problems().empty()) << problems()[0];
}

TEST_F(MathModeTest, ScriptsFractionsAndRadicalsByTheFontParameters) {
  struct Case {
    const char* text;
    const char* pcode;
  };
  const Case cases[] = {
      // x_i^2 stacked at the letter's width: the superscript 0.363 (sup2) up, the subscript
      // 0.247 (sub2) down and then further, to keep four rule thicknesses (0.16) between the
      // two (the test fonts' 2 and i are 0.49 high); then the script space of 0.05.
      {"\\(x_i^2\\)", "height 1\nchar 9 120 0.5\nmove 0 -0.287108\nheight 0.7\nchar 9 105 0.175\n"
                      "move -0.175 0.65\nchar 15 50 0.42\nmove 0.05 -0.362892\nheight 1\n"},
      // A fraction: numerator 0.394 (num2) up and denominator 0.345 (denom2) down in script
      // size, centred over a bar of 0.04 on the axis (0.25), null delimiters of 0.12 beside.
      {"\\(\\frac{a}{b}\\)", "height 1\nmove 0.12 0.393732\nheight 0.7\nchar 9 97 0.35\n"
                             "move -0.35 -0.738573\nchar 9 98 0.35\nmove -0.35 0.574841\n"
                             "rule 0.35 0.04\nmove 0.47 -0.23\nheight 1\n"},
      // A radical: the sign's baseline (and the rule's bottom) above the body by the gap, which
      // takes half of what the sign's depth has to spare.
      {"\\(\\sqrt{x}\\)", "height 1\nmove 0 0.855\nchar 9 112 0.5\nrule 0.5 0.04\nmove 0 -0.855\n"
                          "char 9 120 0.5\n"},
      // A large operator is centred on the axis; in text its limits are scripts beside it,
      // with \limits above and below.
      {"\\(\\sum_i\\)", "height 1\nmove 0 -0.1\nchar 9 80 0.5\nmove 0 -0.05\nheight 0.7\n"
                        "char 9 105 0.175\nmove 0.05 0.15\nheight 1\n"},
      {"\\(\\sum\\limits_i^n\\)", "height 1\nmove 0 -0.1\nchar 9 80 0.5\nmove -0.425 0.9\n"
                                  "height 0.7\nchar 9 110 0.35\nmove -0.2625 -1.55667\n"
                                  "char 9 105 0.175\nmove 0.1625 0.756667\nheight 1\n"},
      // Over- and underline: a rule 3 thicknesses above or below.
      {"\\(\\overline{x}\\)", "height 1\nchar 9 120 0.5\nmove -0.5 0.82\nrule 0.5 0.04\n"
                              "move 0.5 -0.82\n"},
      {"\\(\\underline{x}\\)", "height 1\nchar 9 120 0.5\nmove -0.5 -0.16\nrule 0.5 0.04\n"
                               "move 0.5 0.16\n"},
      // An accent over a letter taller than the x-height is lifted by the difference.
      {"\\(\\hat{x}\\)", "height 1\nchar 9 120 0.5\nmove -0.5 0.269445\nchar 1 136 0.5\n"
                         "move 0 -0.269445\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.text), c.pcode) << c.text;
  EXPECT_TRUE(problems().empty()) << problems()[0];
}

TEST_F(MathModeTest, ScriptsTakeTheFaceOfTheirSizeAndItalicCorrections) {
  struct Case {
    const char* text;
    const char* pcode;
  };
  const Case cases[] = {
      // The 2 of a script comes from RM7 (font 15, 0.6 wide at 0.7); f's superscript stands
      // its italic correction (0.1) further right.
      {"\\(f^2\\)", "height 1\nchar 9 102 0.3\nmove 0.1 0.362892\nheight 0.7\nchar 15 50 0.42\n"
                    "move 0.05 -0.362892\nheight 1\n"},
      // With a subscript only, the subscript sits at the letter's width.
      {"\\(f_2\\)", "height 1\nchar 9 102 0.3\nmove 0 -0.15\nheight 0.7\nchar 15 50 0.42\n"
                    "move 0.05 0.15\nheight 1\n"},
      // A character the script face lacks comes from the text face, scaled.
      {"\\(x_a\\)", "height 1\nchar 9 120 0.5\nmove 0 -0.15\nheight 0.7\nchar 9 97 0.35\n"
                    "move 0.05 0.15\nheight 1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.text), c.pcode) << c.text;
  // Before a following letter the correction is added to the width.
  ts.measure_text("\\(fx\\)");
  EXPECT_NEAR(ts.last_end().x, 0.3 + 0.1 + 0.5, 1e-6);
}

TEST_F(MathModeTest, CompoundSymbols) {
  struct Case {
    const char* text;
    const char* pcode;
  };
  const Case cases[] = {
      // \ne: the symbols' slash (0x36) over the equals sign, one relation with thick spaces.
      {"\\(a\\ne b\\)",
       "height 1\nchar 9 97 0.5\nmove 0.277779 0\nchar 9 54 0.5\nchar 1 61 0.5\nmove 0.277779 0\nchar 9 98 0.5\n"},
      // \ldots: three periods, an inner atom: thin spaces inside after each period (punctuation)
      // and beside it.
      {"\\(a\\ldots b\\)",
       "height 1\nchar 9 97 0.5\nmove 0.166667 0\nchar 9 58 0.5\nmove 0.166667 0\nchar 9 58 0.5\n"
       "move 0.166667 0\nchar 9 58 0.5\nmove 0.166667 0\nchar 9 98 0.5\n"},
      // \hbar: the roman macron 9 mu back over the italic h.
      {"\\(\\hbar\\)",
       "height 1\nchar 1 22 0.5\nmove -0.500001 0\nchar 9 104 0.5\n"},
      // \sqrt[3]{x}: the index in script-script size 5 mu in, raised by 0.6 of the sign's
      // height less its depth; the sign kerned 10 mu back (here to the formula's start).
      {"\\(\\sqrt[3]{x}\\)",
       "height 1\nmove 0.277779 0.474\nheight 0.5\nchar 1 51 0.25\nmove -0.527779 0.381\n"
       "height 1\nchar 9 112 0.5\nrule 0.5 0.04\nmove 0 -0.855\nchar 9 120 0.5\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.text), c.pcode) << c.text;
}

TEST_F(MathModeTest, AFormulaInATextWithAWidthBreaksAfterRelationsAndOperators) {
  // a+b=c with the test fonts is 3.0 wide: at a width of 2.2 the line ends after the plus,
  // whose space goes with the break; at 5 the spaces after + and = are glue that keeps its
  // width.
  EXPECT_EQ(joined("\\(a+b=c\\)", 2.2),
            "height 1\nchar 9 97 0.5\nmove 0.222223 0\nchar 1 43 0.5\nmove -1.22222 -1\nnop\n"
            "char 9 98 0.5\nmove 0.277779 0\nchar 1 61 0.5\nsetglue 0.277779 0 0\nchar 9 99 0.5\n");
  EXPECT_EQ(joined("\\(a+b=c\\)", 5),
            "height 1\nchar 9 97 0.5\nmove 0.222223 0\nchar 1 43 0.5\nsetglue 0.222223 0 0\n"
            "char 9 98 0.5\nmove 0.277779 0\nchar 1 61 0.5\nsetglue 0.277779 0 0\nchar 9 99 0.5\n");
  // Without a width, and inside scripts and groups, a formula is one piece.
  EXPECT_EQ(joined("\\(a+b=c\\)"), "height 1\nchar 9 97 0.5\nmove 0.222223 0\nchar 1 43 0.5\n"
                                     "move 0.222223 0\nchar 9 98 0.5\nmove 0.277779 0\n"
                                     "char 1 61 0.5\nmove 0.277779 0\nchar 9 99 0.5\n");
  EXPECT_EQ(joined("\\({a+b}\\)", 5), joined("\\({a+b}\\)"));
}

TEST_F(MathModeTest, DelimitersGrowOverWhatTheyHold) {
  // \left( x \right): the test fonts' delimiters are all 0.7 tall, less than the 0.81 the
  // body asks for, so they are built from the extension font's pieces, centred on the axis.
  const Box box = ts.measure_text("\\(\\left(x\\right)\\)");
  EXPECT_NEAR(box.ymax, 0.95, 1e-6);
  EXPECT_NEAR(box.ymin, -0.45, 1e-6);
  EXPECT_NEAR(ts.last_end().x, 1.7, 1e-6);  // the right one's bottom piece, A, is 0.7 wide
  // A null delimiter takes 0.12.
  ts.measure_text("\\(\\left.x\\right.\\)");
  EXPECT_NEAR(ts.last_end().x, 0.74, 1e-6);
  EXPECT_TRUE(problems().empty());
}

TEST_F(MathModeTest, MacrosAndTextConstructs) {
  struct Case {
    const char* defs;
    const char* text;
    const char* same_as;
  };
  const Case cases[] = {
      // A macro works inside a formula ...
      {"\\def\\v{x}", "\\(\\v^2\\)", "\\(x^2\\)"},
      // ... but math mode's own words are not taken for macros of ordinary text.
      {"\\def\\sum{S}", "\\(\\sum\\)", "\\(\\sum\\limits\\)"},
      {"\\def\\sum{S}", "\\sum", "S"},
      // A macro of the script's own with a math word's name is expanded in a formula.
      {"\\def\\deg{x}", "\\(90\\deg\\)", "\\(90x\\)"},
      // Outside a formula, \frac, \sqrt and the like are set as a formula of their own.
      {"", "\\frac{1}{2}", "\\(\\frac{1}{2}\\)"},
      {"", "a\\sqrt{x}", "a\\(\\sqrt{x}\\)"},
      {"", "\\left(x\\right)", "\\(\\left(x\\right)\\)"},
      {"", "\\overline{AB}", "\\(\\overline{AB}\\)"},
      // UTF-8 Greek inside a formula is the math italic's.
      {"\\mathchardef{alpha}{$010B}", "\\(\u03b1\\)", "\\(\\alpha\\)"},
  };
  for (const Case& c : cases) {
    ts.compile_textdef(c.defs);
    EXPECT_EQ(joined(c.text), joined(c.same_as)) << c.defs << " " << c.text;
  }
  EXPECT_TRUE(problems().empty()) << problems()[0];
}

TEST_F(MathModeTest, FaultsOfAFormulaAreReported) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"\\(x", "Formula without its closing \\)"},
      {"\\(\\left(x\\)", "\\left without its \\right"},
      {"\\(x\\right)\\)", "\\right without its \\left"},
      {"\\(\\left\\nosuch x\\right)\\)", "Not a delimiter {nosuch}"},
      {"\\(\\nosuch\\)", "Unrecognized control sequence {nosuch}"},
      {"\\(x\\sethei{2}y\\)", "Not for a formula, left out {sethei}"},
      {"\\(" + std::string(50, '{') + "\\)", "Formula nested too deeply"},
      {"\\(" + repeated("\\sqrt", 100000) + "x\\)", "Formula nested too deeply"},
      {repeated("\\frac", 100000), "Formula nested too deeply"},
  };
  for (const Case& c : cases) {
    joined(c.text);
    EXPECT_TRUE(said(c.message)) << c.text;
  }
  // Nothing stops: the next text is set; a group left open ends with the formula.
  EXPECT_EQ(joined("\\(x\\)"), "height 1\nchar 9 120 0.5\n");
  EXPECT_EQ(joined("\\({x\\)b"), "height 1\nchar 9 120 0.5\nchar 1 98 0.5\n");
  // A primitive of ordinary text is left out of a formula with its arguments.
  EXPECT_EQ(joined("\\(x\\sethei{2}y\\)"), joined("\\(xy\\)"));
}

}  // namespace
}  // namespace kvel::testing
