// PNG encoding of a drawn page: the row filters none, sub and up at several deflate levels
// through platform::encode_png, beside libpng with unfiltered rows at zlib level 6 (KVEL's
// writer before) and cairo's own writer (libpng's adaptive filters at level 6), in time per
// page and bytes (the "bytes" counter). The page is 16 x 12 cm at 300 dpi: text in a few
// sizes, thin and thick lines, filled shapes, a grey fill; or the PNG named by KVEL_BENCH_PNG.
// encode_png writes over the picture it encodes, so each pass encodes a fresh copy (the copy
// is not timed).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

struct PageCopy {
  std::vector<std::uint8_t> bytes;
  kvel::platform::RgbPicture picture;
  explicit PageCopy(cairo_surface_t* s) {
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(s));
    const int height = cairo_image_surface_get_height(s);
    bytes.resize(stride * static_cast<std::size_t>(height));
    picture = {cairo_image_surface_get_width(s), height, bytes.data(), stride, 300};
    refresh(s);
  }
  void refresh(cairo_surface_t* s) {
    std::memcpy(bytes.data(), cairo_image_surface_get_data(s), bytes.size());
  }
};

void encode(benchmark::State& state) {
  cairo_surface_t* s = page();
  PageCopy copy(s);
  kvel::platform::PngCompression compression{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  std::size_t bytes = 0;
  kvel::platform::PngBytesTo counting([&](const std::uint8_t*, std::size_t n) {
    bytes += n;
    return true;
  });
  for (auto _ : state) {
    state.PauseTiming();
    copy.refresh(s);
    bytes = 0;
    state.ResumeTiming();
    kvel::platform::encode_png(copy.picture, counting, compression);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(encode)
    ->ArgNames({"filter", "level"})
    ->ArgsProduct({{0, 1, 2}, {1, 3, 6, 9}})
    ->Unit(benchmark::kMillisecond);

void count_png(png_structp png, png_bytep, png_size_t length) {
  *static_cast<std::size_t*>(png_get_io_ptr(png)) += length;
}

// libpng: RGB rows from the 32-bit pixels by its own transforms, unfiltered, zlib level 6.
void libpng_writer(benchmark::State& state) {
  cairo_surface_t* s = page();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, count_png, nullptr);
    const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; ++y)
      png_write_row(png, cairo_image_surface_get_data(s) +
                             static_cast<std::size_t>(y) * cairo_image_surface_get_stride(s));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(libpng_writer)->Unit(benchmark::kMillisecond);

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
