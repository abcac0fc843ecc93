// Smoothing of a dataset's line: Akima's local curve through the data points, with a fixed
// number of computed points between each two. Mode 1 treats y as a function of x; mode 2
// treats the points as a curve in the plane, parametrised along each chord.
#pragma once

#include <cstdint>
#include <vector>

namespace kvel {
class Messages;
}

namespace kvel::graph {

constexpr int kSmoothSteps = 260;         // subdivisions shared out among the chords
constexpr int kSmoothOutput = 300;        // room for the points of one curve
constexpr int kSmoothMaxInput = 200;      // more points than this are drawn as they are

// The points of a curve, shaped like a dataset's arrays.
struct CurvePoints {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<std::uint8_t> miss;
  int count = 0;
};

// The curve fitting proper: L data points X, Y give N = M (L - 1) + 1 curve points U, V (each
// array holds at least N values). Returns false, after its messages, when it refuses.
bool fit_curve(Messages& messages, int mode, const float* X, const float* Y, int L, int M,
               float* U, float* V, long N);

// Smooths `count` points (their missing points already dropped) in mode `mode_flag` + 1. With
// 2 < count <= 200 and a curve the fitting accepts, `points` receives the curve and the result
// is true; otherwise nothing changes.
bool smooth_points(Messages& messages, const double* x, const double* y, int count,
                   int mode_flag, CurvePoints& points);

}  // namespace kvel::graph
