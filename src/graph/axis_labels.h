// The texts of axis labels made from their places.
#pragma once

#include <string>
#include <vector>

namespace kvel::graph {

// The label of place t on a linear axis with tick step v; `dpoints` decimals when above 0.
std::string linear_label(double t, double v, int dpoints);
// The labels of the places of one linear axis with tick step v, all in one form: the labels
// of linear_label when they are all fixed and each reads back as its place; otherwise all fixed
// or all with exponents, with the fewest decimals (the same for every label) that give each
// place within a thousandth of the gap to its neighbour. `dpoints` above 0 is linear_label's.
std::vector<std::string> linear_labels(const std::vector<double>& places, double v, int dpoints);
// The label of place t on a logarithmic axis; `narrow` when the axis spans fewer than five
// decades; `height` the labels' text height. Empty when the place has no label.
std::string log_label(double t, bool narrow, double height);

}  // namespace kvel::graph
