// EPS inclusion: the outline on a device without PostScript, the picture scaled and moved into
// place on one with it, and the files that cannot be included.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "graphics/eps.h"
#include "main/interactive_wiring.h"
#include "platform/text_reader.h"

namespace kvel::testing {
namespace {

// The lines expected before a picture's own text, in order, written as the recorder stores them:
// the raw strings hold a backslash and an n, not a line break. They save the interpreter's state,
// define page operators such as showpage to do nothing, so that a picture cannot eject the page,
// and set line width, dash and colour to known values. Tests compare against the whole list or
// skip over its length.
const std::vector<std::string> kPrologue = {
    R"(ps_line "/VELSTATE save def \n")",
    R"(ps_line "gsave\n")",
    R"(ps_line "/a4small {} def /legal {} def\n")",
    R"(ps_line "/letter {} def /note {} def /copypage {} def \n")",
    R"(ps_line "/erasepage {} def /showpage {} def \n")",
    R"(ps_line "0 setgray 0 setlinecap 0 setlinewidth 0 setlinejoin\n")",
    R"(ps_line "10 setmiterlimit [] 0 setdash\n")",
};
// Undoes the prologue in reverse order: grestore pairs with its gsave, then restore takes back the
// state saved under VELSTATE.
const std::string kEpilogue = R"(ps_line "grestore VELSTATE restore \n")";

// Tests set the current point, choose the kind of device through rec.name, write a file into the
// scratch directory and call include(). What happened is then read from the recording, while g
// shows whether the point and transformation were left alone.
struct EpsTest : DrawingTest {
  void include(const std::string& name, double width, double height) {
    ctx.interactive->eps().include_eps(name, width, height);
  }
  // Keeps just the lines sent as PostScript, in the order recorded, so that boxes, moves and
  // messages do not disturb a comparison. An empty result means that not even the prologue was
  // sent.
  std::vector<std::string> ps_lines() const {
    std::vector<std::string> lines;
    for (const std::string& line : rec.lines())
      if (line.starts_with("ps_line")) lines.push_back(line);
    return lines;
  }
};

TEST_F(EpsTest, WithoutPostScriptTheSpaceIsOutlinedAndTheCurrentPointStays) {
  // No file is written and the device keeps the fixture's name, so the outline has to come from
  // the given size alone: from (2, 2) to (2 + 5, 2 + 3) = (7, 5). A missing file is not reported
  // on this path.
  g.move_to(2, 2);
  include("missing.eps", 5, 3);
  EXPECT_NE(log().find("box 2 2 7 5\n"), std::string::npos) << log();
  EXPECT_EQ(log().find("message"), std::string::npos) << log();
  expect_point(g.get_current_point(), 2, 2);
}

TEST_F(EpsTest, APostScriptDeviceGetsThePictureScaledToTheWidthWithItsCornerOnThePoint) {
  // A name beginning with PS is what makes these tests take the PostScript path.
  rec.name = "PS RECORDING";
  // The box is 100 wide and 50 high, with its lower left corner at (10, 20), away from the origin,
  // so a picture that is scaled but not moved would fail the test.
  sys.scratch.write("pic.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n"
                               "newpath 0 0 moveto\nshowpage\n");
  g.move_to(2, 2);
  // The corners of the picture's box on the page, while its lines are sent.
  struct Corners : RecordingObserver {
    explicit Corners(GraphicsState& g) : g(g) {}
    // Samples the transformation at the one moment it matters. It is undone before include()
    // returns, so asking g afterwards would give the identity.
    void recorded(std::string_view line) override {
      if (!line.starts_with("ps_line \"newpath")) return;
      corner = g.transform_point(10, 20);
      far_corner = g.transform_point(110, 70);
    }
    GraphicsState& g;
    Point corner, far_corner;
  } corners(g);
  rec.observe(&corners);
  // The name differs in case from the file written and must still be found. The height of 99 is
  // far from the true proportion, so using it would show in the far corner.
  include("PIC.EPS", 5, 99);
  // The observer is a local object, so it is detached once the corners are known.
  rec.observe(nullptr);
  const Point corner = corners.corner, far_corner = corners.far_corner;
  std::vector<std::string> expected = kPrologue;
  // The picture's own showpage is passed on unchanged; the prologue's empty definition is what
  // takes away its effect.
  expected.insert(expected.end(), {R"(ps_line "%!PS-Adobe-3.0 EPSF-3.0\n")",
                                   R"(ps_line "%%BoundingBox: 10 20 110 70\n")",
                                   R"(ps_line "newpath 0 0 moveto\n")", R"(ps_line "showpage\n")",
                                   kEpilogue});
  EXPECT_EQ(ps_lines(), expected);
  // Scale 5 / 100 = 0.05 both ways (the height is not used); (10, 20) lies on the point.
  expect_point(corner, 2, 2);
  // (110 - 10) * 0.05 = 5 and (70 - 20) * 0.05 = 2.5, added to the point (2, 2).
  expect_point(far_corner, 7, 4.5);
  expect_point(g.get_current_point(), 2, 2);
  // Whatever was saved and transformed for the picture has to be balanced again, or later drawing
  // would be scaled too.
  EXPECT_EQ(g.gsave_depth(), 0);
  EXPECT_TRUE(g.is_identity());
}

TEST_F(EpsTest, LongLinesArriveInPiecesAndBinaryBytesAsTheyAre) {
  rec.name = "PS";
  const std::string long_line(450, 'x');
  // The length is given because the bytes include a zero, at which a plain C string would end.
  const std::string binary("\x01\x00\xff\n", 4);
  sys.scratch.write("pic.eps", "%%BoundingBox: 0 0 100 50\n" + long_line + "\n" + binary);
  include("pic.eps", 5, 3);
  std::vector<std::string> lines = ps_lines();
  // The 450 characters split into 199 + 199 + 52, and the newline travels with the last piece.
  // Asserted, because the indexing below relies on the count.
  ASSERT_EQ(lines.size(), kPrologue.size() + 6);  // the box line, three pieces, the bytes, the end
  // Skips the prologue and the bounding box line that follows it.
  const std::size_t first = kPrologue.size() + 1;
  EXPECT_EQ(lines[first], "ps_line \"" + std::string(199, 'x') + "\"");
  EXPECT_EQ(lines[first + 1], "ps_line \"" + std::string(199, 'x') + "\"");
  EXPECT_EQ(lines[first + 2], "ps_line \"" + std::string(52, 'x') + "\\n\"");
  EXPECT_NE(lines[first + 3].find("\\n"), std::string::npos);  // the bytes, with their newline
  EXPECT_EQ(lines.back(), kEpilogue);
}

TEST_F(EpsTest, FilesThatCannotBeIncludedAreReportedAndSendNothing) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file at all
    std::string text;
    // Looked for anywhere in the log, so a case may give just the telling part of the message.
    const char* message;
  };
  // Apart from the first, each case writes a readable file whose box is absent, incomplete or
  // unusable. "Zero height" also separates its fields by colons, and in "the last line wins" a
  // good box is overridden by a later empty one.
  const Case cases[] = {
      {"missing", nullptr, "", "Unable to open input file {gone.eps} "},
      {"empty", "e.eps", "", "Invalid EPS file"},
      {"no bounding box", "e.eps", "%!PS\nshowpage\n", "Invalid EPS file"},
      {"text fields", "e.eps", "%%BoundingBox: a b c d\n", "Invalid EPS file"},
      {"deferred to the end and never given", "e.eps", "%%BoundingBox: (atend)\n",
       "Invalid EPS file"},
      {"too few fields", "e.eps", "%%BoundingBox: 0 0 100\n", "Invalid EPS file"},
      {"zero height", "e.eps", "%%BoundingBox:0:0:100:0\n", "Invalid EPS file"},
      {"not finite", "e.eps", "%%BoundingBox: 0 0 nan inf\n", "Invalid EPS file"},
      {"the last line wins", "e.eps", "%%BoundingBox: 0 0 10 10\n%%BoundingBox: 0 0 0 0\n",
       "Invalid EPS file"},
      {"binary bytes", "e.eps", std::string("\x00\xff\x1b%%Bound\n\x00\x00", 11),
       "Invalid EPS file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log has to be empty for each case, or a message of the previous one would satisfy the
    // search.
    rec.clear();
    rec.name = "PS";
    if (c.file) sys.scratch.write(c.file, c.text);
    g.move_to(3, 4);
    include(c.file ? c.file : "gone.eps", 5, 3);
    EXPECT_NE(log().find(c.message), std::string::npos) << log();
    // Not even the prologue may go out, so the box has to be judged before anything is sent;
    // otherwise the device would be left with an unclosed save.
    EXPECT_TRUE(ps_lines().empty()) << log();
    expect_point(g.get_current_point(), 3, 4);
    EXPECT_EQ(g.gsave_depth(), 0);
  }
  // The reason comes from the first case. It is looked for on the console, which the loop does not
  // clear, rather than in the device's log.
  EXPECT_NE(sys.console.find("Reason: No such file or directory"), std::string::npos)
      << sys.console;
}

TEST(EpsBoundingBox, FieldsAreSplitAtBlanksColonsAndTabs) {
  // A tab, a colon and a run of two blanks each count as one separator, 4e1 is read as 40, and a
  // fifth field is ignored.
  std::vector<std::string> lines = {"%%BoundingBox:\t1:2  3.5\t4e1 extra\n", "%%Title: x\n"};
  std::size_t next = 0;
  // The reader fills the line and returns true, or returns false when there are no more;
  // find_bounding_box pulls lines through it and needs no file.
  EpsBoundingBox box = find_bounding_box([&](std::string& line) {
    if (next == lines.size()) return false;
    line = lines[next++];
    return true;
  });
  EXPECT_DOUBLE_EQ(box.x1, 1);
  EXPECT_DOUBLE_EQ(box.y1, 2);
  EXPECT_DOUBLE_EQ(box.x2, 3.5);
  EXPECT_DOUBLE_EQ(box.y2, 40);
  EXPECT_TRUE(box.usable());
}

TEST(EpsBoundingBox, OnlyAFiniteUprightBoxOfSaneSizePlacesAPicture) {
  struct Case {
    EpsBoundingBox box;
    bool usable;
  } cases[] = {
      {{0, 0, 100, 50}, true},
      {{-1e6, -1e6, 1e6, 1e6}, true},
      {{110, 60, 10, 10}, false},  // inverted: the picture would be mirrored
      {{10, 60, 110, 10}, false},
      {{0, 0, 1e9, 1e9}, false},
      {{0, 0, 100, 0}, false},
      {{0, 0, std::nan(""), 10}, false},
      {{0, -HUGE_VAL, 10, 10}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.box.usable(), c.usable) << c.box.x1 << " " << c.box.y1 << " " << c.box.x2 << " " << c.box.y2;
}

// A DOS-binary EPS gives the section its header points to; a header pointing outside the
// file gives nothing; any other text is the PostScript itself.
TEST(EpsFileText, TheDosBinaryHeaderGivesItsPostScriptSection) {
  std::string header("\xC5\xD0\xD3\xC6", 4);
  // Writes a 32-bit number with its lowest byte first: 30 becomes 1E 00 00 00.
  auto word = [](std::uint32_t v) {
    std::string w;
    for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF);
    return w;
  };
  const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n";
  // 4 signature bytes, two words of 4 and 18 bytes of filling make 30, the offset given for the
  // section. The text after the section must not be returned with it.
  const std::string file = header + word(30) + word(ps.size()) + std::string(18, '\0') + ps + "TIFF";
  EXPECT_EQ(postscript_section(file), std::optional<std::string_view>(ps));
  EXPECT_EQ(postscript_section(header + word(30) + word(1000) + std::string(18, '\0') + ps),
            std::nullopt);
  // Offset 2 lies inside the file but inside the header itself, so it cannot be the start of a
  // section.
  EXPECT_EQ(postscript_section(header + word(2) + word(4) + std::string(18, '\0')), std::nullopt);
  // With just three signature bytes matching there is no header, and the whole text counts as
  // PostScript.
  EXPECT_EQ(postscript_section(header.substr(0, 3) + "x"), std::optional<std::string_view>(header.substr(0, 3) + "x"));
  // The signature is there, but the file ends before the offset and length words.
  EXPECT_EQ(postscript_section(header + "12"), std::nullopt);
}

TEST(EpsFileText, LinesEndInLfCrOrCrLfAndLongOnesComeInPieces) {
  // With pieces of at most 3 bytes, "c\r\n" just fits and keeps both end bytes together, while the
  // five x's split into "xxx" and "xx\r".
  const std::string text = "a\nb\rc\r\n" + std::string(5, 'x') + "\r";
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t at = 0;
  while (next_piece(text, at, 3, piece)) pieces.push_back(piece);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a\n", "b\r", "c\r\n", "xxx", "xx\r"}));
  at = 0;
  pieces.clear();
  // With CR as the sole line end, a reader that knew only LF would see one line beginning with
  // %!PS and miss the box.
  const std::string cr = "%!PS\r%%BoundingBox: 1 2 30 40\r1 0 0 setrgbcolor\r";
  EpsBoundingBox box = find_bounding_box([&](std::string& line) { return next_piece(cr, at, 189, line); });
  EXPECT_TRUE(box.usable());
  EXPECT_DOUBLE_EQ(box.y2, 40);
}

TEST(EpsScript, PostscriptCommandOutlinesThePictureOnTheScreen) {
  TestSystem sys;
  RecordingDevice rec;
  sys.context.device = &rec;
  sys.context.buffer.append_line("size 10 10");
  sys.context.buffer.append_line("amove 2 2");
  sys.context.buffer.append_line("postscript \"pic.eps\" 5 3");
  sys.context.buffer.append_line("aline 3 3");
  sys.context.driver.compile_and_run();
  const std::string log = rec.text();
  const std::size_t box = log.find("box 2 2 7 5\n");
  ASSERT_NE(box, std::string::npos) << log;
  // Searched from the box onwards, which proves that the script carried on after the picture.
  EXPECT_NE(log.find("line_to 3 3", box), std::string::npos) << log;
}

// The bounding box is looked for in the header (up to "%%EndComments") and, when that gives
// none it can use, in the trailer: never through the whole of a large picture, so a box
// buried in its middle is not found, and a file of zero bytes ends at once.
TEST_F(EpsTest, TheBoundingBoxComesFromTheHeaderOrTheTrailer) {
  // Lines of 100 bytes, more than three times the header's scan in all, so text after them is
  // beyond the reach of the header search.
  std::string body;
  while (body.size() < 3 * EpsInclusion::kHeaderScanBytes) body += std::string(99, 'x') + "\n";
  struct Case {
    const char* name;
    std::string text;
    bool usable;
  };
  // In the first case an empty box at the very end is not consulted, because the header already
  // gave a usable one. In the third, the box stands directly after "%%EndComments", close to the
  // start, and still does not count.
  const Case cases[] = {
      {"in the header", "%!PS\n%%BoundingBox: 0 0 100 50\n%%EndComments\n" + body +
                            "%%BoundingBox: 0 0 0 0\n", true},
      {"deferred to the trailer", "%!PS\n%%BoundingBox: (atend)\n%%EndComments\n" + body +
                                      "%%Trailer\n%%BoundingBox: 0 0 100 50\n%%EOF\n", true},
      {"after the header's end", "%!PS\n%%EndComments\n%%BoundingBox: 0 0 100 50\n" + body,
       false},
      {"buried in the middle", "%!PS\n" + body + "%%BoundingBox: 0 0 100 50\n" + body, false},
      {"zero bytes", std::string(4 * EpsInclusion::kHeaderScanBytes, '\0'), false},
  };
  rec.name = "PS";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec.clear();
    sys.scratch.write("big.eps", c.text);
    include("big.eps", 5, 3);
    // Checked in both directions: a usable box sends lines and no message, an unusable one gives
    // the message and sends nothing.
    EXPECT_EQ(log().find("Invalid EPS file") == std::string::npos, c.usable);
    EXPECT_EQ(!ps_lines().empty(), c.usable);
  }
}

// The abort key stops the copying of a large picture; the epilogue still closes it.
TEST_F(EpsTest, TheAbortKeyStopsTheCopyingOfALargePicture) {
  // The lines added below are 11 bytes long and fill twenty polling intervals, so there is plenty
  // left to copy when the key is seen.
  std::string text = "%!PS\n%%BoundingBox: 0 0 100 50\n";
  while (text.size() < 20 * platform::TextReader::kPollBytes) text += "0 0 moveto\n";
  sys.scratch.write("big.eps", text);
  rec.name = "PS";
  // The Escape key is queued before the copying starts and is waiting at the first poll.
  sys.keyboard.push(platform::key_for_char(27));
  include("big.eps", 5, 3);
  std::vector<std::string> lines = ps_lines();
  ASSERT_FALSE(lines.empty());
  // At 11 bytes a line this is what two polling intervals hold, about a tenth of the file.
  EXPECT_LT(lines.size(), 2 * platform::TextReader::kPollBytes / 11);
  EXPECT_EQ(lines.back(), kEpilogue);
  // The flag stays raised after the picture is closed, so the caller can still see the abort.
  EXPECT_EQ(ctx.abort.abort_flag(), 1);
}

}  // namespace
}  // namespace kvel::testing
