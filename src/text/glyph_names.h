// The glyph names file of a font (NAME.FNM beside the vector file NAME.FVE): for each code
// that has a glyph, the glyph's PostScript name and the characters it stands for, so that the
// file devices can write text as text (searchable, with each glyph named). The font build
// tool writes it with `glyph_name_line`; `read_glyph_name_line` reads it back.
//
// A text file, one glyph a line: the code (1-255), the glyph name, then the Unicode code
// points (hexadecimal) it stands for, none for a glyph without a character. Lines starting
// with '!' are comments.
//
//   12 fi 66 69
//   65 A 41
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvel {

struct GlyphNameEntry {
  int code = 0;
  std::string name;
  std::vector<std::uint32_t> characters;
};

namespace glyph_names {
constexpr std::string_view kExtension = "fnm";
// Code points kept per glyph (the longest ligature has three letters).
constexpr std::size_t kMaxCharacters = 4;
constexpr std::size_t kMaxNameLength = 64;
constexpr std::uint32_t kLastCodePoint = 0x10FFFF;
}  // namespace glyph_names

// The line (without its newline) that records `entry`.
std::string glyph_name_line(const GlyphNameEntry& entry);

// Reads one line; false for a comment, a blank line or a line that is not sound (a code out
// of 1-255, a name that is empty, too long or not printable, a code point out of range);
// code points beyond kMaxCharacters are left out.
bool read_glyph_name_line(std::string_view line, GlyphNameEntry& entry);

// The names file of vector file `vector_file`: its extension replaced, in the same case.
std::string glyph_names_file(std::string_view vector_file);

// `characters` as UTF-8.
std::string utf8_of(const std::vector<std::uint32_t>& characters);

}  // namespace kvel
