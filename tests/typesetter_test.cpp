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
  r['f'] = {0.3f, 0, 0, 0.3f, 0.7f};
  r['i'] = {0.25f, 0, 0, 0.25f, 0.7f};
  r[11] = {0.6f, 0, 0, 0.6f, 0.7f};  // ff
  r[14] = {0.8f, 0, 0, 0.8f, 0.7f};  // ffi
  r['A'] = {0.7f, 0, 0, 0.7f, 0.7f};
  r['V'] = {0.7f, 0, 0, 0.7f, 0.7f};
  r['T'] = {0.5f, 0, 0, 0.5f, 2.0f};
  r['g'] = {0.5f, 0, -0.2f, 0.5f, 0.5f};
  return metric_file(0.3f, 0.1f, 0.05f, r,
                     {{'f', {{'f', 11}}, {}}, {11, {{'i', 14}}, {}}, {'A', {}, {{'V', -0.1f}}}});
}

constexpr const char* kFontDat =
    "RM 1 rm.fmt rm.fve\n"
    "MI 9 mi.fmt mi.fve\n";

struct TypesetterTest : DrawingTest {
  Typesetter& ts = ctx.typesetter;

  void SetUp() override {
    write_font_file(sys, "font.dat", std::string(kFontDat));
    write_font_file(sys, "rm.fmt", test_metrics());
    write_font_file(sys, "mi.fmt", test_metrics());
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
  EXPECT_EQ(joined("\\frac{1}{2}"),
            "height 1\nchar 1 49 0.5\nheight 1\nchar 1 50 0.5\nheight 1\n");
  EXPECT_TRUE(said("A valid VEL-TEX primitive which isn't implemented yet 7"));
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

TEST_F(TypesetterTest, CharacterDefinitionsLastUntilTheNextDrawing) {
  ts.compile_textdef("\\chardef{~}{\\hfill}");
  EXPECT_EQ(joined("~"), "height 1\nsetglue 0 10 10\n");
  g.reset_graphics_state();  // a new drawing starts
  EXPECT_EQ(joined("~"), "height 1\nchar 1 126 0.5\n");
  EXPECT_EQ(joined("x^2"), joined("x\\sup{2}"));  // ^ keeps its definition
}

TEST_F(TypesetterTest, LimitsAreReportedAndStopTheText) {
  struct Case {
    std::string defs;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"\\def\\a{\\a}", "\\a", "Loop in text macros"},
      {"\\def\\d{\\d\\d" + std::string(80, 'a') + "}", "\\d", "Text too long after macro expansion"},
      {"", std::string(10, '{') + "a", "Too many begin group brackets"},
      {"", "\\" + std::string(21, 'q'), "Control sequence name too long"},
      {"", "\\sup{" + std::string(100, 'a') + "}", "Text argument too long"},
      {"", "\\sup{" + std::string(90, 'a') + "}", "words of text p-code"},
      {"", std::string(2000, 'a'), "more than 5000 words of text p-code"},
      {"", std::string(8000, 'a'), "Text too long after macro expansion"},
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
  };
  for (const Case& c : cases) {
    std::string table;
    ctx.text_blocks.convert_table_line(c.line, 1.0, table);
    EXPECT_EQ(table, c.table) << c.line;
  }
  // Past 3000 characters no more cells are added.
  std::string table(3001, 'a');
  ctx.text_blocks.convert_table_line("x", 1.0, table);
  EXPECT_EQ(table.size(), 3001u);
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
    EXPECT_NE(m.back().find("Damaged INITTEX file"), std::string::npos) << m.back();
    EXPECT_EQ(t.definitions().find_macro("ab"), nullptr);
    EXPECT_EQ(t.definitions().family(1, 0).font, 0);
    EXPECT_NE(t.definitions().find_macro("\\"), nullptr);  // the built-in macros are there
  }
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
