// Math mode: reading a formula into atoms and laying the atoms out.
#include "text/math_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "text/typesetter_messages.h"

namespace kvel {

namespace msg = typesetter_msg;

namespace {

// Atom kinds; their order is that of the spacing table's rows and columns.
enum Kind { kOrd, kOp, kBin, kRel, kOpen, kClose, kPunct, kInner, kKinds };

// The math families of the standard definitions.
enum Family { kRoman = 0, kItalic = 1, kSymbols = 2, kExtension = 3 };

// Space between two atoms, by the left atom's kind (rows) and the right one's (columns):
// 0 none, 1 thin, 2 thin, 3 medium, 4 thick; 2 to 4 only in text size, not in scripts.
constexpr std::array<std::array<int, kKinds>, kKinds> kSpacing{{
    //        Ord Op Bin Rel Open Close Punct Inner
    /* Ord */ {0, 1, 3, 4, 0, 0, 0, 2},
    /* Op  */ {1, 1, 0, 4, 0, 0, 0, 2},
    /* Bin */ {3, 3, 0, 0, 3, 0, 0, 3},
    /* Rel */ {4, 4, 0, 0, 4, 0, 0, 4},
    /* Open*/ {0, 0, 0, 0, 0, 0, 0, 0},
    /*Close*/ {0, 1, 3, 4, 0, 0, 0, 2},
    /*Punct*/ {2, 2, 0, 2, 2, 2, 2, 2},
    /*Inner*/ {2, 1, 3, 4, 2, 0, 2, 2},
}};
// The spaces in mu (1/18 of the quad): thin, medium and thick.
constexpr double kThinMu = 3, kMediumMu = 4, kThickMu = 5, kMuPerQuad = 18;

// The character whose kerns after a letter give its accent's skew.
constexpr int kSkewChar = 127;

// The extension font keeps the glyph of code 0 at 128.
constexpr int ex(int code) { return code == 0 ? 128 : code; }

// What a character of the formula is: its kind, family and code.
struct CharClass {
  unsigned char c;
  int kind, family, code;
};
constexpr CharClass kCharClasses[] = {
    {'+', kBin, kRoman, '+'},     {'-', kBin, kSymbols, 128},   {'*', kBin, kSymbols, 3},
    {'/', kOrd, kItalic, 0x3D},   {'=', kRel, kRoman, '='},     {'<', kRel, kItalic, 0x3C},
    {'>', kRel, kItalic, 0x3E},   {':', kRel, kRoman, ':'},     {',', kPunct, kItalic, 0x3B},
    {';', kPunct, kRoman, ';'},   {'.', kOrd, kItalic, 0x3A},   {'!', kClose, kRoman, '!'},
    {'?', kClose, kRoman, '?'},   {'(', kOpen, kRoman, '('},    {')', kClose, kRoman, ')'},
    {'[', kOpen, kRoman, '['},    {']', kClose, kRoman, ']'},   {'|', kOrd, kSymbols, 0x6A},
    {'@', kOrd, kRoman, '@'},     {'&', kOrd, kRoman, '&'},     {'"', kOrd, kRoman, '"'},
    {'#', kOrd, kRoman, '#'},     {'%', kOrd, kRoman, '%'},     {'$', kOrd, kRoman, '$'},
    // Signs of the text encoding (a UTF-8 text's Latin-1 characters).
    {177, kBin, kSymbols, 6},     {215, kBin, kSymbols, 2},     {247, kBin, kSymbols, 4},
    {183, kBin, kSymbols, 1},     {172, kOrd, kSymbols, 0x3A},
};

// The delimiters \left and \right grow: the text-size glyph, the larger ones of the extension
// font in order, and the pieces of an extensible one (0 for none).
struct Delimiter {
  std::string_view name;  // a character, or a control word after the escape
  int family, code;
  std::array<int, 4> larger;
  int top, middle, bottom, repeat;
};
constexpr Delimiter kDelimiters[] = {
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
constexpr int kRadicalDelimiter = static_cast<int>(std::size(kDelimiters)) - 1;

int find_delimiter(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kDelimiters); ++i)
    if (kDelimiters[i].name == name) return static_cast<int>(i);
  return -1;
}

// The control words of math mode.
enum class Command {
  Symbol,     // kind, family, code
  BigOp,      // a large operator: the extension font's code; `a` 1 for limits above and below
  Function,   // a named function: its letters in roman; `a` 1 when its limits go below in display
  Frac, Sqrt, Left, Right, Accent, Overline, Underline,
  FontStyle,  // `a`: 0 roman, 1 bold, 2 italic, 3 sans, 4 typewriter
  Text,
  Space,      // `a` mu
  WordSpace,  // the text font's interword space
  Limits, NoLimits,
  Hbar, Ldots, Cdots, NotEqual,
};
struct MathCommand {
  std::string_view name;
  Command command;
  int a = 0, b = 0, c = 0;
  double raise = 0;  // an accent made from a low glyph is raised this much (text heights)
};
constexpr MathCommand kMathCommands[] = {
    {" ", Command::WordSpace},
    {"!", Command::Space, -3},
    {",", Command::Space, 3},
    {":", Command::Space, 4},
    {">", Command::Space, 4},
    {";", Command::Space, 5},
    {"AA", Command::Symbol, kOrd, kRoman, 197},
    {"Pr", Command::Function, 1},
    {"acute", Command::Accent, kRoman, 19},
    {"arccos", Command::Function},
    {"arcsin", Command::Function},
    {"arctan", Command::Function},
    {"arg", Command::Function},
    {"bar", Command::Accent, kRoman, 22},
    {"bigcap", Command::BigOp, 0x54},
    {"bigcup", Command::BigOp, 0x53},
    {"bigodot", Command::BigOp, 0x4A},
    {"bigoplus", Command::BigOp, 0x4C},
    {"bigotimes", Command::BigOp, 0x4E},
    {"bigvee", Command::BigOp, 0x57},
    {"bigwedge", Command::BigOp, 0x56},
    {"breve", Command::Accent, kRoman, 21},
    {"cdot", Command::Symbol, kBin, kSymbols, 1},
    {"cdots", Command::Cdots},
    {"check", Command::Accent, kRoman, 20},
    {"coprod", Command::BigOp, 0x60},
    {"cos", Command::Function},
    {"cosh", Command::Function},
    {"cot", Command::Function},
    {"coth", Command::Function},
    {"csc", Command::Function},
    {"ddot", Command::Accent, kRoman, 127},
    {"deg", Command::Function},
    {"det", Command::Function, 1},
    {"dim", Command::Function},
    {"dot", Command::Accent, kRoman, '.', 0, 0.56},
    {"ell", Command::Symbol, kOrd, kItalic, 0x60},
    {"exp", Command::Function},
    {"frac", Command::Frac},
    {"gcd", Command::Function, 1},
    {"grave", Command::Accent, kRoman, 18},
    {"hat", Command::Accent, kRoman, 136},
    {"hbar", Command::Hbar},
    {"hom", Command::Function},
    {"inf", Command::Function, 1},
    {"int", Command::BigOp, 0x52},
    {"ker", Command::Function},
    {"langle", Command::Symbol, kOpen, kSymbols, 0x68},
    {"ldots", Command::Ldots},
    {"left", Command::Left},
    {"lg", Command::Function},
    {"lim", Command::Function, 1},
    {"liminf", Command::Function, 1},
    {"limits", Command::Limits},
    {"limsup", Command::Function, 1},
    {"ln", Command::Function},
    {"log", Command::Function},
    {"mathbf", Command::FontStyle, 1},
    {"mathit", Command::FontStyle, 2},
    {"mathrm", Command::FontStyle, 0},
    {"mathsf", Command::FontStyle, 3},
    {"mathtt", Command::FontStyle, 4},
    {"max", Command::Function, 1},
    {"mbox", Command::Text},
    {"min", Command::Function, 1},
    {"nabla", Command::Symbol, kOrd, kSymbols, 0x72},
    {"ne", Command::NotEqual},
    {"neq", Command::NotEqual},
    {"nolimits", Command::NoLimits},
    {"oint", Command::BigOp, 0x48},
    {"overline", Command::Overline},
    {"partial", Command::Symbol, kOrd, kItalic, 0x40},
    {"prod", Command::BigOp, 0x51},
    {"qquad", Command::Space, 36},
    {"quad", Command::Space, 18},
    {"rangle", Command::Symbol, kClose, kSymbols, 0x69},
    {"right", Command::Right},
    {"sec", Command::Function},
    {"sin", Command::Function},
    {"sinh", Command::Function},
    {"sqrt", Command::Sqrt},
    {"sum", Command::BigOp, 0x50},
    {"tan", Command::Function},
    {"tanh", Command::Function},
    {"text", Command::Text},
    {"thinspace", Command::Space, 3},
    {"tilde", Command::Accent, kRoman, 152},
    {"underline", Command::Underline},
    {"vec", Command::Accent, kItalic, 126},
    {"widehat", Command::Accent, kRoman, 136},
    {"widetilde", Command::Accent, kRoman, 152},
    {"{", Command::Symbol, kOpen, kSymbols, 0x66},
    {"|", Command::Symbol, kOrd, kSymbols, 0x6B},
    {"}", Command::Symbol, kClose, kSymbols, 0x67},
};

const MathCommand* find_command(std::string_view name) {
  for (const MathCommand& m : kMathCommands)
    if (m.name == name) return &m;
  return nullptr;
}

bool is_letter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool is_digit(unsigned char b) { return b >= '0' && b <= '9'; }
bool is_blank(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

// The faces of the 7 and 5 point designs that script sizes take for the text fonts.
struct OpticalSizes {
  std::string_view text, script, script_script;
};
constexpr OpticalSizes kOpticalSizes[] = {
    {"RM", "RM7", "RM5"}, {"TEXMI", "TEXMI7", "TEXMI5"}, {"TEXSY", "TEXSY7", "TEXSY5"}};

// The names of the text faces \mathbf and the like take, by FontStyle number.
constexpr std::string_view kStyleFonts[] = {"", "RMB", "RMI", "SS", "TT"};

}  // namespace

// ---------------------------------------------------------------------------------------
// Atoms.

struct MathSetter::Atom {
  enum class Form { Empty, Symbol, Group, Fraction, Radical, Accent, Overline, Underline,
                    Delimited, Space, Rule };
  int kind = kOrd;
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

void MathBox::place(const MathBox& box, double dx, double dy) {
  for (MathItem item : box.items) {
    item.x += dx;
    item.y += dy;
    items.push_back(item);
  }
}

bool MathSetter::is_math_command(std::string_view name) { return find_command(name) != nullptr; }

int MathSetter::family_font(int family) {
  const int font = m_defs.family(family, 0).font;
  if (font > 0 && font <= FontTable::kMaxFont) return font;
  if (!m_reported_family) {
    m_messages.emit_message(msg::kNoFamilyFont, family);
    m_reported_family = true;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Reading a formula.

class MathSetter::Reader {
 public:
  Reader(MathSetter& setter, std::string_view text, std::size_t& pos)
      : m_set(setter), m_text(text), m_pos(pos) {}

  // The formula up to \) (read) or the end.
  List formula() { return read_list(Stop::Formula); }
  bool closed() const { return m_closed; }
  // One construct, its name read.
  List one_command(const std::string& name) {
    List list;
    read_command(list, name);
    return list;
  }

 private:
  enum class Stop { Formula, Group, Right, Bracket };

  bool at_end() const { return m_pos >= m_text.size() || m_text[m_pos] == 0; }
  unsigned char peek() const { return at_end() ? 0 : static_cast<unsigned char>(m_text[m_pos]); }
  void skip_blanks() {
    while (!at_end() && (is_blank(peek()) || peek() == kIgnoredByte)) ++m_pos;
  }
  static constexpr unsigned char kIgnoredByte = 0x1F;

  // A control sequence's name after the escape: letters, or one other byte.
  std::string read_name() {
    std::string name;
    if (at_end()) return name;
    if (!is_letter(peek())) {
      name.push_back(static_cast<char>(peek()));
      ++m_pos;
      return name;
    }
    while (!at_end() && is_letter(peek())) name.push_back(static_cast<char>(m_text[m_pos++]));
    return name;
  }

  List read_list(Stop stop) {
    List list;
    if (++m_set.m_depth > kMaxDepth) {
      m_set.m_messages.emit_message(msg::kMathTooDeep, kMaxDepth);
      m_pos = m_text.size();
      --m_set.m_depth;
      return list;
    }
    while (!at_end()) {
      const unsigned char b = peek();
      if (is_blank(b) || b == kIgnoredByte) {
        ++m_pos;
        continue;
      }
      if (b == '}') {
        if (stop == Stop::Group) {
          ++m_pos;
          break;
        }
        ++m_pos;  // a stray end of group: passed over
        continue;
      }
      if (b == ']' && stop == Stop::Bracket) {
        ++m_pos;
        break;
      }
      if (b == '\\') {
        // \) ends the formula, and any group or \left's list still open in it (the formula's
        // own list reads it); \right ends a \left's list (and is read by its owner).
        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == ')') {
          if (stop == Stop::Formula) {
            m_pos += 2;
            m_closed = true;
          }
          break;
        }
        if (stop == Stop::Right && m_text.substr(m_pos + 1, 5) == "right" &&
            !(m_pos + 6 < m_text.size() && is_letter(static_cast<unsigned char>(m_text[m_pos + 6]))))
          break;
        ++m_pos;
        read_command(list, read_name());
        continue;
      }
      if (b == '^' || b == '_') {
        ++m_pos;
        attach_script(list, b == '^');
        continue;
      }
      if (b == '\'') {
        // Primes: a superscript of \prime for each.
        ++m_pos;
        Atom prime;
        prime.form = Atom::Form::Symbol;
        prime.font = m_set.family_font(kSymbols);
        prime.code = 0x30;
        Atom& base = base_for_script(list, true);
        base.has_sup = true;
        base.sup.push_back(prime);
        continue;
      }
      if (b == '{') {
        ++m_pos;
        Atom group;
        group.form = Atom::Form::Group;
        group.body = read_list(Stop::Group);
        list.push_back(std::move(group));
        continue;
      }
      ++m_pos;
      list.push_back(character(b));
    }
    --m_set.m_depth;
    return list;
  }

  // The atom of a character of the formula.
  Atom character(unsigned char b) {
    Atom a;
    a.form = Atom::Form::Symbol;
    if (is_letter(b) || is_digit(b)) {
      // Letters in the math italic and digits in roman, unless \mathrm and the like say.
      if (m_style_font > 0)
        a.font = m_style_font;
      else
        a.font = m_set.family_font(is_letter(b) && m_style_font == 0 ? kItalic : kRoman);
      a.code = b;
      return a;
    }
    for (const CharClass& c : kCharClasses)
      if (c.c == b) {
        a.kind = c.kind;
        a.font = m_set.family_font(c.family);
        a.code = c.code;
        return a;
      }
    a.font = m_set.family_font(kRoman);
    a.code = b;
    return a;
  }

  // The atom a script attaches to: the last one, unless there is none or it has that script
  // already (then an empty one).
  Atom& base_for_script(List& list, bool sup) {
    if (list.empty() || (sup ? list.back().has_sup : list.back().has_sub) ||
        list.back().form == Atom::Form::Space)
      list.emplace_back();
    return list.back();
  }

  void attach_script(List& list, bool sup) {
    List arg = read_argument();
    Atom& base = base_for_script(list, sup);
    (sup ? base.has_sup : base.has_sub) = true;
    (sup ? base.sup : base.sub) = std::move(arg);
  }

  // An argument: a group, a control sequence with its own arguments, or one character.
  List read_argument() {
    skip_blanks();
    List list;
    if (at_end()) return list;
    const unsigned char b = peek();
    if (b == '{') {
      ++m_pos;
      return read_list(Stop::Group);
    }
    ++m_pos;
    if (b == '\\') {
      read_command(list, read_name());
      return list;
    }
    list.push_back(character(b));
    return list;
  }

  // The text of a braced argument (or one character), unread.
  std::string read_raw_argument() {
    skip_blanks();
    std::string raw;
    if (at_end()) return raw;
    if (peek() != '{') {
      raw.push_back(static_cast<char>(m_text[m_pos++]));
      return raw;
    }
    ++m_pos;
    int depth = 1;
    while (!at_end()) {
      const unsigned char b = peek();
      if (b == '{') ++depth;
      if (b == '}' && --depth == 0) {
        ++m_pos;
        break;
      }
      raw.push_back(static_cast<char>(b));
      ++m_pos;
    }
    return raw;
  }

  // A delimiter after \left or \right: its index, -1 for "." (none).
  int read_delimiter() {
    skip_blanks();
    if (at_end()) return -1;
    std::string name;
    if (peek() == '\\') {
      ++m_pos;
      name = read_name();
      if (name == "char") {  // \{ and \} reach here expanded as \char{123} and \char{125}
        const std::string code = read_raw_argument();
        name = code == "123" ? "{" : code == "125" ? "}" : code;
      }
    } else {
      name.push_back(static_cast<char>(m_text[m_pos++]));
    }
    if (name == ".") return -1;
    const int index = find_delimiter(name);
    if (index < 0) m_set.m_messages.emit_message(msg::kBadDelimiter, name.c_str());
    return index;
  }

  Atom symbol(int kind, int family, int code) {
    Atom a;
    a.kind = kind;
    a.form = Atom::Form::Symbol;
    a.font = m_set.family_font(family);
    a.code = code;
    return a;
  }
  static Atom space(double mu) {
    Atom a;
    a.form = Atom::Form::Space;
    a.space = mu;
    return a;
  }

  // The control sequence `name` (read). Constructs inside one another without braces
  // (\sqrt\sqrt...) count towards the nesting limit as groups do.
  void read_command(List& list, const std::string& name) {
    if (name.empty()) return;
    if (m_set.m_depth >= kMaxDepth) {
      m_set.m_messages.emit_message(msg::kMathTooDeep, kMaxDepth);
      m_pos = m_text.size();
      return;
    }
    ++m_set.m_depth;
    read_command_at_depth(list, name);
    --m_set.m_depth;
  }

  void read_command_at_depth(List& list, const std::string& name) {
    if (is_letter(static_cast<unsigned char>(name[0]))) skip_blanks();
    if (name == "sup" || name == "sub" || name == "^" || name == "_") {
      attach_script(list, name == "sup" || name == "^");
      return;
    }
    if (const MathCommand* m = find_command(name)) {
      run(*m, list);
      return;
    }
    if (std::optional<int> code = m_set.m_defs.find_mathchar(name)) {
      list.push_back(mathchar(*code));
      return;
    }
    if (name == "mathchar") {
      const std::string arg = read_raw_argument();
      list.push_back(mathchar(code_value(arg)));
      return;
    }
    if (name == "char") {
      const std::string arg = read_raw_argument();
      const int code = code_value(arg);
      if (code >= 0 && code <= 255) {
        Atom a = symbol(kOrd, kRoman, code);
        if (m_style_font > 0) a.font = m_style_font;
        list.push_back(a);
      }
      return;
    }
    if (name == "rule") {
      Atom a;
      a.form = Atom::Form::Rule;
      a.rule_width = std::atof(read_raw_argument().c_str());
      a.rule_height = std::atof(read_raw_argument().c_str());
      list.push_back(a);
      return;
    }
    if (name == "movexy") {
      // Only its horizontal part, in text heights (1em is 0.75 of them).
      const std::string dx = read_raw_argument();
      read_raw_argument();
      Atom a = space(0);
      a.absolute = true;
      a.space = std::atof(dx.c_str()) * (dx.find("em") != std::string::npos ? 0.75 : 1.0);
      if (dx.find("sp") != std::string::npos) a.space = 0;
      list.push_back(a);
      return;
    }
    m_set.m_messages.emit_message(msg::kUnrecognized, name.c_str());
  }

  static int code_value(std::string_view s) {
    std::string t(s);
    if (!t.empty() && t[0] == '$') return static_cast<int>(std::strtol(t.c_str() + 1, nullptr, 16));
    return static_cast<int>(std::strtol(t.c_str(), nullptr, 10));
  }

  Atom mathchar(int code) {
    const int kind = (code >> 12) & 7;
    const int family = (code >> 8) & 0xF;
    Atom a = symbol(kind == 7 ? kOrd : kind, family, code & 0xFF);
    if (kind == 1) {
      // A large operator of a mathchardef: centred on the axis like \sum.
      a.big = family == kExtension;
    }
    return a;
  }

  void run(const MathCommand& m, List& list) {
    switch (m.command) {
      case Command::Symbol:
        list.push_back(symbol(m.a, m.b, m.c));
        return;
      case Command::BigOp: {
        Atom a = symbol(kOp, kExtension, m.a);
        a.big = true;
        list.push_back(a);
        return;
      }
      case Command::Function: {
        Atom a;
        a.kind = kOp;
        a.form = Atom::Form::Group;
        const int font = m_set.family_font(kRoman);
        for (char ch : m.name) {
          Atom letter;
          letter.form = Atom::Form::Symbol;
          letter.font = font;
          letter.code = static_cast<unsigned char>(ch);
          a.body.push_back(letter);
        }
        list.push_back(a);
        return;
      }
      case Command::Limits:
      case Command::NoLimits:
        if (!list.empty() && list.back().kind == kOp)
          list.back().limits = m.command == Command::Limits ? 1 : -1;
        return;
      case Command::Frac: {
        // An ordinary atom, as TeX's \frac (a group around an \over) makes it.
        Atom a;
        a.form = Atom::Form::Fraction;
        a.body = read_argument();
        a.second = read_argument();
        list.push_back(std::move(a));
        return;
      }
      case Command::Sqrt: {
        Atom a;
        a.form = Atom::Form::Radical;
        skip_blanks();
        if (peek() == '[') {
          ++m_pos;
          a.second = read_list(Stop::Bracket);
        }
        a.body = read_argument();
        list.push_back(std::move(a));
        return;
      }
      case Command::Left: {
        Atom a;
        a.kind = kInner;
        a.form = Atom::Form::Delimited;
        a.left = read_delimiter();
        a.body = read_list(Stop::Right);
        if (m_text.substr(m_pos, 6) == "\\right") {
          m_pos += 6;
          a.right = read_delimiter();
        } else {
          m_set.m_messages.emit_message("%s", msg::kNoRight);
        }
        list.push_back(std::move(a));
        return;
      }
      case Command::Right:
        m_set.m_messages.emit_message("%s", msg::kNoLeft);
        read_delimiter();
        return;
      case Command::Accent: {
        Atom a;
        a.form = Atom::Form::Accent;
        a.font = m_set.family_font(m.a);
        a.code = m.b;
        a.raise = m.raise;
        a.body = read_argument();
        list.push_back(std::move(a));
        return;
      }
      case Command::Overline:
      case Command::Underline: {
        Atom a;
        a.form = m.command == Command::Overline ? Atom::Form::Overline : Atom::Form::Underline;
        a.body = read_argument();
        list.push_back(std::move(a));
        return;
      }
      case Command::FontStyle: {
        const int saved = m_style_font;
        if (m.a == 0) {
          m_style_font = -1;  // the roman family
        } else {
          const int font = m_set.m_fonts.font_number(kStyleFonts[m.a]);
          m_style_font = font > 0 ? font : -1;
        }
        Atom a;
        a.form = Atom::Form::Group;
        a.body = read_argument();
        m_style_font = saved;
        list.push_back(std::move(a));
        return;
      }
      case Command::Text: {
        // Roman text: its characters as they are, its blanks the font's interword space.
        const std::string raw = read_raw_argument();
        Atom a;
        a.form = Atom::Form::Group;
        const int font = m_set.family_font(kRoman);
        bool blank = false;
        for (char ch : raw) {
          const auto b = static_cast<unsigned char>(ch);
          if (is_blank(b)) {
            if (!blank) a.body.push_back(word_space(font));
            blank = true;
            continue;
          }
          blank = false;
          Atom c;
          c.form = Atom::Form::Symbol;
          c.font = font;
          c.code = b;
          a.body.push_back(c);
        }
        list.push_back(std::move(a));
        return;
      }
      case Command::Space:
        list.push_back(space(m.a));
        return;
      case Command::WordSpace:
        list.push_back(word_space(m_set.family_font(kRoman)));
        return;
      case Command::Hbar: {
        // A bar over h: the roman macron, 9 mu back, then the italic h.
        Atom a;
        a.form = Atom::Form::Group;
        a.body.push_back(symbol(kOrd, kRoman, 22));
        a.body.push_back(space(-9));
        a.body.push_back(symbol(kOrd, kItalic, 'h'));
        list.push_back(std::move(a));
        return;
      }
      case Command::Ldots:
      case Command::Cdots: {
        Atom a;
        a.kind = kInner;
        a.form = Atom::Form::Group;
        for (int i = 0; i < 3; ++i) {
          a.body.push_back(m.command == Command::Ldots ? symbol(kPunct, kItalic, 0x3A)
                                                       : symbol(kPunct, kSymbols, 1));
        }
        list.push_back(std::move(a));
        return;
      }
      case Command::NotEqual: {
        // The symbol font's slash of no width over the equals sign.
        Atom a;
        a.kind = kRel;
        a.form = Atom::Form::Group;
        a.body.push_back(symbol(kOrd, kSymbols, 0x36));
        a.body.push_back(symbol(kOrd, kRoman, '='));
        list.push_back(std::move(a));
        return;
      }
    }
  }

  Atom word_space(int font) {
    Atom a = space(0);
    a.absolute = true;
    m_set.m_fonts.ensure_font_metrics(font);
    const FontEntry* entry = m_set.m_fonts.font_entry(font);
    a.space = entry && entry->metrics ? entry->header.space : 0;
    return a;
  }

  MathSetter& m_set;
  std::string_view m_text;
  std::size_t& m_pos;
  int m_style_font = 0;  // letters and digits: 0 the math way, -1 roman, else that font
  bool m_closed = false;
};

// ---------------------------------------------------------------------------------------
// Layout.

double MathSetter::em_of(Style style) const {
  static constexpr double kScale[] = {1.0, kScriptScale, kScriptScriptScale};
  return m_em * kScale[style.size];
}

// The face of `font` designed for script size `size`, when the font table has one holding
// the character; else `font` itself (scaled).
int MathSetter::sized_font(int font, int code, int size) {
  if (size == 0 || font <= 0) return font;
  for (const OpticalSizes& o : kOpticalSizes) {
    if (m_fonts.font_number(o.text) != font) continue;
    const int sized = m_fonts.font_number(size == 1 ? o.script : o.script_script);
    if (sized <= 0) return font;
    m_fonts.ensure_font_metrics(sized);
    const FontEntry* entry = m_fonts.font_entry(sized);
    if (!entry || !entry->metrics) return font;
    const CharMetric& m = entry->metrics[code & 0xFF];
    return m.width != 0 || m.y2 != m.y1 ? sized : font;
  }
  return font;
}

bool MathSetter::has_italics(int font) {
  if (font <= 0 || font > FontTable::kMaxFont) return false;
  std::int8_t& known = m_has_italics[static_cast<std::size_t>(font)];
  if (known == 0) {
    const FontEntry* entry = m_fonts.font_entry(font);
    bool any = false;
    if (entry && entry->metrics)
      for (int c = 0; c < 256 && !any; ++c) any = entry->metrics[c].reserved != 0;
    known = any ? 1 : -1;
  }
  return known > 0;
}

MathBox MathSetter::char_box(int font, int code, double em, int size) {
  MathBox box;
  font = sized_font(font, code, size);
  if (font <= 0) return box;
  m_fonts.ensure_font_metrics(font);
  const FontEntry* entry = m_fonts.font_entry(font);
  if (!entry || !entry->metrics) return box;
  const CharMetric& m = entry->metrics[code & 0xFF];
  box.width = m.width * em;
  box.height = std::max(0.0, static_cast<double>(m.y2)) * em;
  box.depth = std::max(0.0, -static_cast<double>(m.y1)) * em;
  // The italic correction: the math faces keep it in the record's spare word; for other
  // faces the glyph's overhang past its advance serves.
  box.italic = (has_italics(font) ? static_cast<double>(m.reserved)
                                  : std::max(0.0, static_cast<double>(m.x2 - m.width))) * em;
  MathItem item;
  item.font = font;
  item.code = code & 0xFF;
  item.em = em;
  box.items.push_back(item);
  return box;
}

MathBox MathSetter::set(std::string_view text, std::size_t& pos, double em,
                        const std::string& command) {
  m_em = em;
  m_depth = 0;
  m_reported_family = false;
  Reader reader(*this, text, pos);
  List list;
  if (command.empty()) {
    list = reader.formula();
    if (!reader.closed()) m_messages.emit_message("%s", msg::kMathNotClosed);
  } else {
    list = reader.one_command(command);
  }
  return layout_list(list, Style{});
}

MathBox MathSetter::layout_nucleus(const Atom& atom, Style style, bool& is_char) {
  is_char = false;
  const double em = em_of(style);
  switch (atom.form) {
    case Atom::Form::Symbol: {
      MathBox box = char_box(atom.font, atom.code, em, style.size);
      if (atom.big) {
        // A large operator is centred on the axis.
        const double shift = (box.height - box.depth) / 2 - params(style).axis_height * em;
        for (MathItem& item : box.items) item.y -= shift;
        box.height -= shift;
        box.depth += shift;
        return box;
      }
      is_char = true;
      return box;
    }
    case Atom::Form::Group: return layout_list(atom.body, style);
    case Atom::Form::Fraction: return fraction(atom, style);
    case Atom::Form::Radical: return radical(atom, style);
    case Atom::Form::Accent: return accent(atom, style);
    case Atom::Form::Overline:
    case Atom::Form::Underline: return over_under(atom, style);
    case Atom::Form::Delimited: return delimited(atom, style);
    case Atom::Form::Rule: {
      MathBox box;
      box.width = atom.rule_width;
      box.height = atom.rule_height;
      MathItem item;
      item.rule = true;
      item.width = atom.rule_width;
      item.height = atom.rule_height;
      box.items.push_back(item);
      return box;
    }
    case Atom::Form::Space:
    case Atom::Form::Empty: break;
  }
  return MathBox{};
}

MathBox MathSetter::layout_atom(const Atom& atom, Style style, int kind, bool text_char) {
  bool is_char = false;
  MathBox nucleus = layout_nucleus(atom, style, is_char);
  double delta = text_char ? 0 : nucleus.italic;
  if (kind == kOp && atom.form == Atom::Form::Symbol) {
    // A large operator: its italic correction goes to the superscript.
    if (atom.limits == 1) {
      nucleus.width += delta;
      return limits(nucleus, delta, atom, style);
    }
    nucleus.width += delta;
    if (atom.has_sub) nucleus.width -= delta;
    else delta = 0;
    is_char = false;
  } else if (kind == kOp && atom.limits == 1) {
    return limits(nucleus, 0, atom, style);
  } else if (is_char) {
    if (!atom.has_sub) {
      nucleus.width += delta;
      delta = 0;
    }
  } else {
    delta = 0;
  }
  nucleus.italic = 0;
  if (!atom.has_sup && !atom.has_sub) return nucleus;
  return scripts(nucleus, is_char, delta, atom, style);
}

// Super- and subscripts beside the nucleus, shifted by the font parameters and kept apart.
MathBox MathSetter::scripts(MathBox nucleus, bool is_char, double delta, const Atom& atom,
                            Style style) {
  const double em = em_of(style);
  const double script_em = em_of(script_style(style));
  const MathParameters& p = params(style);
  const MathParameters& ps = params(script_style(style));
  double shift_up = 0, shift_down = 0;
  if (!is_char) {
    shift_up = nucleus.height - ps.sup_drop * script_em;
    shift_down = nucleus.depth + ps.sub_drop * script_em;
  }
  MathBox sup, sub;
  if (atom.has_sup) sup = layout_list(atom.sup, script_style(style));
  if (atom.has_sub) sub = layout_list(atom.sub, sub_style(style));
  const double space = m_fixed.script_space * m_em;
  MathBox box = nucleus;
  const double x = nucleus.width;
  if (!atom.has_sup) {
    shift_down = std::max({shift_down, p.sub1 * em, sub.height - 0.8 * p.x_height * em});
    box.place(sub, x, -shift_down);
    box.width = x + sub.width + space;
    box.depth = std::max(box.depth, sub.depth + shift_down);
    box.height = std::max(box.height, sub.height - shift_down);
    return box;
  }
  // (sup1 is for displayed formulas, which math mode does not set.)
  const double clr = style.cramped ? p.sup3 : p.sup2;
  shift_up = std::max({shift_up, clr * em, sup.depth + 0.25 * p.x_height * em});
  if (atom.has_sub) {
    shift_down = std::max(shift_down, p.sub2 * em);
    const double theta = m_fixed.rule_thickness * m_em;
    double gap = 4 * theta - ((shift_up - sup.depth) - (sub.height - shift_down));
    if (gap > 0) {
      shift_down += gap;
      gap = 0.8 * p.x_height * em - (shift_up - sup.depth);
      if (gap > 0) {
        shift_up += gap;
        shift_down -= gap;
      }
    }
    box.place(sub, x, -shift_down);
    box.depth = std::max(box.depth, sub.depth + shift_down);
    box.height = std::max(box.height, sub.height - shift_down);
  }
  box.place(sup, x + delta, shift_up);
  box.height = std::max(box.height, sup.height + shift_up);
  box.depth = std::max(box.depth, sup.depth - shift_up);
  box.width = x + std::max(sup.width + delta, atom.has_sub ? sub.width : 0.0) + space;
  return box;
}

// Limits above and below a large operator, centred on it.
MathBox MathSetter::limits(MathBox nucleus, double delta, const Atom& atom, Style style) {
  // The extension font's spacings, of the 10 point design in every size.
  const MathFixedParameters& p = m_fixed;
  const double em = m_em;
  MathBox sup, sub;
  if (atom.has_sup) sup = layout_list(atom.sup, script_style(style));
  if (atom.has_sub) sub = layout_list(atom.sub, sub_style(style));
  const double width = std::max({nucleus.width, sup.width, sub.width});
  MathBox box;
  box.width = width;
  box.place(nucleus, (width - nucleus.width) / 2, 0);
  box.height = nucleus.height;
  box.depth = nucleus.depth;
  if (atom.has_sup) {
    const double gap = std::max(p.big_op_spacing1 * em, p.big_op_spacing3 * em - sup.depth);
    const double y = nucleus.height + gap + sup.depth;
    box.place(sup, (width - sup.width) / 2 + delta / 2, y);
    box.height = y + sup.height + p.big_op_spacing5 * em;
  }
  if (atom.has_sub) {
    const double gap = std::max(p.big_op_spacing2 * em, p.big_op_spacing4 * em - sub.height);
    const double y = nucleus.depth + gap + sub.height;
    box.place(sub, (width - sub.width) / 2 - delta / 2, -y);
    box.depth = y + sub.depth + p.big_op_spacing5 * em;
  }
  return box;
}

MathBox MathSetter::fraction(const Atom& atom, Style style) {
  const double em = em_of(style);
  const MathParameters& p = params(style);
  const Style num_style = script_style(style);
  const Style den_style = sub_style(style);
  MathBox num = layout_list(atom.body, num_style);
  MathBox den = layout_list(atom.second, den_style);
  const double theta = m_fixed.rule_thickness * m_em;
  double shift_up = p.num2 * em, shift_down = p.denom2 * em;
  const double clr = theta;
  const double axis = p.axis_height * em;
  const double half = theta / 2;
  if ((shift_up - num.depth) - (axis + half) < clr) shift_up = clr + axis + half + num.depth;
  if ((axis - half) - (den.height - shift_down) < clr) shift_down = clr - axis + half + den.height;
  const double width = std::max(num.width, den.width);
  const double null_space = m_fixed.null_delimiter_space * m_em;
  MathBox box;
  box.place(num, null_space + (width - num.width) / 2, shift_up);
  box.place(den, null_space + (width - den.width) / 2, -shift_down);
  MathItem bar;
  bar.rule = true;
  bar.x = null_space;
  bar.y = axis - half;
  bar.width = width;
  bar.height = theta;
  box.items.push_back(bar);
  box.width = width + 2 * null_space;
  box.height = std::max(shift_up + num.height, axis + half);
  box.depth = std::max(shift_down + den.depth, -(axis - half));
  return box;
}

MathBox MathSetter::radical(const Atom& atom, Style style) {
  const double em = em_of(style);
  const MathParameters& p = params(style);
  MathBox body = layout_list(atom.body, Style{style.size, true});
  const double theta = m_fixed.rule_thickness * m_em;
  double clr = theta + theta / 4;
  // The smallest radical sign that reaches past the body with room for the rule; its
  // baseline goes to the rule's bottom, the body's height and the gap above it.
  const MathBox sign = delimiter(kRadicalDelimiter, body.height + body.depth + clr + theta, style,
                                 false);
  const double delta = sign.depth - (body.height + body.depth + clr);
  if (delta > 0) clr += delta / 2;
  const double base = body.height + clr;
  MathBox box;
  double x = 0;
  if (!atom.second.empty()) {
    // The index: in script-script size, raised by 60% of the sign's height less its depth,
    // 5 mu in and kerned 10 mu back over the sign.
    MathBox index = layout_list(atom.second, Style{2, false});
    const double mu = p.quad * em / kMuPerQuad;
    const double raise = 0.6 * ((base + theta) - (sign.depth - base));
    box.place(index, 5 * mu, raise);
    x = std::max(0.0, 5 * mu + index.width - 10 * mu);
    box.height = std::max(box.height, raise + index.height);
  }
  box.place(sign, x, base);
  x += sign.width;
  MathItem rule;
  rule.rule = true;
  rule.x = x;
  rule.y = base;
  rule.width = body.width;
  rule.height = theta;
  box.items.push_back(rule);
  box.place(body, x, 0);
  box.width = x + body.width;
  box.height = std::max(box.height, base + theta);
  box.depth = std::max(body.depth, sign.depth - base);
  return box;
}

MathBox MathSetter::accent(const Atom& atom, Style style) {
  const double em = em_of(style);
  // The accent is centred over a single character without its italic correction.
  const bool one_char = atom.body.size() == 1 && atom.body[0].form == Atom::Form::Symbol &&
                        !atom.body[0].has_sup && !atom.body[0].has_sub;
  MathBox body = one_char ? char_box(atom.body[0].font, atom.body[0].code, em, style.size)
                          : layout_list(atom.body, Style{style.size, true});
  const double centre_width = body.width;
  // (the box keeps the character's italic correction after it)
  body.width += body.italic;
  body.italic = 0;
  // A single character's accent leans with its slant: by the font's kern between the
  // character and its skew character (the math italic's 127), as TeX's fonts record it.
  double skew = 0;
  if (one_char) {
    const Atom& c = atom.body[0];
    skew = m_fonts.find_kern(sized_font(c.font, c.code, style.size), c.code, kSkewChar) * em;
  }
  MathBox mark = char_box(atom.font, atom.code, em, style.size);
  // The accent is drawn for letters of the x-height; a taller body lifts it by the difference.
  const double lift = body.height - std::min(body.height, params(style).x_height * em) + mark.depth +
                      atom.raise * em;
  MathBox box = body;
  box.place(mark, (centre_width - mark.width) / 2 + skew, lift);
  box.height = std::max(body.height, lift + mark.height);
  return box;
}

MathBox MathSetter::over_under(const Atom& atom, Style style) {
  const double theta = m_fixed.rule_thickness * m_em;
  const bool over = atom.form == Atom::Form::Overline;
  MathBox body = layout_list(atom.body, Style{style.size, over || style.cramped});
  MathBox box = body;
  MathItem rule;
  rule.rule = true;
  rule.width = body.width;
  rule.height = theta;
  if (over) {
    rule.y = body.height + 3 * theta;
    box.height = body.height + 5 * theta;
  } else {
    rule.y = -(body.depth + 4 * theta);
    box.depth = body.depth + 5 * theta;
  }
  box.items.push_back(rule);
  return box;
}

MathBox MathSetter::delimiter(int index, double size, Style style, bool centred) {
  const double em = em_of(style);
  MathBox box;
  if (index < 0) {
    box.width = m_fixed.null_delimiter_space * m_em;
    return box;
  }
  const Delimiter& d = kDelimiters[static_cast<std::size_t>(index)];
  const int ext = family_font(kExtension);
  MathBox best = char_box(family_font(d.family), d.code, em, style.size);
  if (best.height + best.depth < size) {
    for (int code : d.larger) {
      if (code == 0 || ext <= 0) break;
      best = char_box(ext, code, em);
      if (best.height + best.depth >= size) break;
    }
  }
  if (best.height + best.depth < size && d.repeat != 0 && ext > 0) {
    // An extensible delimiter: top, middle and bottom pieces with as many repeated pieces
    // between them as make up the size.
    struct Piece {
      MathBox box;
      bool present;
    };
    const Piece top{char_box(ext, d.top, em), d.top != 0};
    const Piece middle{char_box(ext, d.middle, em), d.middle != 0};
    const Piece bottom{char_box(ext, d.bottom, em), d.bottom != 0};
    const MathBox rep = char_box(ext, d.repeat, em);
    const double rep_size = rep.height + rep.depth;
    double fixed = 0;
    for (const Piece* piece : {&top, &middle, &bottom})
      if (piece->present) fixed += piece->box.height + piece->box.depth;
    int repeats = 0;
    if (rep_size > 0)
      while (fixed + repeats * rep_size < size && repeats < 200) repeats += middle.present ? 2 : 1;
    MathBox stack;
    double y = 0;  // the bottom of the next piece, from the stack's bottom
    auto put = [&](const MathBox& piece) {
      stack.place(piece, 0, y + piece.depth);
      stack.width = std::max(stack.width, piece.width);
      y += piece.height + piece.depth;
    };
    if (bottom.present) put(bottom.box);
    for (int i = 0; i < (middle.present ? repeats / 2 : repeats); ++i) put(rep);
    if (middle.present) {
      put(middle.box);
      for (int i = 0; i < repeats / 2; ++i) put(rep);
    }
    if (top.present) put(top.box);
    stack.height = y;
    stack.depth = 0;
    best = stack;
  }
  if (!centred) return best;
  // Centred on the axis.
  const double shift = params(style).axis_height * em - (best.height - best.depth) / 2;
  box.place(best, 0, shift);
  box.width = best.width;
  box.height = best.height + shift;
  box.depth = best.depth - shift;
  return box;
}

MathBox MathSetter::delimited(const Atom& atom, Style style) {
  const double em = em_of(style);
  MathBox body = layout_list(atom.body, style);
  const double axis = params(style).axis_height * em;
  const double half = std::max(body.height - axis, body.depth + axis);
  const double size = std::max(half * 2 * m_fixed.delimiter_factor,
                               2 * half - m_fixed.delimiter_shortfall * m_em);
  MathBox left = delimiter(atom.left, size, style);
  MathBox right = delimiter(atom.right, size, style);
  MathBox box;
  box.place(left, 0, 0);
  box.place(body, left.width, 0);
  box.place(right, left.width + body.width, 0);
  box.width = left.width + body.width + right.width;
  box.height = std::max({left.height, body.height, right.height});
  box.depth = std::max({left.depth, body.depth, right.depth});
  return box;
}

MathBox MathSetter::layout_list(const List& list, Style style) {
  // The kinds after the rules for binary operators: one at the start, or after an operator,
  // binary operator, relation, opening or punctuation, is ordinary; so is one before a
  // relation, closing or punctuation, or at the end.
  std::vector<int> kinds(list.size(), kOrd);
  int previous = -1;  // index of the previous atom that is not a space
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].form == Atom::Form::Space) continue;
    int k = list[i].kind;
    if (k == kBin) {
      const int before = previous < 0 ? -1 : kinds[static_cast<std::size_t>(previous)];
      if (before < 0 || before == kBin || before == kOp || before == kRel || before == kOpen ||
          before == kPunct)
        k = kOrd;
    }
    if ((k == kRel || k == kClose || k == kPunct) && previous >= 0 &&
        kinds[static_cast<std::size_t>(previous)] == kBin)
      kinds[static_cast<std::size_t>(previous)] = kOrd;
    kinds[i] = k;
    previous = static_cast<int>(i);
  }
  if (previous >= 0 && kinds[static_cast<std::size_t>(previous)] == kBin)
    kinds[static_cast<std::size_t>(previous)] = kOrd;

