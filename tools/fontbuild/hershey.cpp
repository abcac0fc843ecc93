#include "hershey.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace kvel::fontbuild {

// read_hershey: records in file order; line ends inside a record are skipped.
bool read_hershey(const std::string& path, std::vector<HersheyGlyph>& glyphs, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::size_t at = 0;
  // Records may be wrapped over several lines: line ends inside a record are skipped.
  auto next_char = [&](char& c) {
    while (at < text.size() && (text[at] == '\n' || text[at] == '\r')) ++at;
    if (at >= text.size()) return false;
    c = text[at++];
    return true;
  };
  while (true) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) && text[at] != ' ') ++at;
    if (at + 8 > text.size()) break;
    std::string head = text.substr(at, 8);
    at += 8;
    int pairs = std::atoi(head.substr(5, 3).c_str());
    if (pairs < 1) {
      error = "damaged record in " + path;
      return false;
    }
    HersheyGlyph glyph;
    std::vector<std::pair<int, int>> stroke;
    for (int i = 0; i < pairs; ++i) {
      char x = 0, y = 0;
      if (!next_char(x) || !next_char(y)) {
        error = "short record in " + path;
        return false;
      }
      if (i == 0) {
        glyph.left = x - 'R';
        glyph.right = y - 'R';
      } else if (x == ' ' && y == 'R') {
        if (!stroke.empty()) glyph.strokes.push_back(stroke);
        stroke.clear();
      } else {
        stroke.emplace_back(x - 'R', y - 'R');
      }
    }
    if (!stroke.empty()) glyph.strokes.push_back(stroke);
    glyphs.push_back(glyph);
    // The rest of the line.
    while (at < text.size() && text[at] != '\n') ++at;
  }
  if (glyphs.empty()) {
    error = "no glyphs in " + path;
    return false;
  }
  return true;
}

// hershey_shape: Hershey units scaled, y turned upwards from the baseline.
Shape hershey_shape(const HersheyGlyph& source, double& width) {
  // A few records give no width (left and right edge equal, as for J of the triplex roman):
  // such a glyph gets its strokes' extent and a margin of 3 units on either side.
  constexpr int kMargin = 3;
  HersheyGlyph glyph = source;
  if (glyph.right <= glyph.left && !glyph.strokes.empty()) {
    int low = glyph.strokes.front().front().first, high = low;
    for (const auto& stroke : glyph.strokes)
      for (const auto& p : stroke) {
        low = std::min(low, p.first);
        high = std::max(high, p.first);
      }
    glyph.left = low - kMargin;
    glyph.right = high + kMargin;
  }
  Shape shape;
  shape.paint = Paint::Stroke;
  auto point = [&](std::pair<int, int> p) {
    return Pt{(p.first - glyph.left) * kHersheyScale, (kHersheyBaseline - p.second) * kHersheyScale};
  };
  for (const auto& stroke : glyph.strokes) {
    Contour contour;
    contour.closed = false;
    contour.start = point(stroke.front());
    for (std::size_t i = 1; i < stroke.size(); ++i) contour.segments.push_back({false, {}, {}, point(stroke[i])});
    // A single point is a dot: a line of no length would be dropped, so it gets a tiny one.
    if (contour.segments.empty()) contour.segments.push_back({false, {}, {}, {contour.start.x + 1, contour.start.y}});
    shape.contours.push_back(contour);
  }
  width = (glyph.right - glyph.left) * kHersheyScale;
  return shape;
}

}  // namespace kvel::fontbuild
