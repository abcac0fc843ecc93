// The file devices in process: what the PostScript device writes for the core's calls, how
// the pen follows saved states, lines that stream in pieces, numbers that must not reach a
// file, and files that fail to be written. The pictures themselves are compared across the
// formats by output_formats_test.sh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <png.h>

#include "device/cairo_canvas.h"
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
  // Stays alive after close(), so a test can still ask written() and failure(). Declared after
  // sys, it is destroyed before the context it was made from.
  std::unique_ptr<VectorDevice> device;

  void open(const std::string& name, double w = 10, double h = 10) {
    std::string why;
    device = make_output_device(ctx.output_services(), sys.scratch.file(name), OutputOptions{}, why);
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
  // A segment or curve with one bad coordinate is dropped whole, and the path goes on from the
  // last good point: 2 1 is followed directly by 4 4.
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
  // "e+" catches large numbers printed with an exponent, such as 1e+06.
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
  const std::size_t piece = LineGrain::kVectorPiece;
  const std::size_t pieces = (segments + piece - 1) / piece;
  EXPECT_EQ(count(ps, "\ns\n"), pieces);
  EXPECT_EQ(count(ps, " d \n"), pieces);
  // The second piece starts its pattern where the first left it: 1999 segments of 0.001 cm
  // in a period of 0.24 cm.
  EXPECT_NE(ps.find("[0.12 ] 0.079 d"), std::string::npos);
}

// Reports go nowhere (the line tests draw nothing that is reported).
struct QuietReports : DeviceReports {
  void report(std::string_view) override {}
  void show_message(std::string_view) override {}
};

// A canvas that keeps the points of what it is given to stroke, with the line grain a test
// chooses.
struct StrokeLog : Canvas {
  explicit StrokeLog(LineGrain g, std::vector<std::vector<Point>>& out) : grain(g), strokes(out) {}
  bool begin(const OutputPage&) override { return true; }
  bool finish(const PageBox&) override { return true; }
  void abandon() override {}
  std::string error() const override { return ""; }
  void fill(const PathBuilder&, FillRule, const Rgb&) override {}
  void stroke(const PathBuilder& path, const Pen&, const Rgb&) override {
    strokes.emplace_back();
    for (const PathElement& e : path.elements()) strokes.back().push_back({e.v[0], e.v[1]});
  }
  void clip(const PathBuilder&, FillRule) override {}
  void save_clip() override {}
  void restore_clip() override {}
  LineGrain line_grain() const override { return grain; }
  LineGrain grain;
  std::vector<std::vector<Point>>& strokes;
};

