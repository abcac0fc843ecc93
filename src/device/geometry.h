// The plain geometry every layer from the devices up shares: a point and an upright box, in
// whatever units the user of each states (page centimetres, user units, text heights).
#pragma once

namespace kvel {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// An upright box; empty while xmin > xmax.
struct Box {
  double xmin = 0;
  double ymin = 0;
  double xmax = 0;
  double ymax = 0;
  bool empty() const { return xmin > xmax; }
};

}  // namespace kvel
