// The Hershey stroke fonts in their .jhf form: one record per glyph, in the order of the
// printable ASCII codes 32 to 126 for the ASCII fonts. A record is a 5-character glyph number,
// a 3-character count of coordinate pairs, then the pairs as letters (value = letter - 'R'):
// the first pair is the glyph's left and right edge, " R" lifts the pen. y grows downwards and
// the baseline of the roman fonts is at y = 9.
#pragma once

#include <string>
#include <vector>

#include "outline.h"

namespace kvel::fontbuild {

struct HersheyGlyph {
  int left = 0;
  int right = 0;
  std::vector<std::vector<std::pair<int, int>>> strokes;  // (x, y) in Hershey units
};

// The glyphs of the .jhf file at `path`, in file order; false (with `error` set) when the file
// cannot be read or a record is damaged.
bool read_hershey(const std::string& path, std::vector<HersheyGlyph>& glyphs, std::string& error);

// Hershey units per thousandth of the text height, and the baseline.
constexpr double kHersheyScale = 32.0;
constexpr int kHersheyBaseline = 9;

// The glyph as a stroked shape from its left edge, with its advance width.
Shape hershey_shape(const HersheyGlyph& glyph, double& width);

}  // namespace kvel::fontbuild
