// The shapes the graphics core builds on its line model: circular arcs, rounded corners,
// circles, boxes, cubic Bezier curves and the smooth curve through a list of points (the
// `curve` command), with the polar-coordinate helpers that arrowheads and rounded corners use.
// Everything is in user coordinates and draws through the graphics core onto the device. The path
// operations themselves (set_path_mode, new_path, fill_path, close_path, ...) are those of
// GraphicsState.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "graphics/graphics_state.h"

namespace kvel {


// Points of the `curve` command: the current point and up to kMaxCurveOffsets offsets.
constexpr int kCurvePointSlots = 30;
constexpr int kMaxCurveOffsets = 28;
static_assert(kMaxCurveOffsets < kCurvePointSlots, "point 0 is the current point");

// Words of the `curve` command's stream: each point is kCurvePointWord and two expressions
// (the offsets from the previous point); kCurveEndWord ends the stream.
constexpr std::uint32_t kCurvePointWord = 111;
constexpr std::uint32_t kCurveEndWord = 999;

// Length and angle (degrees, -180..180) of the vector (dx, dy). A zero vector is reported
// ("Cannot work out angle of zero length vector") and leaves both outputs as they are; the
// result says whether they were set.
bool xy_to_polar(GraphicsState& g, double dx, double dy, double& length, double& angle);
// The vector of `length` at `angle` degrees.
Point polar_to_xy(double length, double angle);

// The arc of radius r about (cx, cy) from angle a1 to a2, counter-clockwise. The current point
// stays; a line is in progress afterwards. Arcs do not grow the bounding box.
void arc(GraphicsState& g, double r, double a1, double a2, double cx, double cy);
// The same arc, clockwise.
void narc(GraphicsState& g, double r, double a1, double a2, double cx, double cy);

// A rounded corner of radius r from the current point through the corner (x1, y1) to the end
// (x2, y2); afterwards the current point is (x2, y2) and a line is in progress.
void arcto(GraphicsState& g, double x1, double y1, double x2, double y2, double r);
// The rounded corner built from a line, a Bezier curve and a line, for devices that do not
// draw corners themselves. Collinear segments, or a segment of zero length, give a plain line
// to the end point.
void draw_rounded_corner(GraphicsState& g, double x1, double y1, double x2, double y2,
                         double r);

// A circle of radius r about the current point in the pen colour; the bounding box takes in
// the square around it; the current point and the line are left alone.
void circle(GraphicsState& g, double r);
// The same disc in the fill colour.
void fill_circle(GraphicsState& g, double r);

// The rectangle with corners (x1, y1) and (x2, y2), outlined; afterwards move_to the current
// point it had, which ends a line in progress. Boxes do not grow the bounding box.
void box(GraphicsState& g, double x1, double y1, double x2, double y2);
// The same rectangle filled with the fill colour.
void fill_box(GraphicsState& g, double x1, double y1, double x2, double y2);

// A cubic Bezier curve from the current point with control points (x1, y1), (x2, y2) and end
// (x3, y3). The points of its flattened form go into the bounding box (not the control
// points), whatever the device draws; its end becomes the current point.
void bezier(GraphicsState& g, double x1, double y1, double x2, double y2, double x3,
            double y3);
// The curve as straight segments through the core's line_to, for devices that do not draw
// curves: one line when the end is within 0.1 cm (|dx| + |dy|) of the start, else 12
// segments, 7 below 1 cm and 3 below 0.5 cm. The points update the current point and the
// bounding box.
void flatten_bezier(GraphicsState& g, double x1, double y1, double x2, double y2, double x3,
                    double y3);

// The `curve` command: reads the point stream of `code` from `position` (left past the stream,
// or at the first point not read) and draws the smooth curve through the points, each given
// relative to the one before. The first offset only sets the direction in which the curve
// starts at the current point, the last one the direction in which it ends.
// Reads the numeric expression operand at `position` and moves past it (the interpreter's
// evaluator).
using NumberReader = std::function<double(std::span<const std::uint32_t> code, int& position)>;
void draw_curve(GraphicsState& g, std::span<const std::uint32_t> code, int& position,
                const NumberReader& read_number);

}  // namespace kvel
