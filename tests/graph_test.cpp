// Graphs: graph blocks run through the driver onto a recording device. Most cases draw on a
// 10 x 10 page with FULLSIZE and both axes from 0 to 10, so that a data point (x, y) lands on
// the page at (x, y) and the lines drawn can be read back as data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/recording_device.h"
#include "drawing_fixture.h"
#include "font_fixture.h"
#include "graph/axis_labels.h"
#include "graph/data_file.h"
#include "graph/smooth.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

using Lines = std::vector<std::string>;

// A point read back from the device log, so it carries the digits the log prints and not the full
// precision of the drawing.
struct XY {
  double x, y;
};

// A test feeds lines to run or run_graph and then reads back three things: the call log in rec,
// the texts through said and times_said, and the axis geometry through window. One system serves
// the whole test, so what a run leaves in ctx is there for the next one; only rec and the program
// buffer are emptied here between runs.
struct GraphTest : ::testing::Test {
  RecordingDevice rec;  // declared first so that it outlives the system
  TestSystem sys;
  // Refers into sys, so it must stay declared after it: members are initialised in order of
  // declaration.
  Context& ctx = sys.context;

  void SetUp() override {
    ctx.device = &rec;
    // Fonts whose characters measure nothing, so that texts have no width.
    write_font_file(sys, "font.dat",
                    std::string("rm 1 texcmr.fmt texcmr.fve\ntexmi 9 texcmmi.fmt texcmmi.fve\n"
                                "texsy 10 texcmsy.fmt texcmsy.fve\n"
                                "velmark 40 velmark.fmt velmark.fve\n"));
    // These are the four metric files that font.dat above names, so a font added there needs its
    // file here as well. The empty record map is what leaves the characters without measures.
    for (const char* name : {"texcmr.fmt", "texcmmi.fmt", "texcmsy.fmt", "velmark.fmt"})
      write_font_file(sys, name, metric_file(0.3f, 0.1f, 0.1f, {}));
  }

