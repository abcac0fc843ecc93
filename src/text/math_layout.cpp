// Math mode: laying a formula's atoms out.
#include "text/math_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "text/math_atoms.h"
#include "text/typesetter_messages.h"

namespace kvel {

namespace msg = typesetter_msg;
using namespace math;

namespace {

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

// The most repeated pieces an extensible delimiter is built with (a delimiter 200 of its
// pieces tall is as tall as a formula can usefully be).
constexpr int kMaxRepeats = 200;

// The character whose kerns after a letter give its accent's skew.
constexpr int kSkewChar = 127;

// The faces of the 7 and 5 point designs that script sizes take for the text fonts.
struct OpticalSizes {
  std::string_view text, script, script_script;
};
constexpr OpticalSizes kOpticalSizes[] = {
    {"RM", "RM7", "RM5"}, {"TEXMI", "TEXMI7", "TEXMI5"}, {"TEXSY", "TEXSY7", "TEXSY5"}};

}  // namespace

void MathBox::place(const MathBox& box, double dx, double dy) {
  for (MathItem item : box.items) {
    item.x += dx;
    item.y += dy;
    items.push_back(item);
  }
}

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
                        const std::string& command, bool breakable) {
  m_em = em;
  m_depth = 0;
  m_reported_family = false;
  bool closed = true;
  List list = read(text, pos, command, closed);
  if (!closed) m_messages.emit_message("%s", msg::kMathNotClosed);
  return layout_list(list, Style{}, breakable);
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
      while (fixed + repeats * rep_size < size && repeats < kMaxRepeats)
        repeats += middle.present ? 2 : 1;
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

MathBox MathSetter::layout_list(const List& list, Style style, bool breaks) {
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
      const double before = x;
      if (space == 1 || (space == 2 && !script)) x += kThinMu * mu;
      if (space == 3 && !script) x += kMediumMu * mu;
      if (space == 4 && !script) x += kThickMu * mu;
      // A line may end after a relation (not before another) or a binary operator, the
      // space after it going with the break, as TeX breaks formulas in a paragraph.
      if (breaks && (last_kind == kBin || (last_kind == kRel && kind != kRel)))
        box.breaks.push_back({box.items.size(), before, x - before});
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
