/*
 * Turns a marker code into one closed contour with a paint, ready for encode_shape. A table pairs
 * each code with figure and paint, and a helper builds the polygon or circle afresh on every call.
 */
#include "marker_shapes.h"

#include <array>
#include <cmath>

namespace kvel::fontbuild {

namespace {

enum class Figure { Triangle, Square, Diamond, Circle };

struct MarkerCode {
  int code;
  Figure figure;
  Paint paint;
};

// Searched by value, so row order is free. With fewer than 12 rows the rest would be zeroed, and
// code 0 would then give a filled triangle.
constexpr std::array<MarkerCode, 12> kMarkerCodes = {{
    {1, Figure::Triangle, Paint::Stroke},
    {2, Figure::Square, Paint::Stroke},
    {3, Figure::Diamond, Paint::Stroke},
    {4, Figure::Circle, Paint::Fill},
    {5, Figure::Triangle, Paint::Fill},
    {6, Figure::Square, Paint::Fill},
    {7, Figure::Diamond, Paint::Fill},
    {8, Figure::Circle, Paint::WhiteFillStroke},
    {9, Figure::Triangle, Paint::WhiteFillStroke},
    {10, Figure::Square, Paint::WhiteFillStroke},
    {11, Figure::Diamond, Paint::WhiteFillStroke},
    {12, Figure::Circle, Paint::Stroke},
}};

// The closed polygon through `points`.
Contour polygon(std::initializer_list<Pt> points) {
  Contour c;
  auto it = points.begin();
  // Needs at least one point, as the first is read unchecked.
  c.start = *it++;
  for (; it != points.end(); ++it) c.segments.push_back({false, {}, {}, *it});
  // Ends the contour on its start; encode_shape drops this line again because op 4 draws it.
  c.segments.push_back({false, {}, {}, c.start});
  return c;
}

// The circle of radius r about (cx, cy), counter-clockwise from its right, as four curves.
Contour circle(double cx, double cy, double r) {
  // For r = 500, k is about 276.1.
  const double k = r * 4.0 * (std::sqrt(2.0) - 1.0) / 3.0;  // control distance of a quarter arc
  Contour c;
  c.start = {cx + r, cy};
  c.segments = {
      {true, {cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}},
      {true, {cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}},
      {true, {cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}},
      {true, {cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}},
  };
  return c;
}

}  // namespace

// marker_shape: the figure of the code, painted as the table says.
std::optional<Shape> marker_shape(int code, double& width) {
  for (const MarkerCode& m : kMarkerCodes) {
    if (m.code != code) continue;
    Shape shape;
    shape.paint = m.paint;
    switch (m.figure) {
      case Figure::Triangle:
        shape.contours.push_back(polygon({{0, 0}, {1000, 0}, {500, 500 * std::sqrt(3.0)}}));
        break;
      case Figure::Square:
        shape.contours.push_back(polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}));
        break;
      case Figure::Diamond:
        // Half-diagonals of 700 give sides of about 990; the corners at x = -200 and 1200 lie
        // outside the advance width.
        shape.contours.push_back(polygon({{500, 0}, {1200, 700}, {500, 1400}, {-200, 700}}));
        break;
      case Figure::Circle:
        shape.contours.push_back(circle(500, 500, 500));
        break;
    }
    // Written only on a match; an unknown code leaves the caller's value untouched.
    width = 1000;
    return shape;
  }
  return std::nullopt;
}

}  // namespace kvel::fontbuild
