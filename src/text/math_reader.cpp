// Math mode: reading a formula into atoms.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "text/math_atoms.h"
#include "text/typesetter.h"
#include "text/typesetter_messages.h"

namespace kvel {

namespace msg = typesetter_msg;
using namespace math;

int math::find_delimiter(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kDelimiters); ++i)
    if (kDelimiters[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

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

// The primitives of ordinary text that take arguments, and how many, for passing them over
// in a formula.
struct TextPrimitiveArguments {
  std::string_view name;
  int count;
};
constexpr TextPrimitiveArguments kTextPrimitiveArguments[] = {
    {"chardef", 2}, {"delcode", 2},  {"linegap", 1},    {"lineskip", 1}, {"mathchardef", 2},
    {"mathcode", 2}, {"parskip", 1}, {"setfont", 1},    {"sethei", 1},   {"setstretch", 1},
    {"sfont", 3},   {"ssfont", 3},   {"tfont", 3},
};

// The names of the text faces \mathbf and the like take, by FontStyle number.
constexpr std::string_view kStyleFonts[] = {"", "RMB", "RMI", "SS", "TT"};

}  // namespace

bool MathSetter::is_math_command(std::string_view name) { return find_command(name) != nullptr; }

// The words of math mode that the standard definitions also define as macros for ordinary
// text (raising the extension font's operators, spaces as moves, dots as periods).
bool MathSetter::overrides_macro(std::string_view name) {
  static constexpr std::string_view kOverMacros[] = {"cdots", "int",  "ldots", "ne",  "neq",
                                                     "oint",  "prod", "quad",  "sum", "thinspace"};
  return std::find(std::begin(kOverMacros), std::end(kOverMacros), name) != std::end(kOverMacros);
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
    while (!at_end() && skipped(peek())) ++m_pos;
  }
  // Blanks, the boundary macro expansion puts after a control word, and a paragraph break
  // (two newlines) are nothing in a formula.
  static bool skipped(unsigned char b) {
    return is_blank(b) || b == Typesetter::kBoundaryByte || b == Typesetter::kParagraphByte;
  }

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
      if (skipped(b)) {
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
    // A primitive of ordinary text (\sethei, \hfill, \newline ...) does nothing here; its
    // arguments are passed over.
    for (const Typesetter::PrimitiveName& p : Typesetter::primitive_names())
      if (p.name == name) {
        m_set.m_messages.emit_message(msg::kNotInFormula, name.c_str());
        for (const TextPrimitiveArguments& a : kTextPrimitiveArguments)
          if (a.name == name)
            for (int i = 0; i < a.count; ++i) read_raw_argument();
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
        // Roman text: its characters as they are, its blanks the font's interword space; a
        // control sequence in it (\char{..}, a math character) is read as in the formula.
        Atom a;
        a.form = Atom::Form::Group;
        const int font = m_set.family_font(kRoman);
        const int saved = m_style_font;
        m_style_font = -1;
        skip_blanks();
        const bool braced = peek() == '{';
        if (braced) ++m_pos;
        int depth = 0;
        bool blank = false;
        while (!at_end()) {
          const unsigned char b = peek();
          if (b == '}' && depth == 0) {
            if (braced) ++m_pos;
            break;
          }
          ++m_pos;
          if (b == '{' || b == '}') {
            depth += b == '{' ? 1 : -1;
            continue;
          }
          if (is_blank(b)) {
            if (!blank) a.body.push_back(word_space(font));
            blank = true;
            continue;
          }
          blank = false;
          if (b == '\\') {
            read_command(a.body, read_name());
          } else {
            Atom c;
            c.form = Atom::Form::Symbol;
            c.font = font;
            c.code = b;
            a.body.push_back(c);
          }
          if (!braced) break;
        }
        m_style_font = saved;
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

MathSetter::List MathSetter::read(std::string_view text, std::size_t& pos,
                                  const std::string& command, bool& closed) {
  Reader reader(*this, text, pos);
  if (!command.empty()) {
    closed = true;
    return reader.one_command(command);
  }
  List list = reader.formula();
  closed = reader.closed();
  return list;
}

}  // namespace kvel
