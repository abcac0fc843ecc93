// The atoms of a formula, shared by the reading (text/math_reader.cpp) and the layout
// (text/math_layout.cpp) of math mode: their kinds, the math families, the delimiters and
// the atom itself.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "text/math_layout.h"

namespace kvel::math {

// Atom kinds; their order is that of the spacing table's rows and columns.
enum Kind { kOrd, kOp, kBin, kRel, kOpen, kClose, kPunct, kInner, kKinds };

// The math families of the standard definitions.
enum Family { kRoman = 0, kItalic = 1, kSymbols = 2, kExtension = 3 };

// The extension font keeps the glyph of code 0 at 128.
constexpr int ex(int code) { return code == 0 ? 128 : code; }

// The delimiters \left and \right grow: the text-size glyph, the larger ones of the extension
// font in order, and the pieces of an extensible one (0 for none).
struct Delimiter {
  std::string_view name;  // a character, or a control word after the escape
  int family, code;
  std::array<int, 4> larger;
  int top, middle, bottom, repeat;
};
inline constexpr Delimiter kDelimiters[] = {
    {"(", kRoman, '(', {ex(0x00), 0x10, 0x12, 0x20}, 0x30, 0, 0x40, 0x42},
    {")", kRoman, ')', {0x01, 0x11, 0x13, 0x21}, 0x31, 0, 0x41, 0x43},
    {"[", kRoman, '[', {0x02, 0x68, 0x14, 0x22}, 0x32, 0, 0x34, 0x36},
    {"]", kRoman, ']', {0x03, 0x69, 0x15, 0x23}, 0x33, 0, 0x35, 0x37},
    {"lbrack", kRoman, '[', {0x02, 0x68, 0x14, 0x22}, 0x32, 0, 0x34, 0x36},
    {"rbrack", kRoman, ']', {0x03, 0x69, 0x15, 0x23}, 0x33, 0, 0x35, 0x37},
    {"{", kSymbols, 0x66, {0x08, 0x6E, 0x1A, 0x28}, 0x38, 0x3C, 0x3A, 0x3E},
    {"}", kSymbols, 0x67, {0x09, 0x6F, 0x1B, 0x29}, 0x39, 0x3D, 0x3B, 0x3E},
    {"lbrace", kSymbols, 0x66, {0x08, 0x6E, 0x1A, 0x28}, 0x38, 0x3C, 0x3A, 0x3E},
    {"rbrace", kSymbols, 0x67, {0x09, 0x6F, 0x1B, 0x29}, 0x39, 0x3D, 0x3B, 0x3E},
    {"langle", kSymbols, 0x68, {0x0A, 0x44, 0x1C, 0x2A}, 0, 0, 0, 0},
    {"rangle", kSymbols, 0x69, {0x0B, 0x45, 0x1D, 0x2B}, 0, 0, 0, 0},
    {"<", kSymbols, 0x68, {0x0A, 0x44, 0x1C, 0x2A}, 0, 0, 0, 0},
    {">", kSymbols, 0x69, {0x0B, 0x45, 0x1D, 0x2B}, 0, 0, 0, 0},
    {"lfloor", kSymbols, 0x62, {0x04, 0x6A, 0x16, 0x24}, 0, 0, 0x34, 0x36},
    {"rfloor", kSymbols, 0x63, {0x05, 0x6B, 0x17, 0x25}, 0, 0, 0x35, 0x37},
    {"lceil", kSymbols, 0x64, {0x06, 0x6C, 0x18, 0x26}, 0x32, 0, 0, 0x36},
    {"rceil", kSymbols, 0x65, {0x07, 0x6D, 0x19, 0x27}, 0x33, 0, 0, 0x37},
    {"|", kSymbols, 0x6A, {0, 0, 0, 0}, 0, 0, 0, 0x0C},
    {"vert", kSymbols, 0x6A, {0, 0, 0, 0}, 0, 0, 0, 0x0C},
    {"Vert", kSymbols, 0x6B, {0, 0, 0, 0}, 0, 0, 0, 0x0D},
    {"/", kRoman, '/', {0x0E, 0x2E, 0x1E, 0x2C}, 0, 0, 0, 0},
    // The radical sign of \sqrt.
    {"surd", kSymbols, 0x70, {0x70, 0x71, 0x72, 0x73}, 0x76, 0, 0x74, 0x75},
};
inline constexpr int kRadicalDelimiter = static_cast<int>(std::size(kDelimiters)) - 1;

// The index of the delimiter `name` in kDelimiters, -1 when it is none.
int find_delimiter(std::string_view name);

}  // namespace kvel::math

namespace kvel {

struct MathSetter::Atom {
  enum class Form { Empty, Symbol, Group, Fraction, Radical, Accent, Overline, Underline,
                    Delimited, Space, Rule };
  int kind = math::kOrd;
  Form form = Form::Empty;
  int font = 0, code = 0;  // Symbol; Accent: the accent's
  double raise = 0;        // Accent: the extra raise of its glyph
  bool big = false;        // Symbol: a large operator of the extension font
  List body, second;       // Group, Fraction's numerator, Radical's, Accent's ...; the
                           // denominator or the root's index
  List sup, sub;
  bool has_sup = false, has_sub = false;
  int limits = 0;  // 1 \limits, -1 \nolimits, 0 the operator's own way
  double space = 0;        // Space: in mu, or in text heights with `absolute`
  bool absolute = false;
  int left = -1, right = -1;  // Delimited: the delimiters (-1 none)
  double rule_width = 0, rule_height = 0;
};

}  // namespace kvel
