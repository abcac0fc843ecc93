// The file devices in process: what the PostScript device writes for the core's calls, how
// the pen follows saved states, lines that stream in pieces, numbers that must not reach a
// file, and files that fail to be written. The pictures themselves are compared across the
// formats by output_formats_test.sh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "device/page_output.h"
#include "device/vector_device.h"
#include "graphics/paths.h"
#include "main/file_output.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

struct FileDeviceTest : ::testing::Test {
  TestSystem sys;
  Context& ctx = sys.context;
  GraphicsState& g = sys.context.graphics;
  std::unique_ptr<VectorDevice> device;

  void open(const std::string& name, double w = 10, double h = 10) {
    std::string why;
    device = make_output_device(ctx, sys.scratch.file(name), OutputOptions{}, why);
    ASSERT_TRUE(device) << why;
    ctx.device = device.get();
    g.G_OPEN(w, h);
  }
  void close() {
    g.close_page();
    ctx.device = &ctx.screen_device;
  }
  std::string messages() const {
    std::string all;
    for (int i = 1; i <= sys.context.messages.stored_count(); ++i)
      all += std::string(sys.context.messages.stored_line(i)) + "\n";
    return all;
  }
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(FileDeviceTest, PathsBecomePostScriptOperatorsOneForOneAndNoNaNReachesTheFile) {
  open("lines.ps");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  g.move_to(1, 1);
  g.line_to(2, 1);
  g.line_to(nan, 2);
  g.line_to(3, inf);
  g.line_to(4, 4);
  bezier(ctx.graphics, 5, 5, 6, nan, 7, 4);
  bezier(ctx.graphics, 5, 5, 6, 6, 7, 7);
  g.end_line();
  close();
  ASSERT_TRUE(device->written()) << device->failure();
  std::string ps = sys.scratch.read("lines.ps");
  EXPECT_NE(ps.find("1 1 m 2 1 l 4 4 l 5 5 6 6 7 7 c"), std::string::npos) << ps;
  for (const char* bad : {"nan", "NaN", "inf", "e+"}) EXPECT_EQ(ps.find(bad), std::string::npos) << bad;
  EXPECT_EQ(ps.rfind("%%EOF\n"), ps.size() - 6);
}

TEST_F(FileDeviceTest, ALongLineStreamsInPiecesWithItsDashesRunningOn) {
  open("long.ps");
  g.set_line_style("3");
  g.move_to(0, 1);
  const int segments = 5000;
  for (int i = 1; i <= segments; ++i) g.line_to(i * 0.001, 1);
  g.end_line();
  close();
  std::string ps = sys.scratch.read("long.ps");
  const std::size_t pieces = (segments + VectorDevice::kLineChunk - 1) / VectorDevice::kLineChunk;
  EXPECT_EQ(count(ps, "\ns\n"), pieces);
  EXPECT_EQ(count(ps, " d \n"), pieces);
  // The second piece starts its pattern where the first left it: 1999 segments of 0.001 cm
  // in a period of 0.24 cm.
  EXPECT_NE(ps.find("[0.12 ] 0.079 d"), std::string::npos);
}

// Separate lines of one pen go into one stroke as sub-paths (a million error bars are not a
// million strokes), each starting its dashes afresh; a line going on from a stroked piece is
// stroked at its end, so the next line's dashes start afresh too.
TEST_F(FileDeviceTest, LinesOfOnePenShareAStrokeAndStartTheirDashesAfresh) {
  open("bars.ps");
  g.set_line_style("3");
  const int bars = 3000;
  for (int i = 0; i < bars; ++i) {
    g.move_to(i * 0.001, 1);
    g.line_to(i * 0.001, 2);
  }
  g.end_line();
  close();
  std::string ps = sys.scratch.read("bars.ps");
  EXPECT_EQ(count(ps, " l "), static_cast<std::size_t>(bars));
  const std::size_t strokes = count(ps, "\ns\n");
  EXPECT_GE(strokes, 1u);
  EXPECT_LE(strokes, static_cast<std::size_t>(2 * bars / VectorDevice::kLineChunk + 1));
  EXPECT_EQ(ps.find("] 0.0"), std::string::npos) << "every dash pattern starts at 0";

  open("after.ps");
  g.set_line_style("3");
  g.move_to(0, 1);
  for (int i = 1; i <= 2500; ++i) g.line_to(i * 0.001, 1);
  g.move_to(0, 2);
  g.line_to(1, 2);
  g.end_line();
  close();
  ps = sys.scratch.read("after.ps");
  const std::size_t last_dash = ps.rfind(" d \n");
  ASSERT_NE(last_dash, std::string::npos);
  EXPECT_NE(ps.rfind("] 0 d \n"), std::string::npos);
  EXPECT_EQ(ps.rfind("] 0 d \n") + 3, last_dash) << ps.substr(last_dash - 20, 40);
}

TEST_F(FileDeviceTest, ThePenFollowsNestedSavedStates) {
  open("saved.ps");
  g.set_color(0x01FF0000);
  g.set_line_width(0.3);
  g.gsave();
  g.set_color(0x010000FF);
  g.set_line_width(0.05);
  g.gsave();
  g.set_color(0x0100FF00);
  g.move_to(1, 1);
  g.line_to(2, 1);
  g.grestore();
  g.move_to(1, 2);
  g.line_to(2, 2);
  g.grestore();
  g.move_to(1, 3);
  g.line_to(2, 3);
  g.end_line();
  close();
  std::string ps = sys.scratch.read("saved.ps");
  std::size_t green = ps.find("0 1 0 rg"), blue = ps.find("0 0 1 rg"), red = ps.find("1 0 0 rg");
  ASSERT_NE(green, std::string::npos);
  ASSERT_NE(blue, std::string::npos);
  ASSERT_NE(red, std::string::npos);
  EXPECT_LT(green, blue);
  EXPECT_LT(blue, red);
  EXPECT_NE(ps.find("0.05 w", green), std::string::npos);
  EXPECT_NE(ps.find("0.3 w", blue), std::string::npos);
  EXPECT_NE(ps.find("1 3 m 2 3 l", red), std::string::npos);
}

TEST(DashPatterns, BadStylesAndUnitsGiveSolidLines) {
  struct Case {
    const char* style;
    double unit;
    std::vector<double> dashes;
  } cases[] = {
      {"", 0.1, {}},
      {"1", 0.1, {}},
      {"0", 0.1, {}},
      {"000", 0.1, {}},
      {"3", 0.1, {0.3}},
      {"4x2", 0.5, {2, 1}},
      {"12", 0, {}},
      {"12", -1, {}},
      {"12", std::numeric_limits<double>::quiet_NaN(), {}},
      {"12", std::numeric_limits<double>::infinity(), {}},
  };
  for (const Case& c : cases) {
    std::vector<double> got = dash_pattern(c.style, c.unit);
    ASSERT_EQ(got.size(), c.dashes.size()) << c.style << " " << c.unit;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.dashes[i]) << c.style;
  }
}

