#include "afm.h"

#include <fstream>
#include <sstream>

namespace kvel::fontbuild {

namespace {

// The fields of a `C` line ("C 102 ; WX 305 ; N f ; B 33 0 357 705 ; L i fi ;") into `glyph`
// and its name.
void read_char_line(const std::string& line, AfmGlyph& glyph, std::string& name) {
  std::stringstream fields(line);
  std::string field;
  while (std::getline(fields, field, ';')) {
    std::stringstream words(field);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "C") {
      words >> glyph.code;
    } else if (key == "CH") {
      std::string hex;
      words >> hex;
      if (hex.size() > 2) glyph.code = std::stoi(hex.substr(1, hex.size() - 2), nullptr, 16);
    } else if (key == "WX" || key == "W0X") {
      words >> glyph.width;
    } else if (key == "N") {
      words >> name;
    } else if (key == "B") {
      words >> glyph.box[0] >> glyph.box[1] >> glyph.box[2] >> glyph.box[3];
    } else if (key == "L") {
      std::string next, result;
      if (words >> next >> result) glyph.ligatures.emplace_back(next, result);
    }
  }
}

}  // namespace

// read_afm: C, KPX, ItalicAngle, IsFixedPitch, FontBBox and the TFM comments.
bool read_afm(const std::string& path, AfmFont& font, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::stringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "C" || key == "CH") {
      AfmGlyph glyph;
      std::string name;
      read_char_line(line, glyph, name);
      if (!name.empty()) font.glyphs[name] = glyph;
    } else if (key == "KPX") {
      KernPair pair;
      if (words >> pair.first >> pair.second >> pair.amount) font.kerns.push_back(pair);
    } else if (key == "ItalicAngle") {
      words >> font.italic_angle;
    } else if (key == "IsFixedPitch") {
      std::string value;
      words >> value;
      font.fixed_pitch = value == "true";
    } else if (key == "FontBBox") {
      words >> font.box[0] >> font.box[1] >> font.box[2] >> font.box[3];
    } else if (key == "Comment") {
      // "Comment TFM fontdimen  2: 3.33333    (space)", with the design size given as
      // "Comment TFM designsize: 10 (in points)".
      std::string tfm, what;
      if (!(words >> tfm >> what) || tfm != "TFM" || what != "fontdimen") continue;
      std::string number_colon;
      double value = 0;
      if (!(words >> number_colon >> value)) continue;
      int number = std::atoi(number_colon.c_str());
      if (number >= 1 && number <= 4) font.tex_dimension[number] = value;
    }
  }
  // The design size scales the font dimensions (all but the slant) to fractions of it.
  std::ifstream again(path);
  double design = 0;
  while (std::getline(again, line)) {
    auto at = line.find("TFM designsize:");
    if (at != std::string::npos) {
      design = std::atof(line.c_str() + at + 15);
      break;
    }
  }
  if (design > 0)
    for (int i = 2; i <= 4; ++i)
      if (font.tex_dimension[i]) *font.tex_dimension[i] /= design;
  if (font.glyphs.empty()) {
    error = "no glyphs in " + path;
    return false;
  }
  return true;
}

}  // namespace kvel::fontbuild