  // Replaces the program in the buffer by the given lines, then compiles and runs it on the
  // recorder. Lines are numbered from 1 in the order given, which the tests on message texts count
  // on.
  void run(const Lines& lines) {
    while (ctx.buffer.count() > 0) ctx.buffer.delete_line(1);
    for (const std::string& line : lines) ctx.buffer.append_line(line);
    // One key waits in case the run stops to read the keyboard. If nothing reads it, the loop at
    // the end removes it, so that it cannot answer a question in the next run.
    sys.keyboard.push(platform::key_for_char('n'));
    // Cleared before the run and not after it, so that the drawing of the latest run can still be
    // read when this returns.
    rec.clear();
    ctx.driver.compile_and_run();
    while (sys.keyboard.pending() > 0) sys.keyboard.read_key();
  }
  // A graph whose data coordinates are page coordinates (0..10 on a 10 x 10 page).
  void run_graph(const Lines& body) {
    // The axis ranges come before the body, so a body can replace them with a later axis line, as
    // LetCounts does with "xaxis log min 1 max 1000".
    Lines lines = {"size 10 10", "begin graph", "fullsize", "xaxis min 0 max 10",
                   "yaxis min 0 max 10"};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("end graph");
    run(lines);
  }
  // The points of the lines drawn before the axes: each polyline starts with a move.
  std::vector<std::vector<XY>> polylines() const {
    std::vector<std::vector<XY>> out;
    for (const std::string& line : rec.lines()) {
      // Ticks and axis lines are moves and lines just like the data, so reading must stop here or
      // they would count as polylines.
      if (line == "set_cap 1") break;  // the first axis line
      double x = 0, y = 0;
      // sscanf gives 2 only when the word matches and both numbers follow, so other log entries
      // fall through both tests and are passed over.
      if (std::sscanf(line.c_str(), "move %lf %lf", &x, &y) == 2) {
        out.push_back({{x, y}});
      } else if (std::sscanf(line.c_str(), "line_to %lf %lf", &x, &y) == 2) {
        // A line without a move before it still needs a polyline to join, since back() on an empty
        // vector is undefined.
        if (out.empty()) out.push_back({});
        out.back().push_back({x, y});
      }
    }
    // A move that no line follows leaves a polyline of one point. Those are dropped, so a data
    // point standing alone between two missing values does not appear in the result.
    out.erase(std::remove_if(out.begin(), out.end(), [](const auto& p) { return p.size() < 2; }),
              out.end());
    return out;
  }
  Lines messages() const { return sys.messages(); }
  // Looks for a part of a message, so a test can leave out numbers or line references around the
  // words it cares about.
  bool said(const std::string& part) const {
    for (const std::string& m : messages())
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
  // Counts the messages that hold the part, not its occurrences: a message with the part twice
  // counts once.
  int times_said(const std::string& part) const {
    int n = 0;
    for (const std::string& m : messages())
      if (m.find(part) != std::string::npos) ++n;
    return n;
  }
  // The reference is to state the system owns and each graph sets, so tests ask for it again after
  // every run that matters to them.
  const graph::PageWindow& window() { return ctx.graph.graph().page_window(); }
  void write(const std::string& name, const std::string& text) { sys.scratch.write(name, text); }
};

// The tolerance of 1e-9 is far finer than the six digits of the log, so expected points must be
// numbers the log can print exactly, such as 3.5. Others, such as 1/3, need a wider tolerance, as
// in TickPlacement.
void expect_points(const std::vector<XY>& line, const std::vector<XY>& expected) {
  // Keeps the loop from reading past the shorter vector. A failure here returns from this function
  // only, and the calling test goes on.
  ASSERT_EQ(line.size(), expected.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    EXPECT_NEAR(line[i].x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(line[i].y, expected[i].y, 1e-9) << i;
  }
}

// ---------------------------------------------------------------------------------------
// The block and its geometry

TEST_F(GraphTest, EmptyBlockDrawsThePageBoxAndAsksForLinesOrMarkers) {
  run({"size 10 10", "begin graph", "end graph"});
  EXPECT_TRUE(said("You must specify in a DN command weather to draw LINES, or MARKERS"));
  EXPECT_TRUE(said("e.g.   D3 LINE    or    D2 MARKER TRIANGLE"));
  EXPECT_FALSE(said("Warning no data"));
  // The outline of the graph's box from the current point.
  std::string log = rec.text();
  EXPECT_NE(log.find("move 0 0\nline_to 10 0\nline_to 10 10\nline_to 0 10\nline_to 0 0"),
            std::string::npos);
  const graph::PageWindow& w = window();
  // With no dataset at all both axes are expected to run from 10 to 100 without a warning. Data
  // without spread is another case: c.dat in RangeIsWidenedToWholeSteps gets 0 to 10 and the
  // warning.
  EXPECT_DOUBLE_EQ(w.x_min, 10);
  EXPECT_DOUBLE_EQ(w.x_max, 100);
  EXPECT_DOUBLE_EQ(w.y_min, 10);
  EXPECT_DOUBLE_EQ(w.y_max, 100);
}

// One way of placing the axes: the block's lines, and the page coordinates expected for the left,
// right, bottom and top ends of the axes.
struct GeometryCase {
  const char* name;
  Lines lines;
  double x1, x2, y1, y2;
  const char* outline;  // the box drawn around the graph, or none
};

// The outlines leave out the first move and hold the four sides in drawing order, for a box with
// its lower left corner at the origin, 10 wide and 8 or 10 high.
constexpr const char* kOutline8 = "line_to 10 0\nline_to 10 8\nline_to 0 8\nline_to 0 0\n";
constexpr const char* kOutline10 = "line_to 10 0\nline_to 10 10\nline_to 0 10\nline_to 0 0\n";

TEST_F(GraphTest, GeometryOfTheAxesInTheGraphBox) {
  // Without FULLSIZE the axes take the middle 0.7 of the box: 10 wide gives 1.5 to 8.5, and 8 high
  // gives 1.2 to 6.8. A scale of 0.5 makes them 5 and 4 long, still centred, so they run from 2.5
  // to 7.5 and from 2 to 6.
  const GeometryCase cases[] = {
      {"size 10 by 8", {"size 10 8"}, 1.5, 8.5, 1.2, 6.8, kOutline8},
      {"fullsize", {"size 10 8", "fullsize"}, 0, 10, 0, 8, nullptr},
      {"scales", {"size 10 8", "hscale 0.5", "vscale 0.5"}, 2.5, 7.5, 2, 6, kOutline8},
      {"nobox", {"nobox"}, 1.5, 8.5, 1.5, 8.5, nullptr},
  };
  for (const GeometryCase& c : cases) {
    // The first size is that of the page and the one in the case that of the graph. The "nobox"
    // case gives none, so its graph takes the whole 10 x 10 page.
    Lines lines = {"size 10 10", "begin graph"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.insert(lines.end(), {"d1 line", "end graph"});
    run(lines);
    const graph::PageWindow& w = window();
    EXPECT_NEAR(w.x1, c.x1, 1e-9) << c.name;
    EXPECT_NEAR(w.x2, c.x2, 1e-9) << c.name;
    EXPECT_NEAR(w.y1, c.y1, 1e-9) << c.name;
    EXPECT_NEAR(w.y2, c.y2, 1e-9) << c.name;
    EXPECT_EQ(rec.text().find(c.outline ? c.outline : kOutline10) != std::string::npos,
              c.outline != nullptr)
        << c.name;
  }
  // NOBOX does not carry over to the next graph.
  run({"size 10 10", "begin graph", "nobox", "end graph", "begin graph", "end graph"});
  // The first block draws no box, so an outline found in the log can only come from the second.
  EXPECT_NE(rec.text().find(kOutline10), std::string::npos);
}

TEST_F(GraphTest, TitleTakesItsHeightFromTheBaseOfItsMoment) {
  // The title is the tallest text of the graph: 1.5 x base, base = y length / 23.
  run({"size 10 10", "begin graph", "title \"Tt\"", "size 10 8", "d1 line", "end graph"});
  std::vector<double> heights = char_heights(rec);
  // max_element returns the end iterator for an empty range, which must not be dereferenced, so
  // the test stops here if no character was drawn.
  ASSERT_FALSE(heights.empty());
  EXPECT_NEAR(*std::max_element(heights.begin(), heights.end()), 1.5 * 7 / 23, 1e-6);  // 32-bit text p-code
  // The same lines with the size first. The y axis is 0.7 of the box height, so the title above
  // was measured on 0.7 x 10 = 7, giving 1.5 x 7 / 23 = 0.457, and this one on 0.7 x 8 = 5.6,
  // giving 0.365.
  run({"size 10 10", "begin graph", "size 10 8", "title \"Tt\"", "d1 line", "end graph"});
  heights = char_heights(rec);
  ASSERT_FALSE(heights.empty());
  EXPECT_NEAR(*std::max_element(heights.begin(), heights.end()), 1.5 * 5.6 / 23, 1e-6);
}

// A message about a line of a graph block names that line and quotes it, whatever line of
// the block it is, also after an include; what comes after the block names its own lines.
TEST_F(GraphTest, MessagesNameTheGraphLineTheyAreAbout) {
  // Two lines, so that numbers counted after the include would be off if its lines were added in:
  // "bogusword 1" is the fifth line of the program and must be reported as 5.
  write("inc.vel", "amove 1 1\namove 2 2\n");
  run({"size 10 10", "include inc.vel", "begin graph", "  xaxis min 0 max 10",
       "  bogusword 1", "  yaxis min 0 max 10", "end graph", "bogusverb 2"});
  std::vector<std::string> all;
  // Stored lines are numbered from 1, so the last one is at stored_count() itself.
  for (int i = 1; i <= ctx.messages.stored_count(); ++i)
    all.emplace_back(ctx.messages.stored_line(i));
  // Compares whole lines, so the quoted text must keep its indentation: "=== " followed by the two
  // blanks in front of bogusword.
  auto has = [&](const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
  };
  EXPECT_TRUE(has("===   bogusword 1")) << ::testing::PrintToString(all);
  bool numbered = false;
  for (const std::string& m : all) numbered |= m.starts_with("5: Unrecoginzed graph sub command");
  EXPECT_TRUE(numbered) << ::testing::PrintToString(all);
  EXPECT_TRUE(has("=== bogusverb 2")) << ::testing::PrintToString(all);
}

TEST_F(GraphTest, TheRunGoesOnAfterTheBlocks) {
  run({"size 10 10", "begin graph", "size 3 3", "end graph", "begin key", "end key",
       "begin graph", "end graph", "amove 1 2"});
  const Lines& all = rec.lines();
  ASSERT_FALSE(all.empty());
  EXPECT_NE(std::find(all.begin(), all.end(), "move 1 2"), all.end());
  // Each graphics state saved by a block must have been restored, or what follows would be drawn
  // with the block's settings.
  EXPECT_EQ(ctx.graphics.gsave_depth(), 0);
}

TEST_F(GraphTest, TraceEchoesEveryLineAndItsWords) {
  ctx.startup.trace_flag = 1;
  run({"size 10 10", "begin graph", "d1 line  marker \"Dot\"", "end graph"});
  EXPECT_TRUE(said("Graph   | d1 line  marker \"Dot\" 1"));
  // The words are shown as the parser takes them: capitals for plain words, while a quoted text
  // keeps its quotes and its own case.
  EXPECT_TRUE(said("{D1} {LINE} {MARKER} {\"Dot\"}"));
}

TEST_F(GraphTest, UnknownWordsAreReportedAndTheGraphGoesOn) {
  // Four lines hold a word that is not known and the fifth is right. The LET must still be carried
  // out, and "d1 line" must count although a bad word follows it on the same line, which gives the
  // one polyline (1, 1), (2, 2), (3, 3).
  run_graph({"frobnicate 3", "title \"t\" wobble", "d1 line sparkle", "xaxis bogus",
             "let d1 = x from 1 to 3 step 1"});
  EXPECT_TRUE(said("Unrecoginzed graph sub command {FROBNICATE} 1"));
  EXPECT_TRUE(said("Expecting TITLE sub command, found {WOBBLE} pos 3"));
  EXPECT_TRUE(said("Unrecoginzed GRAPH DN sub command {SPARKLE}"));
  EXPECT_TRUE(said("Unrecognized GRAPH %AXIS sub command {BOGUS} 2"));
  ASSERT_EQ(polylines().size(), 1u);
  expect_points(polylines()[0], {{1, 1}, {2, 2}, {3, 3}});
}

// ---------------------------------------------------------------------------------------
// Data files

TEST_F(GraphTest, DataFileForms) {
  // Two y columns with different values, so that a dataset filled from the wrong column shows in
  // its points.
  write("f.dat", "! x y1 y2\n1 2 3\n2 4 5\n3 6 7\n");
  struct Case {
    const char* name;
    Lines lines;
    std::vector<std::vector<XY>> expected;
  };
  // In the list form the datasets named take columns 2, 3 and so on in turn, whatever their
  // numbers. In "d2=c3,c1" the first column is x and the second y, so row 1 2 3 gives (3, 1). With
  // "*" the values of all rows are y in reading order and x counts them from 1: the second row
  // starts at x = 4. In the last case d1 is taken, so the two columns go to d2 and d3.
  const Case cases[] = {
      {"every column after the first", {"data f.dat", "d1 line", "d2 line"},
       {{{1, 2}, {2, 4}, {3, 6}}, {{1, 3}, {2, 5}, {3, 7}}}},
      {"list form", {"data f.dat d3 d5", "d3 line", "d5 line"},
       {{{1, 2}, {2, 4}, {3, 6}}, {{1, 3}, {2, 5}, {3, 7}}}},
      {"column form", {"data f.dat d2=c3,c1", "d2 line"}, {{{3, 1}, {5, 2}, {7, 3}}}},
      {"row form", {"data f.dat d1=c1,*", "d1 line", "xaxis max 10"},
       {{{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 4}, {6, 5}, {7, 3}, {8, 6}, {9, 7}}}},
      {"a later file fills the next free numbers", {"data f.dat d1", "data f.dat", "d2 line",
                                                      "d3 line"},
       {{{1, 2}, {2, 4}, {3, 6}}, {{1, 3}, {2, 5}, {3, 7}}}},
  };
  for (const Case& c : cases) {
    run_graph(c.lines);
    auto lines = polylines();
    ASSERT_EQ(lines.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) expect_points(lines[i], c.expected[i]);
    EXPECT_FALSE(said("MUST FIX")) << c.name;
  }
}

TEST_F(GraphTest, DataFileNamedByAStringVariable) {
  write("named.dat", "1 2\n3 4\n");
  // Written out and not given to run_graph, because the variable has to be set before the block
  // begins.
  run({"size 10 10", "name$ = \"named.dat\"", "begin graph", "fullsize", "xaxis min 0 max 10",
       "yaxis min 0 max 10", "data name$", "d1 line", "end graph"});
  ASSERT_EQ(polylines().size(), 1u);
  expect_points(polylines()[0], {{1, 2}, {3, 4}});
}

TEST_F(GraphTest, DataFileColumnWarnings) {
  write("two.dat", "1 2\n2 3\n");
  // Two datasets need three columns, one for the shared x and one each, while the file has two.
  run_graph({"data two.dat d3 d5", "d3 line"});
  EXPECT_TRUE(said("Warning, expecting 3 coloumns in data file {TWO.DAT} found 2"));
  write("bad.dat", "1 2 3\n4 5\n6 7 8\n");
  run_graph({"data bad.dat d1 d2", "d1 line"});
  EXPECT_TRUE(said("MUST FIX *** Inconsistent columns in {BAD.DAT} 2 3"));
  // The values stay in reading order: rows = 8 values / 3 columns = 2, the second row shifted.
  ASSERT_EQ(polylines().size(), 1u);
  // The values 1 to 8 are cut into rows of three: 1 2 3 and 4 5 6, with 7 and 8 left over. So d1,
  // the second column, has the points (1, 2) and (4, 5).
  expect_points(polylines()[0], {{1, 2}, {4, 5}});
  run_graph({"data two.dat d1=c1", "d1 line"});
  EXPECT_TRUE(said("Expecting Dn=Ca,Cb   (no spaces) {D1=C1}"));
  run_graph({"data two.dat d0=c1,c2 x1", "d1 line"});
  // A well-formed assignment to a dataset that cannot be filled, d0, has its own message with one
  // blank before the bracket. Words of the wrong form, such as D1=C1 and X1, get the one with
  // three.
  EXPECT_TRUE(said("Expecting Dn=Ca,Cb (no spaces) {D0=C1,C2}"));
  EXPECT_TRUE(said("Expecting Dn=Ca,Cb   (no spaces) {X1}"));
}

TEST_F(GraphTest, MissingValuesBreakLinesAndNomissJoinsThem) {
  write("m.dat", "1 1\n2 *\n3 3\n4 4\n5 -\n6 nan\n7 inf\n8 8\n9 9\n");
  run_graph({"data m.dat", "d1 line"});
  auto lines = polylines();
  // The point (1, 1) is followed by a missing value, so no line starts from it and polylines
  // leaves it out. Rows 5 to 7 ("-", "nan", "inf") break the line a second time, between 4 and 8.
  ASSERT_EQ(lines.size(), 2u);
  expect_points(lines[0], {{3, 3}, {4, 4}});
  expect_points(lines[1], {{8, 8}, {9, 9}});
  run_graph({"data m.dat", "d1 line nomiss"});
  ASSERT_EQ(polylines().size(), 1u);
  expect_points(polylines()[0], {{1, 1}, {3, 3}, {4, 4}, {8, 8}, {9, 9}});
}

TEST_F(GraphTest, FieldsConvertLikeNumbers) {
  // Covers the forms a field can take: a heading that starts with a quote is skipped, a comma, an
  // equals sign and a tab separate fields, and a semicolon ends the line. A field gives the number
  // it starts with, so "3.5x" is 3.5 and "abc" is 0.
  write("n.dat", "\"a heading line\n1,1e0 ; comment\n2=abc\n3\t3.5x\n");
  run_graph({"data n.dat", "d1 line"});
  ASSERT_EQ(polylines().size(), 1u);
  expect_points(polylines()[0], {{1, 1}, {2, 0}, {3, 3.5}});
}

TEST_F(GraphTest, DamagedDataFilesAreReportedNeverRead) {
  write("empty.dat", "");
  write("comments.dat", "! nothing\n! here\n");
  // The length is given because a string built from the literal alone would end at the first zero
  // byte.
  write("binary.dat", std::string("\x01\x02\0\xff\xfe 7 \0\0 8\n\x7f", 14));
  // One field of 5000 digits, to go past any line or field buffer of a common size.
  write("long.dat", std::string(5000, '1') + " 2\n3 4\n");
  std::string many;
  for (int i = 0; i < 5000; ++i) many += std::to_string(i) + " " + std::to_string(i) + "\n";
  write("many.dat", many);
  // Besides the damaged files the list has a name that does not exist and ".", which is a
  // directory. Each must leave a run without a fatal message.
  for (const char* name : {"empty.dat", "comments.dat", "binary.dat", "long.dat", "many.dat",
                           "nothere.dat", "."}) {
    run_graph({std::string("data ") + name, "d1 line", "d2 line marker dot"});
    EXPECT_FALSE(said("FATAL")) << name;
  }
  run_graph({"data nothere.dat", "d1 line"});
  EXPECT_TRUE(said("Unable to open data file {NOTHERE.DAT}"));
  EXPECT_TRUE(said("Reason: "));
  // 5000 rows are read whole (the range reaches the last one), and a file of bytes that are not
  // text is reported once and not read.
  run({"size 10 10", "begin graph", "data many.dat", "d1 line", "end graph"});
  EXPECT_FALSE(said("Too many points"));
  EXPECT_GE(window().x_max, 4999);
  run_graph({"data binary.dat", "d1 line"});
  // The count is what matters here: one message for the file, not one for each bad byte or row.
  EXPECT_EQ(times_said("not text"), 1);
  EXPECT_FALSE(said("MUST FIX"));
  EXPECT_TRUE(polylines().empty());
  run_graph({"data .", "d1 line"});
  EXPECT_TRUE(said("Unable to open data file {.}"));
}

TEST_F(GraphTest, BigfileDatasetsStream) {
  // The row "4" has a single field, and the third row has a missing value in column 3 only. The
  // cases below differ in how these two rows count.
  write("big.dat", "1 9 1\n2 9 2\n3 9 *\n4\n5 9 5\n6 9 6\n");
  write("rows.dat", "1 2\n! a comment\n3\n");
  struct Case {
    const char* line;
    std::vector<std::vector<XY>> expected;
  };
  // Without column numbers x and y are columns 1 and 2, and the short row is passed over without
  // breaking the line. Column 3 is missing in row 3, which does break it unless NOMISS is given.
  // An x column of 0 numbers the rows: the row with "*" takes 3 and the short one takes none, so
  // "5 9 5" becomes (4, 5). With "*" for y all values are read in order and numbered from 1.
  const Case cases[] = {
      {"d1 line bigfile big.dat", {{{1, 9}, {2, 9}, {3, 9}, {5, 9}, {6, 9}}}},
      {"d1 line bigfile big.dat,1,3", {{{1, 1}, {2, 2}}, {{5, 5}, {6, 6}}}},
      {"d1 line nomiss bigfile big.dat,1,3", {{{1, 1}, {2, 2}, {5, 5}, {6, 6}}}},
      {"d1 line bigfile big.dat,0,3", {{{1, 1}, {2, 2}}, {{4, 5}, {5, 6}}}},
      {"d1 line bigfile rows.dat,1,*", {{{1, 1}, {2, 2}, {3, 3}}}},
  };
  for (const Case& c : cases) {
    run_graph({c.line});
    auto lines = polylines();
    ASSERT_EQ(lines.size(), c.expected.size()) << c.line;
    for (std::size_t i = 0; i < lines.size(); ++i) expect_points(lines[i], c.expected[i]);
  }
  run_graph({"d1 line bigfile nothere.dat"});
  EXPECT_TRUE(said("Unable to open data file {NOTHERE.DAT}"));
  // Column 0 stands for the row number as x, but there is no such reading for y, so the form is
  // refused.
  run_graph({"d1 line bigfile big.dat,1,0"});
  EXPECT_TRUE(said("Expecting \"file.name,xcoloumn,ycolumn\" found [BIG.DAT,1,0]"));
}

// ---------------------------------------------------------------------------------------
// LET and dataset qualifiers

TEST_F(GraphTest, LetCounts) {
  struct Case {
    Lines lines;
    std::size_t points;
    double last_x;  // on the page
  };
  // Without a step the range is cut into 100 parts, which gives 101 points; a step of 0.25 gives
  // 5. In the log case 1.15 to the power 49 is about 942, so the powers 0 to 49 give 50 points and
  // the end at 1000 makes 51.
  const Case cases[] = {
      {{"let d1 = x*x from 0 to 1", "d1 line"}, 101, 1},
      {{"let d1 = x*x from 0 to 1 step 0.25", "d1 line"}, 5, 1},
      // Factor 1.15: 1, 1.15, ... and the last point at x = 1000, the right end of the axis.
      {{"let d1 = 1 from 1 to 1000 step 60", "xaxis log min 1 max 1000", "d1 line"}, 51, 10},
  };
  for (const Case& c : cases) {
    run_graph(c.lines);
    ASSERT_EQ(polylines().size(), 1u);
    EXPECT_EQ(polylines()[0].size(), c.points);
    EXPECT_NEAR(polylines()[0].back().x, c.last_x, 1e-9);
  }
  // Log step out of range is reported and taken as 60.
  run_graph({"let d1 = x from 1 to 100 step 2", "xaxis log min 1 max 100", "d1 line"});
  EXPECT_TRUE(said("Due to LOG xaxis stepsize is taken as number of steps (set to 60)"));
}

TEST_F(GraphTest, LetFromDatasets) {
  write("m.dat", "1 1\n2 *\n3 3\n");
  // A missing value in d1 stays missing in d2, so x = 2 gives no point and NOMISS joins the two
  // that remain.
  run_graph({"data m.dat", "let d2 = d1*2", "d2 line nomiss"});
  ASSERT_EQ(polylines().size(), 1u);
  expect_points(polylines()[0], {{1, 2}, {3, 6}});
  run_graph({"let d2 = = 3", "let d3 x", "let d4 = 2*x from 0 too 3", "let d5 = 3", "d1 line"});
  EXPECT_TRUE(said("Found {X} When expecting {=} at token 3"));
  EXPECT_TRUE(said("Found token {TOO} Wanted {TO}"));
  EXPECT_TRUE(said("Expecting    FROM exp TO exp [ STEP exp]"));
  EXPECT_TRUE(said("But only got {let d5 = 3}"));
  // A step that would never end the loop is refused.
  run_graph({"let d1 = x from 0 to 1 step 0", "let d2 = x from 0 to 1 step -1",
             "let d3 = x from 0 to 1e9 step 1e-9", "d3 line"});
  // Steps of 0 and -1 would never reach the end. The third LET has a positive step and so passes
  // this check, but it asks for 1e9 / 1e-9 = 1e18 points.
  EXPECT_TRUE(said("LET step must be a positive number"));
  // More points than any memory holds: refused with the message of memory running out.
  EXPECT_TRUE(said("Too many points in {let d3 = x from 0 to 1e9 step 1e-9}"));
}

TEST_F(GraphTest, DatasetZeroSetsTheTemplateAndTheExisting) {
  write("f.dat", "1 2 3\n2 4 5\n");
  run_graph({"d0 line", "data f.dat"});  // before: the new datasets are lines
  EXPECT_EQ(polylines().size(), 2u);
  run_graph({"data f.dat", "d0 line"});  // after: the existing ones change
  EXPECT_EQ(polylines().size(), 2u);
  // The file fills d1 and d2, but only d1 is given a style, so only one line is drawn.
  run_graph({"data f.dat", "d1 lstyle 2", "d101 line"});  // a style alone makes a line
  EXPECT_EQ(polylines().size(), 1u);
  EXPECT_TRUE(said("Dataset number out of range 1..100 {D101}"));
}

TEST_F(GraphTest, ColourCarriesToTheNextDataset) {
  write("f.dat", "1 2 3\n2 4 5\n");
  run_graph({"data f.dat", "d1 line color red", "d2 line"});
  std::string log = rec.text();
  // The log gives colours as decimal numbers, so the value is converted before it is searched for.
  const std::string red = "set_color " + std::to_string(0x01FF0000u);
  std::size_t first = log.find(red);
  ASSERT_NE(first, std::string::npos);
  // No other colour is set between the two lines.
  std::size_t second_line = log.find("move 1 3");
  ASSERT_NE(second_line, std::string::npos);
  // Searches only the stretch from the end of the red setting to the first point of d2, which is
  // (1, 3).
  EXPECT_EQ(log.substr(first + red.size(), second_line - first - red.size()).find("set_color"),
            std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Range, clipping, axes

TEST_F(GraphTest, RangeIsWidenedToWholeSteps) {
  write("a.dat", "0.3 0.3\n9.7 9.7\n");
  write("b.dat", "0 0\n10 10\n");
  write("c.dat", "5 1\n5 2\n");
  // The ends 0.3 and 9.7 lie between whole steps of 1 and are moved out to 0 and 10.
  run({"size 10 10", "begin graph", "data a.dat", "d1 line", "end graph"});
  EXPECT_DOUBLE_EQ(window().x_min, 0);
  EXPECT_DOUBLE_EQ(window().x_max, 10);
  run({"size 10 10", "begin graph", "data b.dat", "d1 line", "end graph"});
  // Data that ends exactly on a step gets one more step on each side, so 0 to 10 becomes -1 to 11
  // and no point lies on the frame.
  EXPECT_DOUBLE_EQ(window().x_min, -1);
  EXPECT_DOUBLE_EQ(window().x_max, 11);
  // All x values are 5, so the x range has no spread. The y values do have one, yet the upper end
  // checked below is the made-up 10.
  run({"size 10 10", "begin graph", "data c.dat", "d1 line", "end graph"});
  EXPECT_TRUE(said("Warning no data (or no spread) and no min,max so making up range"));
  EXPECT_DOUBLE_EQ(window().x_min, 0);
  EXPECT_DOUBLE_EQ(window().y_max, 10);
  run({"size 10 10", "begin graph", "data a.dat", "xaxis min 0 max 100", "d1 line",
       "end graph"});
  EXPECT_DOUBLE_EQ(window().x_max, 100);
}

TEST_F(GraphTest, DatasetWindowScalesItsOwnData) {
  write("w.dat", "1 1\n5 5\n");
  // Both datasets take the same columns, so any difference between the two lines comes from the
  // window set for d1. It must not carry over to d2.
  run_graph({"data w.dat d1=c1,c2 d2=c1,c2", "d1 line xmin 0 xmax 5 ymin 0 ymax 5", "d2 line"});
  auto lines = polylines();
  ASSERT_EQ(lines.size(), 2u);
  expect_points(lines[0], {{2, 2}, {10, 10}});  // 0..5 spread over the whole axis
  expect_points(lines[1], {{1, 1}, {5, 5}});    // the graph's range again
}

TEST_F(GraphTest, SegmentsAreClippedToTheWindow) {
  // The first segment crosses the right edge and is cut at x = 10. The other two lie wholly beyond
  // it and leave nothing.
  write("c.dat", "5 5\n15 5\n20 20\n25 25\n");
  run_graph({"data c.dat", "d1 line"});
  ASSERT_EQ(polylines().size(), 1u);
  expect_points(polylines()[0], {{5, 5}, {10, 5}});
}

// The major ticks of the bottom axis: vertical segments up from y = 0 of the longest length.
std::vector<double> bottom_ticks(const RecordingDevice& rec) {
  std::vector<double> ticks;
  // mx and my hold the current point, because the log gives a segment as a move and a line_to in
  // separate entries.
  double mx = 0, my = 0, longest = 0;
  bool axes = false;
  std::vector<std::pair<double, double>> all;
  for (const std::string& line : rec.lines()) {
    if (line == "set_cap 1") axes = true;
    if (!axes) continue;
    double x = 0, y = 0;
    if (std::sscanf(line.c_str(), "move %lf %lf", &x, &y) == 2) {
      mx = x;
      my = y;
    } else if (std::sscanf(line.c_str(), "line_to %lf %lf", &x, &y) == 2) {
      // A tick starts on the axis, goes straight up and is shorter than 1. The last condition
      // keeps out the y axis itself, which also rises from y = 0 but is 10 long.
      if (my == 0 && x == mx && y > 0 && y < 1) {
        all.push_back({x, y});
        longest = std::max(longest, y);
      }
      mx = x;
      my = y;
    }
  }
  // Minor ticks are shorter than the longest one and are left out here. A tick drawn twice at the
  // same x counts once.
  for (auto [x, y] : all)
    if (y == longest && std::find(ticks.begin(), ticks.end(), x) == ticks.end()) ticks.push_back(x);
  return ticks;
}

TEST_F(GraphTest, TickPlacement) {
  struct Case {
    const char* name;
    const char* axis;
    std::vector<double> ticks;  // page x of each major tick (axis 0..10 long)
  };
  // A tick at t lands on the page at 10 (t - min) / (max - min). For -3.7 to 3.7 the first whole
  // number inside is -3, at 10 x 0.7 / 7.4 = 0.945946. NTICKS 4 means four intervals of 2.5 and so
  // five ticks, and three decades on the log axis are 3.33 apart.
  const Case cases[] = {
      {"0 to 10", "xaxis min 0 max 10", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"0 to 25", "xaxis min 0 max 25", {0, 2, 4, 6, 8, 10}},
      {"-3.7 to 3.7 (-3 ... 3)", "xaxis min -3.7 max 3.7",
       {0.945946, 2.297297, 3.648649, 5, 6.351351, 7.702703, 9.054054}},
      {"dticks 3", "xaxis min 0 max 10 dticks 3", {0, 3, 6, 9}},
      {"nticks 4", "xaxis min 0 max 10 nticks 4", {0, 2.5, 5, 7.5, 10}},
      {"nofirst nolast", "xaxis min 0 max 10 nofirst nolast", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"log 1 to 1000", "xaxis log min 1 max 1000", {0, 3.33333333, 6.66666667, 10}},
  };
  for (const Case& c : cases) {
    run({"size 10 10", "begin graph", "fullsize", c.axis, "yaxis min 0 max 10",
         "let d1 = 1 from 1 to 2", "d1 line", "end graph"});
    std::vector<double> ticks = bottom_ticks(rec);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.name;
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-5) << c.name;
  }
}

TEST_F(GraphTest, DegenerateAxesGiveTheirMessagesAndAGraph) {
  struct Case {
    const char* axis;
    const char* message;
  };
  // Ranges, steps and decades that would give no axis or a loop of enormous length. A null message
  // means that only the finished drawing is checked, not what is said about it.
  const Case cases[] = {
      {"xaxis min 5 max 5", "Axis range error min=5 max=5"},
      {"xaxis min 0 max 10 dticks 0.0001", "too many ticks"},
      {"xaxis min 0 max 10 dticks -1", nullptr},
      {"xaxis min 0 max 10 dsubticks 1e-9", "too many subticks"},
      {"xaxis log min 0 max 100", "FATAL ERROR, LOG AXIS WITH MIN OF ZERO***"},
      {"xaxis log min -5 max -1", "FATAL ERROR, LOG AXIS WITH MIN OF ZERO***"},
      {"xaxis log min 1e-300 max 1e300", "Too many places"},
      {"xaxis min 10 max 0", "Axis range error"},
  };
  for (const Case& c : cases) {
    run({"size 10 10", "begin graph", c.axis, "let d1 = x from 1 to 9", "d1 line marker dot",
         "end graph"});
    // said takes a std::string, which must not be built from a null pointer.
    if (c.message) {
      EXPECT_TRUE(said(c.message)) << c.axis;
    }
    // The log must show the device being closed, which means that the run got to its end after the
    // bad axis.
    EXPECT_NE(rec.text().find("close"), std::string::npos) << c.axis;
  }
  // Log data with values at or below zero.
  write("z.dat", "0 0\n1 1\n10 10\n");
  run({"size 10 10", "begin graph", "xaxis log", "yaxis log", "data z.dat", "d1 line marker dot",
       "end graph"});
  EXPECT_TRUE(said("FATAL ERROR, LOG AXIS WITH MIN OF ZERO***"));
}

TEST_F(GraphTest, FullTablesAreReportedAndLeftOut) {
  Lines body;
  // Twenty lines of each kind, one more than the 19 that a graph has room for, so the last LET,
  // FILL and BAR must each be refused with its own message.
  for (int i = 1; i <= 20; ++i) {
    body.push_back("let d" + std::to_string(i) + " = x from 1 to 2");
    body.push_back("fill x1,d" + std::to_string(i));
    body.push_back("bar d" + std::to_string(i));
  }
  // One bar group naming 21 datasets, on top of the single bars above.
  std::string group = "bar d1";
  for (int i = 2; i <= 21; ++i) group += ",d" + std::to_string(i);
  body.push_back(group);
  // One hundred key texts against a key that holds 99 rows.
  for (int i = 1; i <= 100; ++i) body.push_back("d" + std::to_string(i) + " key k" + std::to_string(i));
  body.push_back("d1 lstyle 123456789");
  run_graph(body);
  EXPECT_TRUE(said("Too many LET lines in one graph (at most 19)"));
  EXPECT_TRUE(said("Too many FILL lines in one graph (at most 19)"));
  EXPECT_TRUE(said("Too many BAR lines in one graph (at most 19)"));
  EXPECT_TRUE(said("At most 99 rows in one key, the rest is left out"));
  EXPECT_TRUE(said("Text longer than 8 characters cut {123456789}"));
  EXPECT_EQ(ctx.graphics.gsave_depth(), 0);
}

TEST_F(GraphTest, NamesAndPlacesHaveRoomFor49) {
  std::string names = "xnames", places = "xplaces";
  for (int i = 0; i < 60; ++i) {
    names += " n" + std::to_string(i);
    places += " " + std::to_string(i);
  }
  run_graph({names, places, "let d1 = x from 1 to 2", "d1 line"});
  EXPECT_TRUE(said("At most 49 NAMES on one axis"));
  EXPECT_TRUE(said("At most 49 PLACES on one axis"));
}

// ---------------------------------------------------------------------------------------
// Fills, bars, error bars, markers

TEST_F(GraphTest, FillKinds) {
  // The rows are x, d1 and d2, with d2 above d1 throughout, so the outline between the two curves
  // does not cross itself.
  write("f.dat", "1 2 4\n3 3 6\n5 2 5\n");
  struct Case {
    const char* fill;
    std::vector<XY> outline;  // the path's points
  };
  // The outline starts on the axis below or above the first point, follows the data and comes back
  // along the axis: x1 is at y = 0 and x2 at y = 10. Between two datasets it runs forward along d1
  // and back along d2. A dataset alone is closed straight from its last point to its first, and
  // YMIN 1 lifts the base line from 0 to 1.
  const Case cases[] = {
      {"fill x1,d1", {{1, 0}, {1, 2}, {3, 3}, {5, 2}, {5, 0}, {1, 0}}},
      {"fill d1,x2", {{1, 10}, {1, 2}, {3, 3}, {5, 2}, {5, 10}, {1, 10}}},
      {"fill d1,d2", {{1, 2}, {3, 3}, {5, 2}, {5, 5}, {3, 6}, {1, 4}, {1, 2}}},
      {"fill d1", {{1, 2}, {3, 3}, {5, 2}, {1, 2}}},
      {"fill x1,d1 ymin 1", {{1, 1}, {1, 2}, {3, 3}, {5, 2}, {5, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    run_graph({"data f.dat", c.fill});
    // The fill's path: after the clip box, from the move to the fill.
    const Lines& all = rec.lines();
    // The clip box is also built from moves and lines, so the search starts after its clip_path;
    // otherwise its corners would be taken for the fill's outline.
    auto clip = std::find(all.begin(), all.end(), "clip_path");
    ASSERT_NE(clip, all.end()) << c.fill;
    std::vector<XY> points;
    for (auto it = clip; it != all.end() && *it != "fill_path"; ++it) {
      double x = 0, y = 0;
      // A point equal to the one before it is skipped, so a move or line to where the path already
      // stands does not count as a corner.
      if (std::sscanf(it->c_str(), "move %lf %lf", &x, &y) == 2 ||
          std::sscanf(it->c_str(), "line_to %lf %lf", &x, &y) == 2)
        if (points.empty() || points.back().x != x || points.back().y != y) points.push_back({x, y});
    }
    expect_points(points, c.outline);
    EXPECT_FALSE(said("You must specify")) << c.fill;
  }
  // In order: a dataset without data, an axis with nothing to fill to, and dataset 0 in each of
  // the two-part forms.
  run_graph({"fill d7", "fill x1", "fill x1,d0", "fill d1,d0"});
  EXPECT_TRUE(said("No data in fill dataset at all"));
  EXPECT_TRUE(said("Invalid fill option, wanted d1,d2 or x1,d1 or d1,x2 or d1"));
  EXPECT_TRUE(said("Not a valid fill option {X1,D0} wanted FILL X1,D1"));
  EXPECT_TRUE(said("Expecting FILL D1,D2  found {D1,D0}"));
}

TEST_F(GraphTest, BarGroupsSitSideBySide) {
  write("b.dat", "1 2 3 4\n2 3 4 5\n");
  run_graph({"data b.dat", "bar d1,d2,d3"});
  std::vector<std::array<double, 4>> boxes;
  for (const std::string& line : rec.lines()) {
    // The four numbers are the left, bottom, right and top of a bar. Only a complete fill_box
    // entry gives 4.
    std::array<double, 4> b{};
    if (std::sscanf(line.c_str(), "fill_box %lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]) == 4)
      boxes.push_back(b);
  }
  ASSERT_EQ(boxes.size(), 6u);
  // The points are 1 apart and shared by three bars, which makes a bar 1/6 wide and the distance
  // from bar to bar 0.2333. The group is then 0.6333 wide and is centred on its x, so at x = 1 the
  // first bar starts at 0.6833.
  const double width = 1.0 / 6, dist = width * 1.4, u = width + 2 * dist;
  // Bar j of the point at x = 1: from 1 - u/2 + dist j, width wide, from 0 up to its value.
  for (int j = 0; j < 3; ++j) {
    // The boxes come dataset by dataset with two points each, so 2 j is the bar of dataset j at x
    // = 1 and 2 j + 1 the one at x = 2.
    const auto& b = boxes[static_cast<std::size_t>(2 * j)];
    EXPECT_NEAR(b[0], 1 - u / 2 + dist * j, 1e-5);  // the log has 6 digits
    EXPECT_NEAR(b[2] - b[0], width, 1e-5);
    EXPECT_NEAR(b[1], 0, 1e-9);
    EXPECT_NEAR(b[3], 2 + j, 1e-9);
  }
  run_graph({"bar d0", "bar d1,d200"});
  EXPECT_TRUE(said("Error in bar command {D0}  token number 2"));
  EXPECT_TRUE(said("Error in bar command {D200}  token number 2"));
  run_graph({"bar d5"});
  EXPECT_TRUE(said("Error, bars zero dataset"));
}

TEST_F(GraphTest, PercentageErrorBars) {
  write("e.dat", "5 50\n");
  // Not run_graph, because the y axis goes to 100 here. The error is 10 percent of the y value:
  // 0.1 x 50 = 5.
  run({"size 10 10", "begin graph", "fullsize", "xaxis min 0 max 10", "yaxis min 0 max 100",
       "data e.dat", "d1 err 10% errwidth 1", "end graph"});
  // From the point up to 55 and down to 45, each with a cross line 1 wide; y is in tenths.
  std::string log = rec.text();
  EXPECT_NE(log.find("move 5 5\nline_to 5 5.5\nend_line\nmove 4.5 5.5\nline_to 5.5 5.5\n"),
            std::string::npos);
  EXPECT_NE(log.find("move 5 5\nline_to 5 4.5\nend_line\nmove 4.5 4.5\nline_to 5.5 4.5\n"),
            std::string::npos);
  run_graph({"data e.dat", "d1 err d7"});
  EXPECT_TRUE(said("Dataset 7 doesn't exist at all"));
}

// ---------------------------------------------------------------------------------------
// The key

TEST_F(GraphTest, KeyPositions) {
  // One row with a line sample, height 1: row r = 1.2, width = 2 r + 1.2 r + the text (which
  // measures 0 wide in the test fonts), height = n r + 1.2 r - 0.3.
  const double r = 1.2, W = 3.2 * r, H = r + 1.2 * r - 0.3;
  struct Case {
    const char* key;
    double x, y;
    bool reported;
  };
  // The key is 3.84 wide and 2.34 high, so "tr" puts its lower left corner at (6.16, 7.66). An
  // unknown position is reported and then treated as "tr". OFFSET gives the lower left corner
  // directly.
  const Case cases[] = {
      {"key pos bl hei 1", 0, 0, false},
      {"key pos tl hei 1", 0, 10 - H, false},
      {"key pos br hei 1", 10 - W, 0, false},
      {"key pos tr hei 1", 10 - W, 10 - H, false},
      {"key pos xx hei 1", 10 - W, 10 - H, true},
      {"key offset 2 3 hei 1", 2, 3, false},
  };
  for (const Case& c : cases) {
    run_graph({"let d1 = x from 1 to 2", "d1 line key \"a\"", c.key});
    char expected[100];
    // The format %g prints six digits, as the log does, so the texts can be compared directly.
    std::snprintf(expected, sizeof expected, "fill_box %g %g %g %g", c.x, c.y, c.x + W, c.y + H);
    EXPECT_NE(rec.text().find(expected), std::string::npos) << c.key << "\n" << expected;
    // The row after the reported one expects no message, so this check relies on each run starting
    // without the messages of the run before.
    EXPECT_EQ(said("Expecting POS BL,BR,TR or TL"), c.reported) << c.key;
  }
  run_graph({"let d1 = x from 1 to 2", "d1 line"});
  // No dataset has a key text, so no key may be drawn, and nothing may be blanked for one.
  EXPECT_EQ(rec.text().find("fill_box"), std::string::npos);
}

TEST_F(GraphTest, KeyBlock) {
  run({"size 10 10", "amove 1 1", "begin key", "offset 1 1 hei 1", "text \"one\" marker fcircle",
       "text two line", "end key", "amove 5 5"});
  // A marker column and a line column: W = 1.5 r + 2 r + 1.2 r, two rows.
  const double r = 1.2, W = 4.7 * r, H = 2 * r + 1.2 * r - 0.3;
  // The corner is the current point (1, 1) plus the offset (1, 1). The size is 5.64 by 3.54, so
  // the box ends at (7.64, 5.54).
  char expected[100];
  std::snprintf(expected, sizeof expected, "box 2 2 %g %g", 2 + W, 2 + H);
  EXPECT_NE(rec.text().find(expected), std::string::npos) << expected;
  EXPECT_NE(rec.text().find("Command 2 {AMOVE}"), std::string::npos);  // the run went on
  run({"size 10 10", "begin key", "hei 1 text a", "end key"});
  EXPECT_TRUE(said("KEY line {TEXT} before any row, the key is not drawn"));
  // The text "box " is also the end of "fill_box ", so this excludes both the frame of a key and
  // its background.
  EXPECT_EQ(rec.text().find("box "), std::string::npos);
}

TEST_F(GraphTest, XgAndYgMapIntoTheLastGraph) {
  // The x axis runs from 1.5 to 8.5 on the page and the y axis from 1.2 to 6.8. So xg(5) is the
  // middle, 5, and yg(10) the top, 6.8. The command stands after the block, so the mapping must
  // outlast it.
  run({"size 10 10", "begin graph", "size 10 8", "xaxis min 0 max 10", "yaxis min 0 max 10",
       "d1 line", "end graph", "amove xg(5) yg(10)"});
  EXPECT_NE(rec.text().find("move 5 6.8"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Smoothing

struct SmoothTest : ::testing::Test {
  TestSystem sys;
  Messages& messages = sys.context.messages;
  // Nothing here clears the messages between calls, so a text found may come from an earlier call
  // in the same test.
  bool said(const std::string& part) const {
    for (const std::string& m : sys.messages())
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SmoothTest, PointCountsAndTheRefusalOfTooMany) {
  std::vector<double> x(140), y(140);
  for (int i = 0; i < 140; ++i) {
    x[static_cast<std::size_t>(i)] = i;
    y[static_cast<std::size_t>(i)] = std::sin(i * 0.3);
  }
  graph::CurvePoints curve;
  ASSERT_TRUE(graph::smooth_points(messages, x.data(), y.data(), 4, 0, curve));
  // A curve of L points with M steps between neighbours has (L - 1) M + 1 points: 3 x 86 + 1 =
  // 259. With 131 points M is 2 and the curve has 130 x 2 + 1 = 261. With 132 M falls to 1, which
  // is refused.
  EXPECT_EQ(curve.count, 259);
  // The data points sit at positions 1 + (k - 1) M, M = 86.
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(curve.x[static_cast<std::size_t>(86 * k)], static_cast<float>(x[static_cast<std::size_t>(k)]));
    EXPECT_FLOAT_EQ(curve.y[static_cast<std::size_t>(86 * k)], static_cast<float>(y[static_cast<std::size_t>(k)]));
  }
  ASSERT_TRUE(graph::smooth_points(messages, x.data(), y.data(), 131, 0, curve));
  EXPECT_EQ(curve.count, 261);
  EXPECT_FALSE(graph::smooth_points(messages, x.data(), y.data(), 132, 0, curve));
  EXPECT_TRUE(said("Cannot SMOOTH: M = 1 or less  13"));
  // Two points are too few for smooth_points, although fit_curve itself takes two and gives the
  // straight segment between them.
  EXPECT_FALSE(graph::smooth_points(messages, x.data(), y.data(), 2, 0, curve));
  // The arrays hold 140 values, so a count of 201 must be refused before any value is read.
  EXPECT_FALSE(graph::smooth_points(messages, x.data(), y.data(), 201, 0, curve));
}

TEST_F(SmoothTest, ChecksOfTheXValues) {
  struct Case {
    std::vector<double> x, y;
    // The flag is one less than the mode that fit_curve takes: 0 stands for mode 1, where y is a
    // function of x, and 1 for mode 2, where the curve may turn back.
    int mode_flag;
    bool accepted;
    const char* message;
  };
  // With flag 0 the x values must strictly rise or strictly fall; equal neighbours and a change of
  // direction are refused. With flag 1 an x may come again, as in the loop, but two neighbouring
  // points may not be the same in both x and y.
  const Case cases[] = {
      {{1, 2, 2, 3}, {1, 2, 3, 4}, 0, false, "Identical x values i, 2 2"},
      {{1, 1, 2, 3}, {1, 2, 3, 4}, 0, false, "Identical x values 1, 1 1"},
      {{3, 2, 2, 0}, {1, 2, 3, 4}, 0, false, "Identical x aavalues i, 2 2"},
      {{3, 2, 1, 0}, {1, 2, 3, 4}, 0, true, nullptr},
      {{0, 2, 1, 3}, {1, 2, 3, 4}, 0, false, "Cannot SMOOTH: X values out of sequence  24"},
      {{0, 1, 1, 0}, {0, 0, 1, 1}, 1, true, nullptr},  // a loop in mode 2
      {{0, 1, 1, 2}, {0, 1, 1, 2}, 1, false, "Cannot SMOOTH: Identical X and Y values  24"},
  };
  for (const Case& c : cases) {
    graph::CurvePoints curve;
    EXPECT_EQ(graph::smooth_points(messages, c.x.data(), c.y.data(), 4, c.mode_flag, curve),
              c.accepted);
    if (c.message) {
      EXPECT_TRUE(said(c.message)) << c.message;
    }
  }
  EXPECT_TRUE(said("Cannot SMOOTH: Identical X values  18"));
}

TEST_F(SmoothTest, StraightPointsGiveAStraightCurve) {
  // All points lie on y = 2 x + 1, and both modes must keep to that line between the points too.
  // The curve is held in float, hence the wider tolerance.
  const std::vector<double> x = {0, 1, 2, 3, 4}, y = {1, 3, 5, 7, 9};
  for (int mode_flag : {0, 1}) {
    graph::CurvePoints curve;
    ASSERT_TRUE(graph::smooth_points(messages, x.data(), y.data(), 5, mode_flag, curve));
    for (int i = 0; i < curve.count; ++i)
      EXPECT_NEAR(curve.y[static_cast<std::size_t>(i)], 2 * curve.x[static_cast<std::size_t>(i)] + 1,
                  1e-4);
  }
}

TEST_F(SmoothTest, FitCurveChecksItsArguments) {
  // The calls below change one argument at a time from a valid set: mode 1, 4 points, 86 steps
  // between neighbours and 3 x 86 + 1 = 259 places for the result.
  const float X[4] = {0, 1, 2, 3}, Y[4] = {0, 1, 0, 1};
  float U[300], V[300];
  EXPECT_FALSE(graph::fit_curve(messages, 3, X, Y, 4, 86, U, V, 259));
  EXPECT_TRUE(said("Cannot SMOOTH: Mode out of proper range 1..2  29"));
  EXPECT_FALSE(graph::fit_curve(messages, 1, X, Y, 1, 86, U, V, 259));
  EXPECT_TRUE(said("Cannot SMOOTH: L = 1 or less  13"));
  // The count must agree exactly with the other arguments, so 250 is refused although the arrays
  // have room for 300.
  EXPECT_FALSE(graph::fit_curve(messages, 1, X, Y, 4, 86, U, V, 250));
  EXPECT_TRUE(said("Improper n value 250, wanted 259"));
  EXPECT_TRUE(said("n0 250, lm1 3,  m0 86  l0 4"));
  EXPECT_TRUE(said("Cannot SMOOTH: Improper N value  16"));
  // Two points: the straight segment.
  ASSERT_TRUE(graph::fit_curve(messages, 1, X, Y, 2, 4, U, V, 5));
  // The two points are (0, 0) and (1, 1), so V equals U along the whole segment. Its count is (2 -
  // 1) x 4 + 1 = 5.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(V[i], U[i], 1e-6);
}

// ---------------------------------------------------------------------------------------
// Graphs as a scientist makes them: every dataset drawn or reported, keys and error bars inside
// the axes, labels that can be read, the range from the data. Each case is read off the
// drawing's call log.

// Fonts whose characters are 0.5 wide and 0.7 high (in text heights), so that labels and key
// texts take room.
struct GraphLayoutTest : GraphTest {
  void SetUp() override {
    // Must come first: it writes the font files without measures, three of which are then
    // replaced. The marker font is left as the base class writes it.
    GraphTest::SetUp();
    std::map<int, MetricRecord> records;
    // Codes 33 to 126 are the printable characters of ASCII without the blank.
    for (int c = 33; c < 127; ++c) records[c] = MetricRecord{0.5f, 0, 0, 0.5f, 0.7f};
    for (const char* name : {"texcmr.fmt", "texcmmi.fmt", "texcmsy.fmt"})
      write_font_file(sys, name, metric_file(0.3f, 0.1f, 0.1f, records));
  }
  // Every point of a move or line before the axes are drawn.
  std::vector<XY> data_points() const {
    // Unlike polylines this also keeps single moves and joins everything into one list, because
    // the tests ask only whether any point leaves the axes.
    std::vector<XY> out;
    for (const std::string& line : rec.lines()) {
      if (line == "set_cap 1") break;
      double x = 0, y = 0;
      if (std::sscanf(line.c_str(), "move %lf %lf", &x, &y) == 2 ||
          std::sscanf(line.c_str(), "line_to %lf %lf", &x, &y) == 2)
        out.push_back({x, y});
    }
    return out;
  }
  // The segments drawn after the axes started: (x1, y1, x2, y2).
  std::vector<std::array<double, 4>> axis_segments() const {
    std::vector<std::array<double, 4>> out;
    bool axes = false;
    double mx = 0, my = 0;
    for (const std::string& line : rec.lines()) {
      if (line == "set_cap 1") axes = true;
      double x = 0, y = 0;
      if (std::sscanf(line.c_str(), "move %lf %lf", &x, &y) == 2) {
        // The current point is followed before the axes start as well, so that the first axis
        // segment has the right beginning.
        mx = x, my = y;
      } else if (std::sscanf(line.c_str(), "line_to %lf %lf", &x, &y) == 2) {
        if (axes) out.push_back({mx, my, x, y});
        mx = x, my = y;
      }
    }
    return out;
  }
  // The labels of the bottom axis: each starts at a move to the labels' line (y = -D on a
  // FULLSIZE graph of 10 x 10) and holds the characters drawn until the next; with the page x
  // of its first and last character.
  struct Label {
    std::string text;
    double first = 0, last = 0;
  };
  std::vector<Label> bottom_labels() const {
    const double D = 0.5 * 10.0 / 23;
    std::vector<Label> out;
    bool axes = false, open = false;
    double mx = 0;
    for (const std::string& line : rec.lines()) {
      if (line == "set_cap 1") {
        // The same entry opens each axis, so its second appearance marks the end of the bottom
        // one.
        if (axes) break;  // the second axis
        axes = true;
      }
      if (!axes) continue;
      double x = 0, y = 0;
      int font = 0, code = 0;
      if (std::sscanf(line.c_str(), "move %lf %lf", &x, &y) == 2) {
        mx = x;
        // Only a move to the labels' own line ends a label. The margin of 1e-5 allows for the
        // rounding of the log.
        if (std::fabs(y + D) < 1e-5) open = false;
      } else if (std::sscanf(line.c_str(), "char %d %d", &font, &code) == 2) {
        // A label is opened by its first character and not by the move, so moves that draw no text
        // give no empty labels.
        if (!open) out.push_back({"", mx, mx});
        open = true;
        out.back().text += static_cast<char>(code);
        out.back().last = mx;
      }
    }
    return out;
  }
};

TEST_F(GraphLayoutTest, GraphsPublishedWithoutHandTuning) {
  // Files of the cases.
  {
    std::string big;
    for (int i = 0; i <= 100; i += 10) big += std::to_string(i) + " " + std::to_string(i / 10.0 - 5) + "\n";
    write("big.dat", big);
    // An explicit length is needed, as the bytes after the first zero would otherwise be lost. The
    // file begins with two good rows, so its damage is met only part way.
    write("bin.dat", std::string("1 2\n3 4\n\x01\x02\0\xff\xfe 7 \0\0 8\n", 20));
    // Column c holds the last digit of c in each row, so the y values tell which column was read:
    // columns 21 and 101 hold 1, and column 102 holds 2.
    auto columns = [&](const char* name, int n) {
      std::string text;
      for (int r = 1; r <= 3; ++r) {
        text += std::to_string(r);
        for (int c = 2; c <= n; ++c) text += " " + std::to_string(c % 10);
        text += "\n";
      }
      write(name, text);
    };
    columns("c21.dat", 21);
    columns("c102.dat", 102);
    std::string huge;
    write("days.dat", [] {
      std::string t;
      for (int d = 0; d <= 6; ++d) t += std::to_string(1700000000 + 86400 * d) + " 5\n";
      return t;
    }());
    write("wide.dat", "0 1\n1900000 2\n");
    write("tiny.dat", "2e31 2e30\n5e31 5e30\n");
    write("e.dat", "1 9.5\n0.5 5\n");
    write("z.dat", "0 0\n1 1\n10 10\n");
  }
  auto key_rows = [] {
    Lines lines;
    for (int k = 1; k <= 20; ++k)
      lines.push_back("let d" + std::to_string(k) + " = " + std::to_string(k) + "/2 from 0 to 10");
    for (int k = 1; k <= 20; ++k)
      lines.push_back("d" + std::to_string(k) + " line key \"dataset " + std::to_string(k) + "\"");
    return lines;
  };
  // Without fixed axes the data alone decide the range, which the checks on window need. With them
  // data and page coordinates agree, which the checks on points need. The body comes last and can
  // change either axis.
  auto graph = [](Lines body, bool fixed) {
    Lines lines = {"size 10 10", "begin graph", "fullsize"};
    if (fixed) lines.insert(lines.end(), {"xaxis min 0 max 10", "yaxis min 0 max 10"});
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("end graph");
    return lines;
  };
  struct Case {
    // The check runs straight after its lines, while the log and the messages are still those of
    // this case.
    const char* name;
    Lines lines;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a BIGFILE alone sets the range from its file",
       graph({"d1 bigfile big.dat line"}, false),
       [&] {
         // The file has x from 0 to 100 and y from -5 to 5. Both end on whole steps, of 10 and 1,
         // so each range is widened by one step at both ends.
         EXPECT_DOUBLE_EQ(window().x_min, -10);
         EXPECT_DOUBLE_EQ(window().x_max, 110);
         EXPECT_DOUBLE_EQ(window().y_min, -6);
         EXPECT_DOUBLE_EQ(window().y_max, 6);
         ASSERT_EQ(polylines().size(), 1u);
         EXPECT_EQ(polylines()[0].size(), 11u);
       }},
      {"a BIGFILE of bytes that are not text is reported once and not drawn",
       graph({"d1 bigfile bin.dat line marker dot err 1"}, true),
       [&] {
         // The dataset asks for a line, markers and error bars, each of which needs the file, yet
         // the message may come only once.
         EXPECT_EQ(times_said("Data file {BIN.DAT} holds bytes that are not text"), 1);
         EXPECT_TRUE(polylines().empty());
       }},
      {"DATA gives the 21st column to d20",
       graph({"data c21.dat", "d20 line"}, true),
       [&] {
         ASSERT_EQ(polylines().size(), 1u);
         // Dataset d20 takes column 21, whose value is 1 in all three rows.
         expect_points(polylines()[0], {{1, 1}, {2, 1}, {3, 1}});
         EXPECT_FALSE(said("You must specify"));
       }},
      {"a column beyond the last dataset is reported with its number",
       graph({"data c102.dat", "d100 line"}, true),
       [&] {
         // The first column is x, so d100 takes column 101 and nothing is left to hold column 102.
         EXPECT_TRUE(said("Column 102 of data file {C102.DAT} and those after it are not read"));
         ASSERT_EQ(polylines().size(), 1u);
         expect_points(polylines()[0], {{1, 1}, {2, 1}, {3, 1}});
       }},
      {"LET keeps 100000 points",
       graph({"let d1 = x from 1 to 100000 step 1", "d1 line"}, false),
       [&] {
         // The last x is 100000, on a whole step of 10000, so the axis goes one step further. Lost
         // points would give a shorter range.
         EXPECT_DOUBLE_EQ(window().x_max, 110000);
         EXPECT_FALSE(said("Too many points"));
       }},
      {"a key of 20 rows is set in columns inside the axes",
       graph(key_rows(), true),
       [&] {
         // Starts at zero and is changed only by entries that begin with "box", so the last frame
         // drawn is kept. If there is none it stays zero, and the height check at the end fails.
         std::array<double, 4> frame{};
         for (const std::string& line : rec.lines())
           std::sscanf(line.c_str(), "box %lf %lf %lf %lf", &frame[0], &frame[1], &frame[2], &frame[3]);
         EXPECT_GE(frame[0], -1e-9);
         EXPECT_GE(frame[1], -1e-9);
         EXPECT_LE(frame[2], 10 + 1e-9);
         EXPECT_LE(frame[3], 10 + 1e-9);
         EXPECT_GT(frame[3] - frame[1], 1);
       }},
      {"a key without a box blanks nothing",
       graph({"let d1 = x from 1 to 9", "d1 line key \"a\"", "key pos bl nobox"}, true),
       [&] { EXPECT_EQ(rec.text().find("fill_box"), std::string::npos); }},
      {"error bars, herr bars and markers stay inside the axes",
       graph({"data e.dat", "d1 marker dot err 2 herr 2"}, true),
       [&] {
         for (const XY& p : data_points()) {
           EXPECT_GE(p.x, -1e-9) << p.x << " " << p.y;
           EXPECT_LE(p.y, 10 + 1e-9) << p.x << " " << p.y;
         }
         // The bar up from (1, 9.5) ends at the top, the one left from (0.5, 5) at x = 0.
         const std::string log = rec.text();
         // The full bar would end at 9.5 + 2 = 11.5, and the one to the left at 0.5 - 2 = -1.5.
         // Both are cut at the axes.
         EXPECT_NE(log.find("move 1 9.5\nline_to 1 10\n"), std::string::npos);
         EXPECT_NE(log.find("move 0.5 5\nline_to 0 5\n"), std::string::npos);
         // Markers and bars are cut at the axes' box.
         // (vertical bars, horizontal bars, markers).
         EXPECT_EQ(std::count(rec.lines().begin(), rec.lines().end(), "begin_clip"), 3);
         EXPECT_EQ(std::count(rec.lines().begin(), rec.lines().end(), "end_clip"), 3);
       }},
      {"each grid line is drawn once, so its dashes show",
       graph({"let d1 = x from 1 to 9", "d1 line", "yaxis grid", "yticks lstyle 4"}, true),
       [&] {
         // Counts the horizontal segments over the full width by height. The frame at 0 and 10 is
         // left out, which leaves the nine lines at 1 to 9. A second pass over a dashed line could
         // fill its gaps.
         std::map<double, int> lines;
         for (const auto& s : axis_segments())
           if (s[1] == s[3] && std::fabs(s[2] - s[0]) > 9.99 && s[1] > 0 && s[1] < 10) ++lines[s[1]];
         EXPECT_EQ(lines.size(), 9u);
         for (auto [y, count] : lines) EXPECT_EQ(count, 1) << "grid line at " << y;
       }},
      {"minor ticks fall between hand-set places",
       graph({"let d1 = x from 1 to 9", "d1 line", "yaxis min 0 max 110",
              "yplaces 0 25 50 75 100"}, false),
       [&] {
         const double minor = 10.0 / 23 / 5 / 2;
         std::vector<double> at;
         // Picks the segments that start on the y axis and have the length of a minor tick. The
         // axis shows 0 to 110 on 10 units of page, so a page height times 11 is the data value.
         for (const auto& s : axis_segments())
           if (s[0] == 0 && s[1] == s[3] && std::fabs(s[2] - minor) < 1e-5) at.push_back(s[1] * 11);
         ASSERT_EQ(at.size(), 4u);
         // One minor tick is expected midway between each pair of places: 12.5, 37.5, 62.5 and
         // 87.5. The rounding of the log is multiplied by 11 as well, hence the tolerance.
         for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 12.5 + 25 * i, 1e-3);
       }},
      {"labels of large x values: one form, told apart, thinned, all ticks kept",
       graph({"data days.dat", "d1 marker dot", "yaxis min 0 max 10"}, false),
       [&] {
         const std::vector<Label> labels = bottom_labels();
         ASSERT_GE(labels.size(), 3u);
         // The first value, 1.7e9, lies on a step and moves the range down to 1.6999e9. The last,
         // 1700518400, is rounded up to 1.7006e9. That makes seven steps and eight ticks, which
         // must all stay although half of the labels are dropped.
         EXPECT_EQ(bottom_ticks(rec).size(), 8u);  // 1.6999e9 to 1.7006e9 by 1e5
         const double width = 0.5 * 10.0 / 23;
         for (std::size_t i = 0; i < labels.size(); ++i) {
           EXPECT_EQ(labels[i].text.size(), labels[0].text.size()) << labels[i].text;
           EXPECT_NE(labels[i].text.find("e+09"), std::string::npos) << labels[i].text;
           if (i > 0) {
             EXPECT_NE(labels[i].text, labels[i - 1].text);
             // A character is 0.5 text heights wide, so the next label must begin beyond the right
             // edge of the last character before it.
             EXPECT_GT(labels[i].first, labels[i - 1].last + width) << labels[i].text;
           }
         }
         // Every second label, counted from a round one.
         ASSERT_EQ(labels.size(), 4u);
         EXPECT_EQ(labels[0].text, "1.7000e+09");
         EXPECT_EQ(labels[3].text, "1.7006e+09");
       }},
      {"labels that would mix fixed and exponent forms take exponents",
       graph({"data wide.dat", "d1 marker dot", "yaxis min 0 max 10"}, false),
       [&] {
         std::vector<Label> labels = bottom_labels();
         ASSERT_GE(labels.size(), 3u);
         // Zero is the exception: it is written as a plain 0 on an axis with exponents too.
         for (const Label& l : labels)
           if (l.text != "0") EXPECT_NE(l.text.find("e+0"), std::string::npos) << l.text;
       }},
      {"the range search starts from the first value",
       graph({"data tiny.dat", "d1 line"}, false),
       [&] {
         // Both minima are above 1e30, so a search that began at a fixed limit of that size would
         // miss them. The ratio is compared because an absolute tolerance means nothing for
         // numbers this large.
         EXPECT_NEAR(window().x_min / 1.5e31, 1, 1e-9);
         EXPECT_NEAR(window().y_min / 1.5e30, 1, 1e-9);
       }},
      {"the log axis message is given once for y and y2",
       graph({"data z.dat", "d1 line", "yaxis log min 0"}, false),
       [&] { EXPECT_EQ(times_said("FATAL ERROR, LOG AXIS WITH MIN OF ZERO***"), 1); }},
  };
  for (const Case& c : cases) {
    // The checks do not name their case, so the trace adds it to any failure inside them.
    SCOPED_TRACE(c.name);
    run(c.lines);
    // A failed ASSERT in a check leaves that check only, so the remaining cases are still run.
    c.check();
    EXPECT_EQ(ctx.graphics.gsave_depth(), 0);
  }
}

// A million rows of x, y and an error column, read whole, drawn with markers and error bars
// where they fall inside the axes, and counted in the memory in use while the graph lasts.
TEST_F(GraphTest, DataOfAMillionRowsIsReadWithinTheAllocatorsAccount) {
  const Lines graph = {"data million.dat", "d1 marker dot err d2", "d2 marker dot"};
  // The memory in use after the same graph of one row: what the run itself keeps.
  write("million.dat", "0 5 1\n");
  // The small run uses the same commands, so whatever the system keeps after a graph is already in
  // the figures taken next. Without it that would look like memory left behind by the large file.
  run_graph(graph);
  const std::int64_t before = ctx.memory.mem_in_use();
  // The peak so far, so that the rise measured below belongs to the large run. A point takes two
  // doubles and one byte, 17 bytes, which makes 34 million for two datasets of a million points.
  const std::int64_t high_before = ctx.memory.high_water_mark();
  std::string text;
  text.reserve(16'000'000);
  for (int i = 0; i < 1'000'000; ++i) text += std::to_string(i) + " 5 1\n";
  write("million.dat", text);
  text = {};
  run_graph(graph);
  EXPECT_FALSE(said("Too many points"));
  // Two datasets of a million points (x, y, missing) and the file's three million values.
  EXPECT_GT(ctx.memory.high_water_mark() - high_before, 2 * 17'000'000LL);
  // All memory for the points and the file's values must have been given back once the graph is
  // done.
  EXPECT_EQ(ctx.memory.mem_in_use(), before);
  // Points 0 to 10 are inside: each has its bar from 5 up to 6.
  const std::string log = rec.text();
  for (int x = 0; x <= 10; ++x)
    EXPECT_NE(log.find("move " + std::to_string(x) + " 5\nline_to " + std::to_string(x) + " 6\n"),
              std::string::npos) << x;
  // The point at x = 11 is outside the axes, so its bar must be missing from the log.
  EXPECT_EQ(log.find("move 11 5\nline_to 11 6\n"), std::string::npos);
}

// When memory runs out part way, the values read so far are kept and the old message is given.
TEST(DataFileMemory, RunningOutKeepsTheValuesReadSoFar) {
  TestSystem sys;
  FakeSystem heap;
  // Allocations go to the fake heap, but messages go to sys, where the test looks for them.
  Memory memory(heap, sys.context.messages, sys.context.abort);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += std::to_string(i) + " " + std::to_string(i) + "\n";
  sys.scratch.write("f.dat", text);
  graph::ScratchValues scratch(memory);
  // Counted from the allocations already made, so the first few still succeed and some values are
  // stored before memory runs out.
  heap.fail_from_allocation = heap.allocations + 6;
  graph::DataFileResult result =
      graph::read_data_file(sys.context.files, sys.context.messages, "f.dat", false, scratch);
  EXPECT_TRUE(result.opened);
  EXPECT_GT(scratch.size(), 0);
  // The file has 2000 rows of two values, so fewer than 4000 shows that reading did stop early.
  EXPECT_LT(scratch.size(), 4000);
  bool said = false;
  for (const std::string& m : sys.messages())
    if (m.find("Too many points in {f.dat}, reduce points, split file or use VAX KVEL") !=
        std::string::npos)
      said = true;
  EXPECT_TRUE(said);
  // The values kept after the failure still take memory, so they are released before the account
  // is checked.
  scratch.release();
  EXPECT_EQ(memory.mem_in_use(), 0);
}

}  // namespace
}  // namespace kvel::testing

namespace kvel::testing {
namespace {

TEST(AxisLabels, TextsOfPlaces) {
  struct Case {
    // The place t and the distance between ticks. The step matters because the decimals follow it:
    // 3 is "3" at step 1 and "3.0" at step 0.5.
    double t, step;
    int dpoints;
    const char* text;
  };
  // A rounding remainder such as 1e-17 on an axis with step 0.1 must read as zero. A dpoints above
  // 0 sets the number of decimals itself: 2.5 becomes "2.50".
  const Case cases[] = {
      {0, 1, 0, "0"},          {10, 1, 0, "10"},        {3, 1, 0, "3"},
      {3, 0.5, 0, "3.0"},      {2.5, 0.5, 0, "2.5"},    {0, 0.1, 0, "0.0"},
      {0.1, 0.1, 0, "0.1"},    {1e-17, 0.1, 0, "0.0"},  {2e6, 1e6, 0, "2e+06"},
      {1.5e6, 5e5, 0, "1.5e+06"}, {-3, 1, 0, "-3"},     {2.5, 2.5, 2, "2.50"},
      {0, 2.5, 2, "0.00"},     {1e-7, 1e-7, 0, "1e-07"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(graph::linear_label(c.t, c.step, c.dpoints), c.text) << c.t << " step " << c.step;
  // The labels of one axis: one form, the fewest decimals that tell neighbours apart.
  struct AxisCase {
    std::vector<double> places;
    double step;
    std::vector<std::string> texts;
  };
  // One place that needs an exponent brings all the others except zero to that form, so 500000
  // becomes "5.0e+05" beside 1.5e+06. Near 1.7e9 a step of 1e5 changes the fourth decimal, so four
  // are shown.
  const AxisCase axes[] = {
      {{0, 0.5, 1}, 0.5, {"0.0", "0.5", "1.0"}},  // the usual rule holds: kept
      {{0, 500000, 1e6, 1.5e6}, 5e5, {"0", "5.0e+05", "1.0e+06", "1.5e+06"}},
      {{1.6999e9, 1.7e9, 1.7001e9}, 1e5, {"1.6999e+09", "1.7000e+09", "1.7001e+09"}},
      {{1.0000001, 1.0000002}, 1e-7, {"1.0000001", "1.0000002"}},
      {{0, 1e6, 2e6}, 1e6, {"0", "1e+06", "2e+06"}},
      {{0, 2.5, 5}, 2.5, {"0.0", "2.5", "5.0"}},
  };
  for (const AxisCase& c : axes)
    EXPECT_EQ(graph::linear_labels(c.places, c.step, 0), c.texts) << c.texts.front();
  EXPECT_EQ(graph::log_label(1, true, 1), "10\\sup {0}");
  EXPECT_EQ(graph::log_label(1000, false, 1), "10\\sup {3}");
  EXPECT_EQ(graph::log_label(0.01, false, 1), "10\\sup {-2}");
  // 20 is not a power of ten. With the flag set it gives its leading digit at 0.7 of the text
  // height, 0.7 x 0.5 = 0.35, and without it no text at all. Powers of ten are written with their
  // exponent either way.
  EXPECT_EQ(graph::log_label(20, true, 0.5), "{\\sethei{0.35}2}");
  EXPECT_EQ(graph::log_label(20, false, 0.5), "");
}

}  // namespace
}  // namespace kvel::testing