  const double em = em_of(style);
  const double mu = params(style).quad * em / kMuPerQuad;
  MathBox box;
  double x = 0;
  int last_kind = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Atom& atom = list[i];
    if (atom.form == Atom::Form::Space) {
      x += atom.absolute ? atom.space * em : atom.space * mu;
      continue;
    }
    const int kind = kinds[i];
    if (last_kind >= 0) {
      const int space = kSpacing[static_cast<std::size_t>(last_kind)][static_cast<std::size_t>(kind)];
      const bool script = style.size > 0;
      if (space == 1 || (space == 2 && !script)) x += kThinMu * mu;
      if (space == 3 && !script) x += kMediumMu * mu;
      if (space == 4 && !script) x += kThickMu * mu;
    }
    // An ordinary character followed by another of its font (a word of letters, say) takes
    // the font's kern between the two, and in a text face (roman) no italic correction.
    double kern = 0;
    bool text_char = false;
    if (atom.form == Atom::Form::Symbol && kind == kOrd && !atom.big && !atom.has_sup &&
        !atom.has_sub && i + 1 < list.size()) {
      const Atom& next = list[i + 1];
      if (next.form == Atom::Form::Symbol && next.font == atom.font && kinds[i + 1] != kInner) {
        const int font = sized_font(atom.font, atom.code, style.size);
        kern = m_fonts.find_kern(font, atom.code, next.code) * em;
        // (TeX's math italic has no interword space; our math faces are the ones that keep
        // italic corrections.)
        text_char = !has_italics(font);
      }
    }
    MathBox piece = layout_atom(atom, style, kind, text_char);
    box.place(piece, x, 0);
    x += piece.width + kern;
    box.height = std::max(box.height, piece.height);
    box.depth = std::max(box.depth, piece.depth);
    if (list.size() == 1) box.italic = piece.italic;
    last_kind = kind;
  }
  box.width = x;
  return box;
}

}  // namespace kvel
