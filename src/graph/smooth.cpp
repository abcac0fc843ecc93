/*
 * Turns a short series of points into a denser curve, computed in single precision. smooth_points
 * screens the count, narrows the values to float, picks the subdivision and hands over to
 * fit_curve, which makes all its checks before it writes any output. The fit copies the data
 * points to every M-th place, derives a direction at each from the two chords on either side, and
 * fills the gaps with cubics. The caller's CurvePoints is touched only after the fit succeeds.
 */
#include "graph/smooth.h"

#include <cmath>
#include <cstring>

#include "graph/graph_texts.h"
#include "base/messages.h"

namespace kvel::graph {
namespace {

// A refusal: the text, then the length of its part after "Cannot SMOOTH: ".
bool refuse(Messages& messages, const char* text) {
  // For kSmoothL this is 28 - 15 = 13, the length of "L = 1 or less".
  long tail = static_cast<long>(std::strlen(text) - std::strlen(texts::kSmoothPrefix));
  messages.emit_message(texts::kSmoothRefusal, text, tail);
  return false;
}

// Chords k = -1 .. L + 1 (two virtual ones before the first point and after the last),
// stored at k + 2.
struct Chords {
  // The indices used are 1 to L + 3, so L + 4 slots suffice and slot 0 stays idle. b and m take
  // their size from a, which works only while a is declared before them.
  explicit Chords(int L) : a(static_cast<std::size_t>(L) + 4), b(a.size()), m(a.size()) {}
  float& A(int k) { return a[static_cast<std::size_t>(k + 2)]; }
  float& B(int k) { return b[static_cast<std::size_t>(k + 2)]; }
  float& S(int k) { return m[static_cast<std::size_t>(k + 2)]; }
  std::vector<float> a, b, m;
};

// The two virtual values at each end of `v`, by linear extrapolation.
template <typename Get>
void extrapolate(Get v, int L) {
  // The inner value must be set before the outer one, which is built from it: v(1) = 3 and v(2) =
  // 5 give v(0) = 1, then v(-1) = -1.
  v(0) = 2 * v(1) - v(2);
  v(-1) = 2 * v(0) - v(1);
  v(L) = 2 * v(L - 1) - v(L - 2);
  v(L + 1) = 2 * v(L) - v(L - 1);
}

// Mode 1 divides by the x step of every chord, so x must strictly rise or strictly fall; the first
// pair fixes the direction.
bool check_mode1(Messages& messages, const float* X, int L) {
  if (X[0] == X[1]) {
    messages.emit_message(texts::kSmoothIdentical1, X[0], X[1]);
    return refuse(messages, texts::kSmoothIdenticalX);
  }
  const bool increasing = X[1] > X[0];
  for (int i = 2; i < L; ++i) {
    const float before = X[i - 1], here = X[i];
    if (increasing ? before > here : before < here)
      return refuse(messages, texts::kSmoothSequence);
    if (before == here) {
      messages.emit_message(increasing ? texts::kSmoothIdenticalUp : texts::kSmoothIdenticalDown,
                            before, here);
      return refuse(messages, texts::kSmoothIdenticalX);
    }
  }
  return true;
}

// Only neighbours are compared, since a plane curve may return to an earlier point, but a chord of
// length zero has no direction.
bool check_mode2(Messages& messages, const float* X, const float* Y, int L) {
  for (int i = 1; i < L; ++i)
    if (X[i - 1] == X[i] && Y[i - 1] == Y[i]) return refuse(messages, texts::kSmoothIdenticalXY);
  return true;
}

}  // namespace

// fit_curve: the checks in their order, then the data points in place, the chords with their
// virtual ends, the direction at each point and the cubic between each two.
bool fit_curve(Messages& messages, int mode, const float* X, const float* Y, int L, int M,
               float* U, float* V, long N) {
  if (mode != 1 && mode != 2) return refuse(messages, texts::kSmoothMode);
  if (L < 2) return refuse(messages, texts::kSmoothL);
  if (M < 2) return refuse(messages, texts::kSmoothM);
  // M is widened before the multiplication so that the product is formed in long. With L = 5 and M
  // = 65 it is 261.
  const long expected = static_cast<long>(M) * (L - 1) + 1;
  if (N != expected) {
    messages.emit_message(texts::kSmoothNValue, N, expected);
    messages.emit_message(texts::kSmoothNDetail, N, static_cast<long>(L - 1),
                          static_cast<long>(M), static_cast<long>(L));
    return refuse(messages, texts::kSmoothN);
  }
  if (mode == 1 ? !check_mode1(messages, X, L) : !check_mode2(messages, X, Y, L)) return false;

  // Point k (1-based) sits at output position 1 + (k - 1) M.
  auto x = [&](int k) { return X[k - 1]; };
  auto y = [&](int k) { return Y[k - 1]; };
  // The inputs are read again further down, so U and V must not overlap X and Y.
  for (int k = 1; k <= L; ++k) {
    U[(k - 1) * M] = x(k);
    V[(k - 1) * M] = y(k);
  }

  Chords c(L);
  for (int k = 1; k <= L - 1; ++k) {
    c.A(k) = x(k + 1) - x(k);
    c.B(k) = y(k + 1) - y(k);
    if (mode == 1) c.S(k) = c.B(k) / c.A(k);
  }
  // Two points give one chord, but the extrapolation also reads chord 2. Repeating the first makes
  // all chords equal and the result a straight line.
  if (L == 2) {
    c.A(2) = c.A(1);
    c.B(2) = c.B(1);
    c.S(2) = c.S(1);
  }
  if (mode == 1) {
    extrapolate([&](int k) -> float& { return c.S(k); }, L);
  } else {
    extrapolate([&](int k) -> float& { return c.A(k); }, L);
    extrapolate([&](int k) -> float& { return c.B(k); }, L);
  }

  // Directions at the points: slopes t (mode 1) or unit vectors (cs, sn) (mode 2).
  std::vector<float> t(static_cast<std::size_t>(L) + 1), cs(t.size()), sn(t.size());
  for (int i = 1; i <= L; ++i) {
    if (mode == 1) {
      // Each weight is the slope change on the far side, so the direction leans to the side that
      // bends less: slopes 1, 1, 3, 5 give w1 = 2, w2 = 0 and t = 1.
      float w1 = std::fabs(c.S(i + 1) - c.S(i));
      float w2 = std::fabs(c.S(i - 1) - c.S(i - 2));
      // Without a bend on either side the quotient would be 0 / 0; equal weights give the mean, so
      // slopes 1, 1, 3, 3 yield 2.
      if (w1 + w2 == 0) w1 = w2 = 0.5f;
      t[static_cast<std::size_t>(i)] = (w1 * c.S(i - 1) + w2 * c.S(i)) / (w1 + w2);
    } else {
      // The cross product of two neighbouring chords takes the place of the slope difference and
      // is zero when they are parallel.
      float w1 = std::fabs(c.A(i) * c.B(i + 1) - c.A(i + 1) * c.B(i));
      float w2 = std::fabs(c.A(i - 2) * c.B(i - 1) - c.A(i - 1) * c.B(i - 2));
      // Weighting each chord by the other's length cancels their lengths, so the direction halves
      // the angle between them.
      if (w1 + w2 == 0) {
        w1 = std::hypot(c.A(i), c.B(i));
        w2 = std::hypot(c.A(i - 1), c.B(i - 1));
      }
      float dx = w1 * c.A(i - 1) + w2 * c.A(i);
      float dy = w1 * c.B(i - 1) + w2 * c.B(i);
      float length = std::hypot(dx, dy);
      // Opposite chords can cancel out; the direction then stays (0, 0) instead of becoming a
      // division by zero.
      if (length != 0) {
        dx /= length;
        dy /= length;
      }
      cs[static_cast<std::size_t>(i)] = dx;
      sn[static_cast<std::size_t>(i)] = dy;
    }
  }

  for (int i = 2; i <= L; ++i) {
    const auto p = static_cast<std::size_t>(i - 1), q = static_cast<std::size_t>(i);
    const int start = (i - 2) * M;  // output index of point i - 1
    if (mode == 1) {
      const float a = c.A(i - 1), m = c.S(i - 1);
      // These coefficients make the cubic rise by m * a over the chord and arrive with slope t[q],
      // so neighbouring pieces join without a kink.
      const float q2 = (3 * m - 2 * t[p] - t[q]) / a;
      const float q3 = (t[p] + t[q] - 2 * m) / (a * a);
      for (int j = 1; j <= M - 1; ++j) {
        const float d = static_cast<float>(j) * a / static_cast<float>(M);
        U[start + j] = x(i - 1) + d;
        V[start + j] = y(i - 1) + t[p] * d + q2 * d * d + q3 * d * d * d;
      }
    } else {
      const float a = c.A(i - 1), b = c.B(i - 1), r = std::hypot(a, b);
      // The same end conditions in each coordinate, with s running from 0 to 1: at s = 1 the
      // offset is (a, b) and the derivative is r times the direction at q.
      const float p2 = 3 * a - (2 * cs[p] + cs[q]) * r;
      const float p3 = a - r * cs[p] - p2;
      const float q2 = 3 * b - (2 * sn[p] + sn[q]) * r;
      const float q3 = b - r * sn[p] - q2;
      for (int j = 1; j <= M - 1; ++j) {
        const float s = static_cast<float>(j) / static_cast<float>(M);
        U[start + j] = x(i - 1) + r * cs[p] * s + p2 * s * s + p3 * s * s * s;
        V[start + j] = y(i - 1) + r * sn[p] * s + q2 * s * s + q3 * s * s * s;
      }
    }
  }
  return true;
}

// smooth_points: float copies of the points, the subdivision count M from 260 steps, and the
// curve returned when the fitting accepts it.
bool smooth_points(Messages& messages, const double* x, const double* y, int count,
                   int mode_flag, CurvePoints& points) {
  if (count > kSmoothMaxInput || count <= 2) return false;
  const int L = count;
  // Integer division, so N never exceeds 261. From 132 points on M drops to 1, which fit_curve
  // refuses with kSmoothM.
  const int M = kSmoothSteps / (L - 1);
  const long N = static_cast<long>(M) * (L - 1) + 1;
  std::vector<float> X(static_cast<std::size_t>(L)), Y(X.size());
  for (int k = 0; k < L; ++k) {
    X[static_cast<std::size_t>(k)] = static_cast<float>(x[k]);
    Y[static_cast<std::size_t>(k)] = static_cast<float>(y[k]);
  }
  std::vector<float> U(kSmoothOutput), V(kSmoothOutput);
  if (N > kSmoothOutput) return false;
  if (!fit_curve(messages, mode_flag + 1, X.data(), Y.data(), L, M, U.data(), V.data(), N))
    return false;
  points.count = static_cast<int>(N);
  points.x.assign(U.begin(), U.begin() + N);
  points.y.assign(V.begin(), V.begin() + N);
  points.miss.assign(static_cast<std::size_t>(N), 0);
  return true;
}

}  // namespace kvel::graph
