// Adobe font metric (AFM) files: the widths, bounding boxes and ligatures of the glyphs by
// name, the kerning pairs, and the font-wide values the metric header takes (italic angle,
// font box, and the TeX space parameters that Latin Modern records in its comments).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvel::fontbuild {

struct AfmGlyph {
  int code = -1;  // in the font's own encoding, -1 when it has none
  double width = 0;
  double box[4] = {0, 0, 0, 0};  // llx, lly, urx, ury
  std::vector<std::pair<std::string, std::string>> ligatures;  // follow-on glyph, ligature glyph
};

struct KernPair {
  std::string first;
  std::string second;
  double amount = 0;
};

struct AfmFont {
  std::map<std::string, AfmGlyph> glyphs;
  std::vector<KernPair> kerns;
  double italic_angle = 0;
  double box[4] = {0, 0, 0, 0};
  bool fixed_pitch = false;
  // TeX font dimensions 1 to 4 (slant, space, stretch, shrink) as fractions of the design
  // size, when the file records them.
  std::optional<double> tex_dimension[5];
};

// Reads the AFM file at `path`; false (with `error` set) when it cannot be read.
bool read_afm(const std::string& path, AfmFont& font, std::string& error);

}  // namespace kvel::fontbuild