TEST_F(FileDeviceTest, ZeroAndHugeWidthsAreSane) {
  open("widths.ps");
  g.set_line_width(0);
  g.move_to(1, 1);
  g.line_to(2, 1);
  g.set_line_width(1e300);
  g.line_to(2, 2);
  g.end_line();
  close();
  std::string ps = sys.scratch.read("widths.ps");
  EXPECT_NE(ps.find("0.0088 w"), std::string::npos);  // 0.25 pt
  // Cut to the diagonal of the 10 x 10 cm page, and said.
  EXPECT_NE(ps.find("14.1421 w"), std::string::npos);
  EXPECT_NE(messages().find("wider than the page's diagonal"), std::string::npos);
}

TEST(PathBuilderTest, ReverseWalksEachSubPathBack) {
  PathBuilder path;
  path.move_to(0, 0);
  path.line_to(1, 0);
  path.line_to(1, 1);
  path.close();
  path.move_to(5, 5);
  path.curve_to(6, 6, 7, 6, 8, 5);
  path.reverse();
  const std::vector<PathElement>& e = path.elements();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].op, PathOp::Move);
  EXPECT_EQ(e[0].v[0], 1);
  EXPECT_EQ(e[0].v[1], 1);
  EXPECT_EQ(e[1].v[0], 1);
  EXPECT_EQ(e[1].v[1], 0);
  EXPECT_EQ(e[2].v[0], 0);
  EXPECT_EQ(e[3].op, PathOp::Close);
  EXPECT_EQ(e[4].op, PathOp::Move);
  EXPECT_EQ(e[4].v[0], 8);
  EXPECT_EQ(e[5].op, PathOp::Curve);
  EXPECT_EQ((std::array<double, 6>{7, 6, 6, 6, 5, 5}), e[5].v);
}

