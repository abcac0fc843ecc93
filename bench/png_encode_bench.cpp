// PNG encoding of a drawn page: each of PNG's row filters at several zlib levels through
// platform::encode_png, beside cairo's own writer (libpng's adaptive filters at level 6), in
// time per page and bytes (the "bytes" counter). The page is 16 x 12 cm at 300 dpi: text in
// a few sizes, thin and thick lines, filled shapes, a grey fill.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "platform/png_writer.h"

namespace {

constexpr int kWidth = 1890, kHeight = 1417;

// The page: the PNG named by KVEL_BENCH_PNG (a page KVEL drew, say) when set, else the one
// drawn here.
cairo_surface_t* page() {
  static cairo_surface_t* surface = []() -> cairo_surface_t* {
    if (const char* path = std::getenv("KVEL_BENCH_PNG")) {
      cairo_surface_t* loaded = cairo_image_surface_create_from_png(path);
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(loaded),
                                                      cairo_image_surface_get_height(loaded));
      cairo_t* cr = cairo_create(s);
      cairo_set_source_surface(cr, loaded, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_destroy(loaded);
      cairo_surface_flush(s);
      return s;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int line = 0; line < 40; ++line) {
      cairo_move_to(cr, 100, 80 + line * 30);
      cairo_set_font_size(cr, 14 + (line % 4) * 6);
      cairo_show_text(cr, "Typeset text: ligatures ff fi fl, alpha + beta <= gamma, x_n+1 = x_n^2 + c");
    }
    for (int i = 0; i < 60; ++i) {
      cairo_set_line_width(cr, 1 + (i % 5) * 2);
      cairo_move_to(cr, 50 + i * 30, kHeight - 50);
      cairo_curve_to(cr, 400, 200 + i * 10, 1200, kHeight - i * 20, kWidth - 50, 100 + i * 5);
      cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_rectangle(cr, 1200, 900, 500, 400);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
    cairo_arc(cr, 600, 1000, 200, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
  }();
  return surface;
}

void encode(benchmark::State& state) {
  cairo_surface_t* s = page();
  kvel::platform::RgbPicture picture{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                                     cairo_image_surface_get_data(s),
                                     static_cast<std::size_t>(cairo_image_surface_get_stride(s)), 300};
  kvel::platform::PngCompression compression{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    kvel::platform::encode_png(
        picture, [&](const std::uint8_t*, std::size_t n) { bytes += n; return true; }, compression);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(encode)
    ->ArgNames({"filter", "level"})
    ->ArgsProduct({{0, 1, 2, 4}, {1, 3, 6}})
    ->Unit(benchmark::kMillisecond);

cairo_status_t count(void* closure, const unsigned char*, unsigned int length) {
  *static_cast<std::size_t*>(closure) += length;
  return CAIRO_STATUS_SUCCESS;
}

void cairo_writer(benchmark::State& state) {
  cairo_surface_t* s = page();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    cairo_surface_write_to_png_stream(s, count, &bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(cairo_writer)->Unit(benchmark::kMillisecond);

}  // namespace