double distance_to_segment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Lines of many points: a noisy trace that goes up and down within a small step of x (as a
// dense measurement does), a straight ramp and a spiral.
std::vector<Point> dense_line(const std::string& kind) {
  std::vector<Point> points;
  for (int i = 0; i <= 3000; ++i) {
    const double t = i / 3000.0;
    if (kind == "noise")
      points.push_back({1 + 0.2 * t, 5 + std::sin(t * 20) + ((i * 7919) % 13 - 6) * 0.05});
    else if (kind == "ramp")
      points.push_back({1 + 8 * t, 1 + 8 * t});
    else
      points.push_back({5 + 4 * t * std::cos(t * 60), 5 + 4 * t * std::sin(t * 60)});
  }
  return points;
}

// Long connected lines go to the canvas in pieces of its grain that join end to start; with a
// merge distance every point of the line lies within twice that distance of what is stroked,
// and straight or dense runs shrink to a few points; a dashed line keeps every point.
TEST(LineGrainTest, PiecesJoinAndMergedPointsStayOnTheLine) {
  struct Case {
    const char* kind;
    LineGrain grain;
    const char* style;
    bool fewer;  // at most a fifth of the points stroked
  };
  const double merge = 0.001;
  const Case cases[] = {
      {"noise", {16, merge}, "1", true},  {"ramp", {16, merge}, "1", true},
      {"spiral", {16, merge}, "1", false}, {"noise", {16, merge}, "3", false},
      {"noise", {2000, 0}, "1", false},     {"spiral", {2000, 0}, "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " piece " + std::to_string(c.grain.piece) + " style " +
                 c.style);
    std::vector<std::vector<Point>> strokes;
    VectorDevice device(std::make_unique<StrokeLog>(c.grain, strokes), "TEST",
                        std::make_unique<QuietReports>());
    device.device_open(10, 10);
    device.device_set_line_style(c.style);
    const std::vector<Point> points = dense_line(c.kind);
    for (std::size_t i = 1; i < points.size(); ++i)
      device.device_line_to(points[i - 1], points[i], i > 1);
    device.device_end_line();
    device.device_close();

    ASSERT_FALSE(strokes.empty());
    std::vector<Point> drawn;
    for (std::size_t k = 0; k < strokes.size(); ++k) {
      EXPECT_LE(strokes[k].size(), c.grain.piece + 3);
      if (k > 0) {
        EXPECT_EQ(strokes[k].front().x, strokes[k - 1].back().x);
        EXPECT_EQ(strokes[k].front().y, strokes[k - 1].back().y);
      }
      drawn.insert(drawn.end(), strokes[k].begin() + (k > 0 ? 1 : 0), strokes[k].end());
    }
    EXPECT_EQ(drawn.front().x, points.front().x);
    EXPECT_EQ(drawn.back().x, points.back().x);
    EXPECT_EQ(drawn.back().y, points.back().y);
    if (c.grain.merge == 0 || std::string(c.style) != "1") {
      EXPECT_EQ(drawn.size(), points.size());
    } else {
      double worst = 0;
      for (const Point& p : points) {
        double best = 1e9;
        for (std::size_t i = 1; i < drawn.size(); ++i)
          best = std::min(best, distance_to_segment(p, drawn[i - 1], drawn[i]));
        worst = std::max(worst, best);
      }
      EXPECT_LE(worst, 2 * merge + 1e-12);
      if (c.fewer) EXPECT_LT(drawn.size(), points.size() / 5);
    }
  }
}

// A canvas passing everything on to another, but asking for every point in long pieces: the
// picture a PNG had before lines were merged.
struct EveryPoint : Canvas {
  explicit EveryPoint(std::unique_ptr<Canvas> c) : inner(std::move(c)) {}
  bool begin(const OutputPage& page) override { return inner->begin(page); }
  bool finish(const PageBox& painted) override { return inner->finish(painted); }
  void abandon() override { inner->abandon(); }
  std::string error() const override { return inner->error(); }
  void fill(const PathBuilder& p, FillRule r, const Rgb& c) override { inner->fill(p, r, c); }
  void stroke(const PathBuilder& p, const Pen& pen, const Rgb& c) override {
    inner->stroke(p, pen, c);
  }
  void clip(const PathBuilder& p, FillRule r) override { inner->clip(p, r); }
  void save_clip() override { inner->save_clip(); }
  void restore_clip() override { inner->restore_clip(); }
  std::unique_ptr<Canvas> inner;
};

std::vector<unsigned char> grey_pixels(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<unsigned char> pixels;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_GRAY;
  pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

// A dense noisy line drawn to PNG with its points merged looks as it does with every point
// stroked: the pictures differ only in the grey of anti-aliased edges.
TEST_F(FileDeviceTest, AMergedPngLineIsThePictureOfEveryPoint) {
  OutputOptions options;
  options.dpi = 150;
  auto render = [&](const std::string& name, bool every_point) {
    std::unique_ptr<Canvas> canvas =
        std::make_unique<CairoCanvas>(ctx.files, sys.scratch.file(name), OutputFormat::Png, options);
    if (every_point) canvas = std::make_unique<EveryPoint>(std::move(canvas));
    VectorDevice device(std::move(canvas), "PNG", std::make_unique<QuietReports>());
    device.device_open(10, 10);
    device.device_set_line_width(0.02);
    Point last{1, 5};
    for (int i = 1; i <= 40000; ++i) {
      const double t = i / 40000.0;
      const Point p{1 + 8 * t, 5 + 3 * std::sin(t * 9) + ((i * 7919) % 101 - 50) * 0.004};
      device.device_line_to(last, p, i > 1);
      last = p;
    }
    device.device_end_line();
    device.device_close();
    ASSERT_TRUE(device.written()) << device.failure();
  };
  render("merged.png", false);
  render("every.png", true);
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const std::vector<unsigned char> a = grey_pixels(sys.scratch.file("merged.png"), w1, h1);
  const std::vector<unsigned char> b = grey_pixels(sys.scratch.file("every.png"), w2, h2);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  std::size_t inked = 0, apart = 0;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] < 128 || b[i] < 128) ++inked;
    const int d = std::abs(int(a[i]) - int(b[i]));
    worst = std::max(worst, d);
    if (d > 64) ++apart;
  }
  EXPECT_GT(inked, 1000u);
  EXPECT_LE(worst, 160);
  EXPECT_LE(apart, inked / 200);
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
  EXPECT_LE(strokes, static_cast<std::size_t>(2 * bars / LineGrain::kVectorPiece + 1));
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
  // The low three bytes are red, green and blue, so this value comes out as "1 0 0 rg".
  g.set_color(0x01FF0000);
  g.set_line_width(0.3);
  g.gsave();
  g.set_color(0x010000FF);
  g.set_line_width(0.05);
  g.gsave();
  // Only the colour changes at this level; the width of 0.05 carries over from the state around
  // it.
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
  // Red is set first but must appear last: a colour is written when a line is stroked with it, not
  // when it is set.
  std::size_t green = ps.find("0 1 0 rg"), blue = ps.find("0 0 1 rg"), red = ps.find("1 0 0 rg");
  ASSERT_NE(green, std::string::npos);
  ASSERT_NE(blue, std::string::npos);
  ASSERT_NE(red, std::string::npos);
  EXPECT_LT(green, blue);
  EXPECT_LT(blue, red);
  EXPECT_NE(ps.find("0.05 w", green), std::string::npos);
  // Searching from the blue line on proves that the outer grestore brought the width back, as an
  // earlier "0.3 w" would not count.
  EXPECT_NE(ps.find("0.3 w", blue), std::string::npos);
  EXPECT_NE(ps.find("1 3 m 2 3 l", red), std::string::npos);
}

