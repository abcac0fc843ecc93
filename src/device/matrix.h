// A 3 x 3 affine transform held row by row. A point (x, y) maps to
// (m00·x + m01·y + m02, m10·x + m11·y + m12); the third row stays 0, 0, 1.
#pragma once

#include <array>
#include <cmath>

#include "device/geometry.h"

namespace kvel {

struct Matrix {
  std::array<std::array<double, 3>, 3> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  // The transform that changes nothing.
  static constexpr Matrix identity() { return Matrix{}; }

  // A shift by (dx, dy).
  static constexpr Matrix translation(double dx, double dy) {
    Matrix t;
    t.m[0][2] = dx;
    t.m[1][2] = dy;
    return t;
  }

  // A scaling by sx along x and sy along y about the origin.
  static constexpr Matrix scaling(double sx, double sy) {
    Matrix t;
    t.m[0][0] = sx;
    t.m[1][1] = sy;
    return t;
  }

  // A counter-clockwise turn by `radians` about the origin.
  static Matrix rotation(double radians) {
    Matrix t;
    t.m[0][0] = std::cos(radians);
    t.m[0][1] = -std::sin(radians);
    t.m[1][0] = std::sin(radians);
    t.m[1][1] = std::cos(radians);
    return t;
  }

  // The image of point (x, y).
  constexpr Point apply(double x, double y) const {
    return {m[0][0] * x + m[0][1] * y + m[0][2], m[1][0] * x + m[1][1] * y + m[1][2]};
  }

  // Exactly the identity, not just close to it.
  constexpr bool is_identity() const { return *this == Matrix{}; }

  friend constexpr bool operator==(const Matrix&, const Matrix&) = default;

  // The product a·b: the transform that applies b first and then a.
  friend constexpr Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix p;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += a.m[r][k] * b.m[k][c];
        p.m[r][c] = sum;
      }
    return p;
  }
};

}  // namespace kvel
