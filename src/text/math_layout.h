// Math mode: a formula written between \( and \) (or one math construct such as \frac, \sqrt
// or \left ... \right in ordinary text) is read into a list of atoms and laid out as TeX lays
// out inline formulas: letters in the math italic, atoms classed (ordinary, large operator,
// binary, relation, opening, closing, punctuation, inner) with thin, medium and thick spaces
// between them, scripts shifted and stacked by the math fonts' parameters, fractions,
// radicals, delimiters grown from the extension font, large operators with their limits,
// accents, over- and underlines.
//
// The result is a box of placed characters and rules; the typesetter turns it into text
// p-code (characters, moves, rules and height changes).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "text/font_table.h"
#include "text/tex_definitions.h"

namespace kvel {

// A character or rule of a laid-out formula, relative to the formula's start on its baseline.
struct MathItem {
  bool rule = false;
  double x = 0, y = 0;
  int font = 0, code = 0;  // a character: its font and code, set at text height `em`
  double em = 0;
  double width = 0, height = 0;  // a rule: from (x, y) up and to the right
};

// A laid-out formula or part of one: its width, height above and depth below the baseline.
// Where a formula may be broken across lines: after a relation or binary operator of its
// outer level, before item `item`; the space there (`space` wide, from `x` on) goes with it.
struct MathBreak {
  std::size_t item = 0;
  double x = 0, space = 0;
};

struct MathBox {
  double width = 0, height = 0, depth = 0;
  double italic = 0;  // the italic correction of a single character
  std::vector<MathItem> items;
  std::vector<MathBreak> breaks;  // of the outer level, when asked for
  // Adds `box`'s items placed at (dx, dy).
  void place(const MathBox& box, double dx, double dy);
};

// The math symbol font's parameters in units of its own text height, for each size: those of
// TeX's math symbol faces of the 10, 7 and 5 point designs (as Latin Modern's metric files
// give them), which the text, script and script-script sizes use.
struct MathParameters {
  double x_height, quad;
  double num1, num2, num3, denom1, denom2;
  double sup1, sup2, sup3, sub1, sub2, sup_drop, sub_drop;
  double delim1, delim2, axis_height;
};
inline constexpr MathParameters kMathParameters[3] = {
    {0.430555, 1.000003, 0.676508, 0.393732, 0.443731, 0.685951, 0.344841, 0.412892, 0.362892,
     0.288889, 0.15, 0.247217, 0.386108, 0.05, 2.389999, 1.01, 0.25},
    {0.430555, 1.170641, 0.732313, 0.383903, 0.471205, 0.75215, 0.344214, 0.502543, 0.431115,
     0.285714, 0.142858, 0.285714, 0.353171, 0.071428, 1.699999, 1.157144, 0.25},
    {0.430554, 1.472241, 0.925241, 0.387464, 0.504132, 1.025241, 0.531909, 0.503555, 0.403555,
     0.294446, 0.2, 0.4, 0.494446, 0.1, 1.979999, 1.420001, 0.25},
};
// The extension font's parameters and TeX's fixed math dimensions, in units of the text
// height of the formula (the extension face is the 10 point design in every size).
struct MathFixedParameters {
  double rule_thickness = 0.04;
  double big_op_spacing1 = 0.111112, big_op_spacing2 = 0.166667, big_op_spacing3 = 0.2,
         big_op_spacing4 = 0.6, big_op_spacing5 = 0.1;
  double script_space = 0.05;          // after a script
  double null_delimiter_space = 0.12;  // an empty delimiter, and beside a fraction
  double delimiter_factor = 0.901;     // a grown delimiter covers this much of what it holds
  double delimiter_shortfall = 0.5;    // and falls short of it by no more than this
};

class MathSetter {
 public:
  static constexpr double kScriptScale = 0.7;        // script size, of the text size
  static constexpr double kScriptScriptScale = 0.5;  // script-script size
  static constexpr int kMaxDepth = 40;               // groups and constructs inside one another

  MathSetter(FontTable& fonts, Messages& messages, const TexDefinitions& defs)
      : m_fonts(fonts), m_messages(messages), m_defs(defs) {}

  // Reads the formula at `text[pos]` and lays it out at text height `em`. With a `command`
  // (its name just read) the formula is that single construct (\frac{a}{b}, \sqrt{x},
  // \left( ... \right), \hat{x}, \sin, \, ...) with its arguments; otherwise it runs to the
  // \) that closes it (read too) or to the end of the text. `pos` ends after what was read.
  // With `breakable` the box records where the formula may be broken (for a text set to a
  // width).
  MathBox set(std::string_view text, std::size_t& pos, double em, const std::string& command = {},
              bool breakable = false);

  // Whether `name` (without the escape) is a control word of math mode; outside a formula a
  // name the typesetter knows nothing else for is set as a formula of that one construct.
  static bool is_math_command(std::string_view name);
  // Whether math mode's own meaning of `name` goes before a macro of that name inside a
  // formula: the words the standard definitions also define as macros for ordinary text
  // (\sum, \int, \quad, \ne ...). A script's own macros of other math words are expanded.
  static bool overrides_macro(std::string_view name);


 private:
  struct Atom;
  using List = std::vector<Atom>;
  struct Style {
    int size = 0;  // 0 text, 1 script, 2 script-script
    bool cramped = false;
  };
  class Reader;
  // Reads the formula or construct (math_reader.cpp); `closed` false when a formula lacked
  // its \).
  List read(std::string_view text, std::size_t& pos, const std::string& command, bool& closed);

  // `breaks`: record the break points of this (the outer) list.
  MathBox layout_list(const List& list, Style style, bool breaks = false);
  MathBox layout_nucleus(const Atom& atom, Style style, bool& is_char);
  // `text_char`: an ordinary character followed by one of its own roman font, which takes no
  // italic correction.
  MathBox layout_atom(const Atom& atom, Style style, int kind, bool text_char = false);
  MathBox scripts(MathBox nucleus, bool is_char, double delta, const Atom& atom, Style style);
  MathBox limits(MathBox nucleus, double delta, const Atom& atom, Style style);
  MathBox fraction(const Atom& atom, Style style);
  MathBox radical(const Atom& atom, Style style);
  MathBox accent(const Atom& atom, Style style);
  MathBox over_under(const Atom& atom, Style style);
  MathBox delimited(const Atom& atom, Style style);
  // A delimiter (index into the delimiter table, -1 for none) at least `size` tall (or the
  // largest there is), centred on the axis unless `centred` is false.
  MathBox delimiter(int index, double size, Style style, bool centred = true);
  // A character's box at text height `em`, in the face designed for script size `size`
  // (0 text, 1 script, 2 script-script) when there is one.
  MathBox char_box(int font, int code, double em, int size = 0);
  int sized_font(int font, int code, int size);
  // Whether the metric file of `font` (loaded) holds italic corrections.
  bool has_italics(int font);
  double em_of(Style style) const;
  static const MathParameters& params(Style style) { return kMathParameters[style.size]; }
  static Style script_style(Style style) { return {style.size < 2 ? style.size + 1 : 2, style.cramped}; }
  static Style sub_style(Style style) { return {style.size < 2 ? style.size + 1 : 2, true}; }
  int family_font(int family);

  FontTable& m_fonts;
  Messages& m_messages;
  const TexDefinitions& m_defs;
  MathFixedParameters m_fixed;
  double m_em = 1;
  int m_depth = 0;
  bool m_reported_family = false;
  std::array<std::int8_t, FontTable::kMaxFont + 1> m_has_italics{};  // 0 not yet known
};

}  // namespace kvel
