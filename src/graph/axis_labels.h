// The texts of axis labels made from their places.
#pragma once

#include <string>

namespace kvel::graph {

// The label of place t on a linear axis with tick step v; `dpoints` decimals when above 0.
std::string linear_label(double t, double v, int dpoints);
// The label of place t on a logarithmic axis; `narrow` when the axis spans fewer than five
// decades; `height` the labels' text height. Empty when the place has no label.
std::string log_label(double t, bool narrow, double height);

}  // namespace kvel::graph
