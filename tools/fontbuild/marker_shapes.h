// VELMARK, the marker font: twelve geometric shapes drawn from geometry written here, on a
// 1000-unit body. Codes 1-3 and 12 are outlined (stroked), 4-7 filled, 8-11 filled with white
// and then stroked, so that they hide what lies under them:
//   1 triangle   2 square   3 diamond   12 circle        (outlined)
//   4 circle     5 triangle 6 square    7 diamond        (filled)
//   8 circle     9 triangle 10 square   11 diamond       (white inside, outlined)
// The circle and square span 0-1000 both ways, the triangle is equilateral with side 1000
// (0 to 866 high), the diamond is the square turned by 45 degrees about (500, 700).
#pragma once

#include <optional>

#include "outline.h"

namespace kvel::fontbuild {

// The shape of marker code `code` with its advance width; nothing for a code without one.
std::optional<Shape> marker_shape(int code, double& width);

}  // namespace kvel::fontbuild