TEST(DashPatterns, BadStylesAndUnitsGiveSolidLines) {
  // Each digit times the unit is one length and other characters are skipped: "4x2" at 0.5 gives 2
  // and 1. An empty result means solid, which is also what "1", all zeros, or a unit that is not
  // positive and finite give.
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
    // Compared with a tolerance of a few last digits, since 3 * 0.1 is not exactly 0.3 in binary.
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
  // Sub-paths keep their order and only their points turn round. The closed one now starts at its
  // last point, 1 1, and its Close stays at the end.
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
  // The control points swap places and the old start, 5 5, becomes the end point.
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
                                       placement).placed);
  close();
  std::string eps = sys.scratch.read("inc.eps");
  EXPECT_NE(eps.find("KVbase setmatrix [1 0 0 1 2 3 ] concat\n/VELSTATE save def \n"), std::string::npos);
  std::size_t begin = eps.find("%%BeginDocument:");
  std::size_t body = eps.find("newpath 0 0 moveto 100 50 lineto stroke\n");
  std::size_t end = eps.find("%%EndDocument\n");
  EXPECT_LT(eps.find("save def"), begin);
  EXPECT_NE(eps.find("[0.02 0 0 0.02 5 5 ] concat", eps.find("/KVEL$inc")), std::string::npos);
  EXPECT_LT(begin, body);
  EXPECT_LT(body, end);
  EXPECT_NE(eps.find("userdict /KVEL$end get exec", end), std::string::npos);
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
      placement).placed);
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
    // Comparing for equality checks both directions, so a format that is not PostScript must not
    // have "PS" in its name.
    EXPECT_EQ(std::string(info.device_name).find("PS") != std::string::npos, postscript)
        << info.device_name;
  }
  open("name.svg");
  EXPECT_EQ(g.device_name(), "SVG, CAIRO");
  EXPECT_EQ(ctx.expressions.evaluate_text("device$()").formatted(), "string \"SVG, CAIRO\"");
  close();
  EXPECT_FALSE(format_for_file("x.gif"));
  // Only the ending of the last path component decides, not a dot in a directory name; upper and
  // lower case are alike.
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
    // Set before open(), which still has to return a device when the create fails: the error shows
    // up only in written() and failure().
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
    // The scratch directory is shared by the cases, so a temporary file left under a ".kvel-" name
    // would be found here.
    for (const auto& entry : std::filesystem::directory_iterator(sys.scratch.path()))
      EXPECT_EQ(entry.path().filename().string().find(".kvel-"), std::string::npos)
          << c.name << ": " << entry.path();
    // Cleared so that the next case meets only its own fault.
    sys.files.*c.fault = 0;
  }
}

}  // namespace
}  // namespace kvel::testing