TEST_F(FileDeviceTest, IncludedPostScriptIsVerbatimAndAnEpsFileIsWrappedAsADocument) {
  open("inc.eps", 10, 10);
  g.move_to(1, 1);
  g.line_to(2, 2);
  g.translate(2, 3);
  device->device_ps_line("/VELSTATE save def \n");
  device->device_ps_line("%%BoundingBox: 0 0 1 1\n");
  EpsPlacement placement{0, 0, 100, 50, Matrix::translation(5, 5) * Matrix::scaling(0.02, 0.02)};
  EXPECT_TRUE(device->device_embed_eps("%!PS-Adobe-3.0 EPSF-3.0\nnewpath 0 0 moveto 100 50 lineto stroke\n",
                                       placement));
  close();
  std::string eps = sys.scratch.read("inc.eps");
  EXPECT_NE(eps.find("KVbase setmatrix [1 0 0 1 2 3 ] concat\n/VELSTATE save def \n"), std::string::npos);
  std::size_t begin = eps.find("%%BeginDocument:");
  std::size_t body = eps.find("newpath 0 0 moveto 100 50 lineto stroke\n");
  std::size_t end = eps.find("%%EndDocument\n");
  EXPECT_LT(eps.find("save def"), begin);
  EXPECT_NE(eps.find("[0.02 0 0 0.02 5 5 ] concat", eps.find("KVinc save")), std::string::npos);
  EXPECT_LT(begin, body);
  EXPECT_LT(body, end);
  EXPECT_NE(eps.find("KVinc restore", end), std::string::npos);
  // The box takes in the line (from 1 1), the included picture (to 7 6) and its corners in
  // points.
  EXPECT_NE(eps.find("%%BoundingBox: 28 28 199 171"), std::string::npos) << eps.substr(0, 200);
}

// Ghostscript reads the included picture where the placement puts it: a 100 x 50 pt filled
// rectangle scaled by 0.02 cm per point to 2 x 1 cm at (5, 5) cm, that is 141.7 141.7 to
// 198.4 170.1 points.
TEST_F(FileDeviceTest, GhostscriptFindsAnEmbeddedPictureWhereItWasPlaced) {
  open("placed.eps", 10, 10);
  EpsPlacement placement{0, 0, 100, 50, Matrix::translation(5, 5) * Matrix::scaling(0.02, 0.02)};
  ASSERT_TRUE(device->device_embed_eps(
      "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n0 0 100 50 rectfill\nshowpage\n%%EOF\n",
      placement));
  close();
  ASSERT_TRUE(device->written());
  std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" +
                        sys.scratch.file("placed.eps") + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
  EXPECT_EQ(pclose(pipe), 0) << said;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::size_t at = said.find("%%HiResBoundingBox:");
  ASSERT_NE(at, std::string::npos) << said;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x1, &y1, &x2, &y2), 4);
  EXPECT_NEAR(x1, 141.7, 1);
  EXPECT_NEAR(y1, 141.7, 1);
  EXPECT_NEAR(x2, 198.4, 1);
  EXPECT_NEAR(y2, 170.1, 1);
  EXPECT_NE(sys.scratch.read("placed.eps").find("%%BoundingBox: 141 141 199 171"), std::string::npos);
}

TEST_F(FileDeviceTest, DeviceNamesSayWhetherTheyTakePostScript) {
  for (const OutputFormatInfo& info : kOutputFormats) {
    const bool postscript = info.format == OutputFormat::Eps || info.format == OutputFormat::Ps;
    EXPECT_EQ(std::string(info.device_name).find("PS") != std::string::npos, postscript)
        << info.device_name;
  }
  open("name.svg");
  EXPECT_EQ(g.device_name(), "SVG, CAIRO");
  EXPECT_EQ(ctx.expressions.evaluate_text("device$()").formatted(), "string \"SVG, CAIRO\"");
  close();
  EXPECT_FALSE(format_for_file("x.gif"));
  EXPECT_FALSE(format_for_file("dir.pdf/x"));
  EXPECT_EQ(format_for_file("X.PDF")->format, OutputFormat::Pdf);
}

// A file that cannot be written completely is reported and not left under its name.
TEST_F(FileDeviceTest, AFailedWriteLeavesNoFileAndSaysWhy) {
  struct Case {
    const char* name;
    const char* file;
    int FaultyFileSystem::*fault;
  } cases[] = {
      {"create", "a.eps", &FaultyFileSystem::fail_creates},
      {"write", "b.eps", &FaultyFileSystem::fail_writes},
      {"write", "c.pdf", &FaultyFileSystem::fail_writes},
      {"write", "d.png", &FaultyFileSystem::fail_writes},
      {"flush", "e.svg", &FaultyFileSystem::fail_flushes},
      {"rename", "f.ps", &FaultyFileSystem::fail_renames},
  };
  for (const Case& c : cases) {
    sys.files.*c.fault = 1;
    open(c.file);
    for (int i = 0; i < 200; ++i) {
      g.move_to(i * 0.01, 0);
      g.line_to(5, 5);
    }
    close();
    EXPECT_FALSE(device->written()) << c.name << " " << c.file;
    EXPECT_FALSE(device->failure().empty()) << c.name;
    EXPECT_FALSE(sys.scratch.exists(c.file)) << c.name;
    for (const auto& entry : std::filesystem::directory_iterator(sys.scratch.path()))
      EXPECT_EQ(entry.path().filename().string().find(".kvel-"), std::string::npos)
          << c.name << ": " << entry.path();
    sys.files.*c.fault = 0;
  }
}

}  // namespace
}  // namespace kvel::testing
