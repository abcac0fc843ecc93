// The cairo floor of the BIGFILE benchmark: the least a program can do to draw
// examples/graphs/bigfile.vel's line. It reads the same "x y" file, maps it into the same plot
// area of the same 16 x 12 cm page and strokes it with cairo directly, with the pen velrun
// gives a graph's line (0.25 pt, blue, butt caps, mitred joins), into a PNG at 300 dpi (white
// page, RGB, written by cairo) or a PDF. No axes, no labels: only the parse and the stroke.
//
//   cairo_floor png|pdf DATA OUT [POINTS_PER_STROKE]
//
// POINTS_PER_STROKE (default 8 for PNG, 2000 for PDF) is how many points each cairo_stroke
// takes; 0 strokes the whole line at once (cairo's stroker grows faster than the path).
#include <cairo-pdf.h>
#include <cairo.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPageWidth = 16;    // cm, bigfile.vel's size
constexpr double kPageHeight = 12;
constexpr double kDpi = 300;         // velrun's default resolution
constexpr double kCmPerInch = 2.54;
constexpr double kPointsPerInch = 72;
constexpr double kPenWidth = 0.25 / kPointsPerInch * kCmPerInch;  // cm
// The plot area of a 16 x 12 graph (70% of each side, centred) and bigfile.vel's ranges.
constexpr double kAreaLeft = 2.4, kAreaWidth = 11.2, kAreaBottom = 1.8, kAreaHeight = 8.4;
constexpr double kXMin = 0, kXMax = 100, kYMin = -5, kYMax = 5;

// The whole file in memory, then parsed with std::from_chars: as little as a parser can do.
bool read_points(const char* path, std::vector<double>& xy) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::string text;
  char block[1 << 16];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  const char* p = text.data();
  const char* const stop = text.data() + text.size();
  auto number = [&](double& value) {
    while (p < stop && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    const auto [end, error] = std::from_chars(p, stop, value);
    if (error != std::errc()) return false;
    p = end;
    return true;
  };
  for (;;) {
    double x, y;
    if (!number(x) || !number(y)) break;
    xy.push_back(kAreaLeft + (x - kXMin) / (kXMax - kXMin) * kAreaWidth);
    xy.push_back(kAreaBottom + (y - kYMin) / (kYMax - kYMin) * kAreaHeight);
  }
  return true;
}

// The line in strokes of `piece` points, each starting where the last ended.
void stroke_line(cairo_t* cr, const std::vector<double>& xy, std::size_t piece) {
  const std::size_t points = xy.size() / 2;
  if (points < 2) return;
  if (piece < 2) piece = points;
  std::size_t i = 0;
  while (i + 1 < points) {
    const std::size_t last = std::min(points - 1, i + piece - 1);
    cairo_move_to(cr, xy[2 * i], xy[2 * i + 1]);
    for (std::size_t k = i + 1; k <= last; ++k) cairo_line_to(cr, xy[2 * k], xy[2 * k + 1]);
    cairo_stroke(cr);
    i = last;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "png") != 0 && std::strcmp(argv[1], "pdf") != 0)) {
    std::fprintf(stderr, "usage: cairo_floor png|pdf DATA OUT [POINTS_PER_STROKE]\n");
    return 2;
  }
  const bool png = std::strcmp(argv[1], "png") == 0;
  const std::size_t piece = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : (png ? 8 : 2000);
  std::vector<double> xy;
  if (!read_points(argv[2], xy)) {
    std::fprintf(stderr, "cairo_floor: cannot read %s\n", argv[2]);
    return 1;
  }
  double scale;
  cairo_surface_t* surface;
  if (png) {
    scale = kDpi / kCmPerInch;
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kPageWidth * scale + 0.999),
                                         static_cast<int>(kPageHeight * scale + 0.999));
  } else {
    scale = kPointsPerInch / kCmPerInch;
    surface = cairo_pdf_surface_create(argv[3], kPageWidth * scale, kPageHeight * scale);
  }
  cairo_t* cr = cairo_create(surface);
  if (png) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_translate(cr, 0, kPageHeight * scale);
  cairo_scale(cr, scale, -scale);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_set_line_width(cr, kPenWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 10);
  stroke_line(cr, xy, piece);
  cairo_status_t status = cairo_status(cr);
  if (png && status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png(surface, argv[3]);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cairo_floor: %s\n", cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