namespace kvel::testing {
namespace {

// -o onto what is already there: each target is drawn on with a small picture and checked
// afterwards. `before` makes the target, `after` looks at what became of it.
TEST_F(FileDeviceTest, OutputTargetsAreTreatedAsACarefulToolTreatsThem) {
  namespace fs = std::filesystem;
  const std::string old_bytes = "old picture\n";
  auto mode_of = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; };
  struct Case {
    const char* name;
    const char* file;
    std::function<void(FileDeviceTest&)> before;
    bool written;
    const char* reason;  // part of the failure, when not written
    std::function<void(FileDeviceTest&)> after;
  };
  const Case cases[] = {
      {"new", "new.eps", [](FileDeviceTest&) {}, true, "",
       [](FileDeviceTest& t) { EXPECT_EQ(t.sys.scratch.read("new.eps").rfind("%!PS", 0), 0u); }},
      {"existing keeps its mode", "old.eps",
       [&](FileDeviceTest& t) {
         t.sys.scratch.write("old.eps", old_bytes);
         fs::permissions(t.sys.scratch.file("old.eps"), fs::perms(0640));
       },
       true, "",
       [&](FileDeviceTest& t) {
         EXPECT_NE(t.sys.scratch.read("old.eps"), old_bytes);
         EXPECT_EQ(mode_of(t.sys.scratch.file("old.eps")), fs::perms(0640));
       }},
      {"read-only, also for root", "ro.eps",
       [&](FileDeviceTest& t) {
         t.sys.scratch.write("ro.eps", old_bytes);
         fs::permissions(t.sys.scratch.file("ro.eps"), fs::perms(0444));
       },
       false, "read-only file",
       [&](FileDeviceTest& t) { EXPECT_EQ(t.sys.scratch.read("ro.eps"), old_bytes); }},
      {"symbolic link", "link.eps",
       [&](FileDeviceTest& t) {
         fs::create_directory(t.sys.scratch.file("sub"));
         t.sys.scratch.write("sub/target.eps", old_bytes);
         fs::permissions(t.sys.scratch.file("sub/target.eps"), fs::perms(0600));
         fs::create_symlink("sub/target.eps", t.sys.scratch.file("link.eps"));
       },
       true, "",
       [&](FileDeviceTest& t) {
         EXPECT_TRUE(fs::is_symlink(t.sys.scratch.file("link.eps")));
         EXPECT_EQ(t.sys.scratch.read("sub/target.eps").rfind("%!PS", 0), 0u);
         EXPECT_EQ(mode_of(t.sys.scratch.file("sub/target.eps")), fs::perms(0600));
       }},
      {"dangling symbolic link", "dangling.eps",
       [&](FileDeviceTest& t) { fs::create_symlink("made.eps", t.sys.scratch.file("dangling.eps")); },
       true, "",
       [&](FileDeviceTest& t) {
         EXPECT_TRUE(fs::is_symlink(t.sys.scratch.file("dangling.eps")));
         EXPECT_EQ(t.sys.scratch.read("made.eps").rfind("%!PS", 0), 0u);
       }},
      {"symbolic links in a loop", "loop.eps",
       [&](FileDeviceTest& t) {
         fs::create_symlink("loop2.eps", t.sys.scratch.file("loop.eps"));
         fs::create_symlink("loop.eps", t.sys.scratch.file("loop2.eps"));
       },
       false, "Too many levels of symbolic links",
       [&](FileDeviceTest& t) { EXPECT_TRUE(fs::is_symlink(t.sys.scratch.file("loop.eps"))); }},
      {"hard link", "hard.eps",
       [&](FileDeviceTest& t) {
         t.sys.scratch.write("hard.eps", old_bytes);
         fs::create_hard_link(t.sys.scratch.file("hard.eps"), t.sys.scratch.file("other.eps"));
       },
       true, "",
       [&](FileDeviceTest& t) {
         EXPECT_EQ(fs::hard_link_count(t.sys.scratch.file("hard.eps")), 2u);
         EXPECT_EQ(t.sys.scratch.read("other.eps"), t.sys.scratch.read("hard.eps"));
         EXPECT_EQ(t.sys.scratch.read("other.eps").rfind("%!PS", 0), 0u);
       }},
      {"directory", "dir.eps",
       [&](FileDeviceTest& t) { fs::create_directory(t.sys.scratch.file("dir.eps")); }, false,
       "Is a directory",
       [&](FileDeviceTest& t) { EXPECT_TRUE(fs::is_directory(t.sys.scratch.file("dir.eps"))); }},
      {"full disk", "full.eps",
       [&](FileDeviceTest& t) {
         t.sys.scratch.write("full.eps", old_bytes);
         t.sys.files.fail_writes = 1;
       },
       false, "No space left on device",
       [&](FileDeviceTest& t) { EXPECT_EQ(t.sys.scratch.read("full.eps"), old_bytes); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before(*this);
    open(c.file);
    g.move_to(1, 1);
    g.line_to(5, 5);
    close();
    sys.files.fail_writes = 0;
    EXPECT_EQ(device->written(), c.written) << device->failure();
    if (!c.written) EXPECT_NE(device->failure().find(c.reason), std::string::npos) << device->failure();
    c.after(*this);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sys.scratch.path()))
      EXPECT_EQ(entry.path().filename().string().find(".kvel-"), std::string::npos) << entry.path();
  }
}

// A hard-linked file whose writing in place fails keeps the finished picture under its
// temporary name and says where.
TEST_F(FileDeviceTest, AHardLinkedFileThatCannotBeWrittenInPlaceKeepsThePicture) {
  namespace fs = std::filesystem;
  sys.scratch.write("hard.eps", "old\n");
  fs::create_hard_link(sys.scratch.file("hard.eps"), sys.scratch.file("other.eps"));
  auto draw = [&] {
    open("hard.eps");
    g.move_to(1, 1);
    g.line_to(5, 5);
    close();
  };
  sys.files.operations = 0;
  draw();
  ASSERT_TRUE(device->written());
  // The in-place copy ends with its flush and two closes; the second drawing's flush fails.
  const int total = sys.files.operations;
  sys.files.operations = 0;
  sys.files.fail_operation = total - 2;
  draw();
  EXPECT_FALSE(device->written());
  const std::string failure = device->failure();
  const std::string kept_in = "; the new file is kept in ";
  const std::size_t kept = failure.find(kept_in);
  ASSERT_NE(kept, std::string::npos) << failure;
  const std::string temporary = failure.substr(kept + kept_in.size());
  EXPECT_EQ(std::string(temporary, 0, sys.scratch.file("hard.eps.kvel-").size()),
            sys.scratch.file("hard.eps.kvel-"));
  ASSERT_TRUE(fs::exists(temporary));
  EXPECT_EQ(std::ifstream(temporary).get(), '%');
}

}  // namespace
}  // namespace kvel::testing

