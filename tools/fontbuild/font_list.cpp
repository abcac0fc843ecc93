/*
 * Turns the font list into entries, in file order, for the build loop and the font.dat writer.
 * Each line is trimmed, tested for a heading, cut at its comment and description, then split into
 * six required fields and any options. Reading stops at the first bad line, and entries read
 * before it stay in the caller's vector.
 */
#include "font_list.h"

#include <fstream>
#include <set>
#include <sstream>

namespace kvel::fontbuild {

namespace {

// `text` without blanks at either end.
std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  auto last = text.find_last_not_of(" \t\r");
  // For "  ab " first is 2 and last is 3, so the length is 3 - 2 + 1 = 2.
  return text.substr(first, last - first + 1);
}

// Reads one option word into `font`; false when it is not an option.
bool read_option(const std::string& word, FontSpec& font) {
  auto eq = word.find('=');
  if (eq == std::string::npos) return false;
  std::string key = word.substr(0, eq), value = word.substr(eq + 1);
  if (key == "enc") {
    font.encoding = value;
  } else if (key == "ligatures" && value == "tex") {
    font.tex_ligatures = true;
  } else if (key == "spacing" && value == "mono") {
    font.mono_spacing = true;
  } else if (key == "glyph") {
    auto c1 = value.find(':');
    auto c2 = value.find(':', c1 == std::string::npos ? 0 : c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos) return false;
    GlyphOverride o;
    // atoi gives 0 for text that does not start with a number, which the range check below
    // rejects.
    o.code = std::atoi(value.substr(0, c1).c_str());
    o.source = value.substr(c1 + 1, c2 - c1 - 1);
    o.glyph = value.substr(c2 + 1);
    if (o.code < 1 || o.code > 255 || o.source.empty() || o.glyph.empty()) return false;
    // Overrides add up over repeated glyph options, whereas a second enc replaces the first.
    font.overrides.push_back(o);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// read_font_list: fonts and headings in file order.
bool read_font_list(const std::string& path, std::vector<ListEntry>& entries, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  int number = 0;
  std::set<int> numbers;
  while (std::getline(in, line)) {
    ++number;
    std::string where = path + ":" + std::to_string(number) + ": ";
    std::string text = trimmed(line);
    // Headings must be tested before comments are cut, or the cut at the first # would leave them
    // empty and skipped.
    if (text.rfind("##", 0) == 0) {
      ListEntry heading;
      heading.heading = true;
      heading.text = trimmed(text.substr(2));
      entries.push_back(heading);
      continue;
    }
    auto hash = text.find('#');
    if (hash != std::string::npos) text = trimmed(text.substr(0, hash));
    if (text.empty()) continue;
    ListEntry entry;
    FontSpec& font = entry.font;
    font.line = number;
    // The description comes off before the split into words, or its words would be read as
    // options.
    auto dashes = text.find(" -- ");
    if (dashes != std::string::npos) {
      font.description = trimmed(text.substr(dashes + 4));
      text = text.substr(0, dashes);
    }
    std::stringstream words(text);
    std::string kind;
    if (!(words >> font.name >> font.number >> font.metric_file >> font.vector_file >> kind >>
          font.source)) {
      error = where + "expected NAME NUMBER METRIC VECTOR KIND SOURCE";
      return false;
    }
    // The insert comes last so that a number is recorded only once the name and range have passed;
    // it fails when an earlier font has the number.
    if (font.name.size() > 30 || font.number < 1 || font.number > 99 || !numbers.insert(font.number).second) {
      error = where + "the name must have at most 30 characters and the number be a new one from 1 to 99";
      return false;
    }
    if (kind == "lm") font.kind = SourceKind::LatinModern;
    else if (kind == "urw") font.kind = SourceKind::Urw;
    else if (kind == "hershey") font.kind = SourceKind::Hershey;
    else if (kind == "marker") font.kind = SourceKind::Marker;
    else {
      error = where + "unknown kind " + kind;
      return false;
    }
    std::string word;
    while (words >> word) {
      if (!read_option(word, font)) {
        error = where + "unknown option " + word;
        return false;
      }
    }
    entries.push_back(entry);
  }
  return true;
}

}  // namespace kvel::fontbuild
