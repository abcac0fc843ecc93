// Line drawing speed of the raster layer, in segments per second: short and long segments
// in every direction, solid, dashed and thick, copied and XORed, and segments whose far ends
// lie off the screen and are cut to it.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>

#include "platform/raster.h"

namespace {

using kvel::platform::LineStyle;
using kvel::platform::LineThickness;
using kvel::platform::Raster;
using kvel::platform::WriteMode;

constexpr int kSegmentsPerRound = 360;

// The end points of `kSegmentsPerRound` segments of `length` pixels fanned out around the
// screen's centre, one per degree.
struct Fan {
  std::array<double, kSegmentsPerRound> x1{}, y1{}, x2{}, y2{};
  Fan(double length, double centre_x, double centre_y) {
    for (int i = 0; i < kSegmentsPerRound; ++i) {
      double angle = i * std::numbers::pi / 180.0;
      x1[i] = centre_x - length / 2 * std::cos(angle);
      y1[i] = centre_y - length / 2 * std::sin(angle);
      x2[i] = centre_x + length / 2 * std::cos(angle);
      y2[i] = centre_y + length / 2 * std::sin(angle);
    }
  }
};

// Draws the fan over and over with the given settings and reports segments per second.
void draw_fan(benchmark::State& state, double length, LineStyle style, LineThickness thickness,
              WriteMode mode) {
  Raster raster;
  raster.init_graph(kvel::platform::kDetectDriver, 0);
  raster.set_line_style(style, 0, thickness);
  raster.set_write_mode(mode);
  Fan fan(length, raster.get_max_x() / 2.0, raster.get_max_y() / 2.0);
  int colour = 1;
  for (auto _ : state) {
    raster.set_color(colour);
    colour = colour % 15 + 1;
    for (int i = 0; i < kSegmentsPerRound; ++i) raster.line(fan.x1[i], fan.y1[i], fan.x2[i], fan.y2[i]);
    benchmark::DoNotOptimize(raster.get_pixel(320, 240));
  }
  state.SetItemsProcessed(state.iterations() * kSegmentsPerRound);
  state.counters["segments/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSegmentsPerRound),
                         benchmark::Counter::kIsRate);
}

void BM_ShortSolidSegments(benchmark::State& state) {
  draw_fan(state, 10, LineStyle::Solid, LineThickness::Normal, WriteMode::Copy);
}
void BM_LongSolidSegments(benchmark::State& state) {
  draw_fan(state, 400, LineStyle::Solid, LineThickness::Normal, WriteMode::Copy);
}
void BM_LongDashedSegments(benchmark::State& state) {
  draw_fan(state, 400, LineStyle::Dashed, LineThickness::Normal, WriteMode::Copy);
}
void BM_LongThickSegments(benchmark::State& state) {
  draw_fan(state, 400, LineStyle::Solid, LineThickness::Thick, WriteMode::Copy);
}
void BM_LongXorSegments(benchmark::State& state) {
  draw_fan(state, 400, LineStyle::Solid, LineThickness::Normal, WriteMode::Xor);
}
void BM_HugeClippedSegments(benchmark::State& state) {
  draw_fan(state, 1e12, LineStyle::Solid, LineThickness::Normal, WriteMode::Copy);
}

BENCHMARK(BM_ShortSolidSegments);
BENCHMARK(BM_LongSolidSegments);
BENCHMARK(BM_LongDashedSegments);
BENCHMARK(BM_LongThickSegments);
BENCHMARK(BM_LongXorSegments);
BENCHMARK(BM_HugeClippedSegments);

}  // namespace