namespace kvel::testing {
namespace {

// The bytes of a kind-2 value: width, falling and rising spacing in hundredths of a cm.
TEST(HatchPatterns, TheBytesGiveWidthAndSpacingsAndOtherKindsGiveNone) {
  struct Case {
    std::uint32_t value;
    std::optional<Hatch> hatch;
  } cases[] = {
      {0x02000020, Hatch{Hatch::kThinnestWidth, 0.32, 0}},   // SHADE: rising lines
      {0x02002000, Hatch{Hatch::kThinnestWidth, 0, 0.32}},   // RSHADE: falling lines
      {0x02104040, Hatch{0.16, 0.64, 0.64}},                 // GRID4: crossed, wide
      {0x02100000, std::nullopt},                            // no lines
      {0x01000020, std::nullopt},
      {0xFF000000, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Hatch> got = hatch_of(c.value);
    ASSERT_EQ(got.has_value(), c.hatch.has_value()) << std::hex << c.value;
    if (!got) continue;
    EXPECT_NEAR(got->width, c.hatch->width, 1e-12);
    EXPECT_NEAR(got->rising, c.hatch->rising, 1e-12);
    EXPECT_NEAR(got->falling, c.hatch->falling, 1e-12);
  }
  // Strokes in a pattern stay the solid pattern grey.
  EXPECT_EQ(paint_of(0x02000020).rgb, (Rgb{kPatternGrey, kPatternGrey, kPatternGrey}));
}

// Lines lie on one grid from the page's origin, `spacing` apart, and a box too large for
// kMaxHatchLines gets fewer, wider spaced ones.
TEST(HatchPatterns, LinesLieOnOneGridAndAreBounded) {
  const Hatch shade{0.02, 0.5, 0};
  auto lines = hatch_lines(shade, 1, 1, 3, 2);
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) {
    EXPECT_NEAR(l[3] - l[1], l[2] - l[0], 1e-9);  // rising at 45 degrees
    const double c = (l[1] - l[0]) / (0.5 * std::sqrt(2.0));
    EXPECT_NEAR(c, std::round(c), 1e-9);  // on the page's grid
  }
  const auto many = hatch_lines(Hatch{0.02, 0.01, 0.01}, 0, 0, 500, 500);
  EXPECT_LE(many.size(), kMaxHatchLines);
  EXPECT_GT(many.size(), kMaxHatchLines / 2);
  EXPECT_TRUE(hatch_lines(shade, 3, 1, 1, 2).empty());
}

}  // namespace
}  // namespace kvel::testing
