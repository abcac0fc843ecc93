// The plain geometry every layer from the devices up shares: a point and an upright box, in
// whatever units the user of each states (page centimetres, user units, text heights).
#pragma once

namespace kvel {

struct Point {
  double x = 0;
  double y = 0;
};

}  // namespace kvel
