/*
 * Converts one glyph's record to a text line and back, and derives the name of the file that holds
 * such lines. The writer takes an entry as it stands; the checking is done by the reader, which
 * accepts or refuses a line as a whole. No state is kept between calls, and no file is opened
 * here.
 */
#include "text/glyph_names.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/utf8.h"

namespace kvel {

std::string glyph_name_line(const GlyphNameEntry& entry) {
  std::string line = std::to_string(entry.code) + " " + entry.name;
  char hex[16];
  for (std::uint32_t c : entry.characters) {
    std::snprintf(hex, sizeof hex, " %X", static_cast<unsigned>(c));
    line += hex;
  }
  return line;
}

bool read_glyph_name_line(std::string_view line, GlyphNameEntry& entry) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  if (fields.size() < 2 || fields[0].front() == '!') return false;
  int code = 0;
  // The whole field must be digits: "12a" parses as 12 but stops at the 'a', so the end test
  // refuses it.
  auto [end, ec] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), code);
  if (ec != std::errc() || end != fields[0].data() + fields[0].size() || code < 1 || code > 255)
    return false;
  std::string_view name = fields[1];
  if (name.size() > glyph_names::kMaxNameLength) return false;
  // Besides blanks and non-printable bytes, this refuses PostScript's delimiters, which would end
  // a name early.
  for (char c : name)
    if (c <= ' ' || c > '~' || c == '/' || c == '(' || c == ')' || c == '<' || c == '>' ||
        c == '[' || c == ']' || c == '{' || c == '}' || c == '%')
      return false;
  GlyphNameEntry read;
  read.code = code;
  read.name = std::string(name);
  for (std::size_t k = 2; k < fields.size(); ++k) {
    std::uint32_t value = 0;
    auto [e, err] = std::from_chars(fields[k].data(), fields[k].data() + fields[k].size(), value, 16);
    if (err != std::errc() || e != fields[k].data() + fields[k].size() ||
        value > glyph_names::kLastCodePoint || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
      return false;
    // Points past the fourth are dropped but still checked, so a malformed fifth one refuses the
    // line.
    if (read.characters.size() < glyph_names::kMaxCharacters) read.characters.push_back(value);
  }
  // Assigned only after every check, so a refused line leaves the caller's entry unchanged.
  entry = std::move(read);
  return true;
}

std::string glyph_names_file(std::string_view vector_file) {
  std::string name(vector_file);
  std::size_t dot = name.rfind('.');
  std::size_t slash = name.find_last_of("/\\");
  bool upper = false;
  // A dot before the last slash belongs to a directory: "a.b/ROMAN" becomes "a.b/ROMAN.fnm".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    // One capital in the old extension is enough: "PLSR.FVE" gives "PLSR.FNM".
    for (std::size_t k = dot + 1; k < name.size(); ++k)
      if (std::isupper(static_cast<unsigned char>(name[k]))) upper = true;
    name.resize(dot);
  }
  name += '.';
  for (char c : glyph_names::kExtension)
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
  return name;
}

std::string utf8_of(const std::vector<std::uint32_t>& characters) {
  std::string out;
  for (std::uint32_t c : characters) out += platform::utf8_bytes(static_cast<char32_t>(c));
  return out;
}

}  // namespace kvel
