// The typesetter's layout and drawing: line breaking, glue setting, line spacing, drawing and
// measuring, and the entry points the rest of the system typesets through.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/text_characters.h"
#include "text/typesetter.h"
#include "text/typesetter_messages.h"

#include "device/device.h"

namespace kvel {

namespace msg = typesetter_msg;

namespace {

// Entries hold their code as a plain 32-bit word; this allows comparing it with the enumerators.
constexpr std::uint32_t op(TextOp o) { return static_cast<std::uint32_t>(o); }
}  // namespace

// ---------------------------------------------------------------------------------------
// Entry points.

void Typesetter::TEXT_BLOCK(std::string_view text, double width, double height) {
  // Each block starts from the graphics state's font, the height passed in and the default skips,
  // whatever an earlier text left behind.
  m_p_fnt = m_graphics.get_font();
  metrics_of(m_p_fnt);
  m_p_hei = height;
  m_lineskip = kDefaultLineSkip;
  m_parskip = kDefaultParSkip;
  // Emptied before the early return, so that an empty text leaves nothing for draw_text to draw
  // again.
  m_pcode.clear();
  const std::size_t end = std::min(text.find('\0'), text.size());
  if (end == 0) return;
  if (!m_initialised) init_typesetter();

  std::string input = read_characters(text.substr(0, end));
  // The second of two newlines becomes a paragraph byte. Of three in a row only the middle one
  // changes, because the third then follows a paragraph byte and not a newline.
  for (std::size_t i = 1; i < input.size(); ++i)
    if (input[i] == '\n' && input[i - 1] == '\n') input[i] = static_cast<char>(kParagraphByte);
  if (expand_macros(input, m_expanded, kExpansionBytes)) {
    const bool fills = width != 0;
    // Read by p_math, and switched off again after the conversion.
    m_math_breaks = fills;
    if (width == 0) {
      width = kDefaultWidth;
      // Without a width the text keeps its own line ends; with one they are just blanks and the
      // lines are filled.
      m_category['\n'] = kLineBreak;
    } else {
      m_category['\n'] = kSpace;
    }
    // The result is not needed: a text that was stopped is laid out and drawn as far as it got.
    text_to_pcode(m_expanded, m_pcode);
    m_math_breaks = false;
    wrap_pcode(m_pcode, width, fills);
    TEXT_DRAW(m_pcode);
  }
  // A font chosen inside the text stays selected after it.
  m_graphics.set_font(m_p_fnt);
}

// Runs the block with drawing switched off, starting at (0, 0), so the box is relative to the
// text's starting point. The caller's bounds are put back at the end. m_pcode keeps the laid-out
// text, which can then be drawn without setting it again.
Box Typesetter::measure_block(std::string_view text, double width, double height) {
  const Box saved = m_graphics.get_bounds();
  m_graphics.reset_bounds();
  m_measure_only = true;
  TEXT_BLOCK(text, width, height);
  m_measure_only = false;
  Box box = m_graphics.get_bounds();
  // Nothing was extended, as for an empty text; a plain default box is returned instead.
  if (box.empty()) box = Box{};
  m_graphics.set_bounds(saved);
  return box;
}

double Typesetter::draw_text(std::string_view text, double width, int justify, double height) {
  // Must come before the measuring, because mathchar reads it while the text is converted.
  m_math_base_height = height;
  const Box box = measure_block(text, width, height);
  const Point p = m_graphics.get_current_point();
  double x = p.x, y = p.y;
  GraphicsState::place_justified(x, y, box, justify);
  m_graphics.move_to(x, y);
  // Draws the entries the measuring left in m_pcode, so definitions and messages in the text occur
  // only once.
  TEXT_DRAW(m_pcode);
  m_graphics.move_to(p.x, p.y);
  // The height in force at the end of the text, which differs from the one passed in when the text
  // changed it.
  return m_p_hei;
}

Box Typesetter::measure_text(std::string_view text, double width, double height) {
  m_math_base_height = height;
  const Box box = measure_block(text, width, height);
  // Kept for draw_measured_text, which places the same text later.
  m_last_box = box;
  return m_last_box;
}

Box Typesetter::measure_text(std::string_view text, double width) {
  return measure_text(text, width, m_graphics.get_text_height());
}

Point Typesetter::measure_text_end(std::string_view text) {
  measure_block(text, 0, m_graphics.get_text_height());
  // TEXT_DRAW started at (0, 0) for the measuring, so this is the offset from the text's start to
  // its end.
  return m_last_end;
}

// Draws what measure_text set last. No other text may be typeset in between, since m_pcode and
// m_last_box must belong together.
void Typesetter::draw_measured_text(int justify) {
  const Point p = m_graphics.get_current_point();
  double x = p.x, y = p.y;
  const Box box = m_last_box;
  GraphicsState::place_justified(x, y, box, justify);
  m_graphics.move_to(x, y);
  TEXT_DRAW(m_pcode);
  m_graphics.move_to(p.x, p.y);
}

// Converts without expanding macros or breaking lines, so glue stays unset and macro names are met
// unexpanded by control_sequence.
void Typesetter::compile_textdef(std::string_view text) {
  m_pcode.clear();
  if (!m_initialised) init_typesetter();
  text_to_pcode(read_characters(text), m_pcode);
}

// Text that is not UTF-8 is passed on byte for byte. Characters without an equivalent are each
// reported, and the text is still used.
std::string Typesetter::read_characters(std::string_view text) {
  if (!is_utf8_text(text)) return std::string(text);
  std::vector<char32_t> missing;
  std::string decoded = decode_utf8_text(text, missing);
  for (char32_t c : missing) m_messages.emit_message(msg::kNoCharacter, static_cast<unsigned>(c));
  return decoded;
}

// ---------------------------------------------------------------------------------------
// Line breaking.

double Typesetter::SET_GLUE(TextPcode& pcode, int from, int to, double actual, double width,
                            double stretch, double shrink, bool natural, bool fills) {
  double c = 0, d = 0;
  // A line of natural width with room left: look for fill glue first.
  if (natural && fills && actual < width) {
    // Only the glue of no natural width (hfill) stretches, as far as the width needs.
    double fill = 0;
    for (int i = from; i < to;) {
      const std::uint32_t code = pcode.code(i);
      if (code == op(TextOp::Glue) && pcode.float_operand(i, 1) == 0) fill += pcode.float_operand(i, 2);
      const int words = text_op_words(code);
      i += words == 0 ? 1 : words;
    }
    if (fill > 1e-7) {
      // The free space is shared in proportion to stretch. With width 10, actual 4 and two fills
      // of stretch 100, the ratio is 6 / 200 = 0.03 and each becomes 3 wide.
      const double ratio = (width - actual) / fill;
      for (int i = from; i < to;) {
        const std::uint32_t code = pcode.code(i);
        if (code == op(TextOp::Glue) && pcode.float_operand(i, 1) == 0)
          pcode.set_float(i, 1, ratio * pcode.float_operand(i, 2));
        const int words = text_op_words(code);
        i += words == 0 ? 1 : words;
      }
      // Only turns the glue into set glue; as actual now equals width, the fill step is not
      // entered again.
      SET_GLUE(pcode, from, to, width, width, 0, 0, true);
      return width;
    }
  }
  if (!natural) {
    if (actual >= width) {
      d = shrink > 0 ? (actual - width) / shrink : 0;
      // Shrinking beyond the full amount is not done; the glue then keeps its natural width.
      if (d > 1) d = 0;
    } else {
      // With actual 95, width 100 and stretch 10, c is 0.5, so glue 3 wide with stretch 2 becomes
      // 4. With stretch 4, c would be 1.25, so it is set to 0 and the line stays 95 wide rather
      // than getting wide gaps.
      c = stretch > 1e-7 ? (width - actual) / stretch : 0;
      if (c > 1) c = 0;
    }
  }
  for (int i = from; i < to;) {
    const std::uint32_t code = pcode.code(i);
    if (code == op(TextOp::Glue)) {
      // Set glue has a fixed width and is not a place to break if the entries are laid out again.
      pcode.set_code(i, op(TextOp::SetGlue));
      pcode.set_float(i, 1, pcode.float_operand(i, 1) + c * pcode.float_operand(i, 2) -
                                d * pcode.float_operand(i, 3));
    }
    const int words = text_op_words(code);
    if (words == 0) {
      m_messages.emit_message(msg::kDudSetGlue, static_cast<int>(code), i);
      ++i;
    } else {
      i += words;
    }
  }
  // The width the line really has, which the caller uses to move back to the line's start.
  return actual + c * stretch - d * shrink;
}

// Breaks the entries into lines in one pass, in place. It follows x and remembers the last glue;
// when a character passes the width, that glue is turned into the move to the next line. How far
// down that move goes depends on the next line's height, so it is filled in one line later by
// fill_previous_dy.
void Typesetter::wrap_pcode(TextPcode& pcode, double width, bool fills) {
  struct Candidate {
    int index = -1;  // the glue, -1 when none lies after the line start
    double x = 0;    // x after the last item before it
    double voff = 0;
    double stretch = 0;
    double shrink = 0;
    double lowest = 0;  // the line's depth and height up to it
    double greatest = 0;
  };
  int start = 0;
  double h = 1;  // the text height of the entries
  double x = 0, voff = 0, x_last = 0;
  double lowest = 0, greatest = 0;
  double sum_stretch = 0, sum_shrink = 0;
  Candidate cand;
  bool line_start = true;
  bool last_was_glue = false;
  // The break move that ends the previous line: where its dy goes and the offset it starts at.
  int prev_dy = -1;
  double prev_voff = 0, prev_depth = 0, skip = 0, allowance = 0;

  // The previous line's break move takes the baseline one skip down, or further when this
  // line's tallest character would come closer than the allowance to its lowest descender.
  auto fill_previous_dy = [&](double line_greatest) {
    // The first line has no break move before it.
    if (prev_dy < 0) return;
    double dy = -skip;
    if (dy + line_greatest + allowance > prev_depth) dy = prev_depth - line_greatest - allowance;
    // The offset at which the previous line ended is taken out, so the distance runs from baseline
    // to baseline.
    pcode.set_float(prev_dy, 2, dy - prev_voff);
  };
  auto start_line = [&](int move_at, double break_voff, double depth, int next) {
    prev_dy = move_at;
    prev_voff = break_voff;
    prev_depth = depth;
    sum_stretch = sum_shrink = 0;
    x = voff = x_last = 0;
    lowest = greatest = 0;
    cand = Candidate{};
    line_start = true;
    last_was_glue = false;
    start = next;
  };

  // Stays valid throughout, as entries are rewritten within their own words and none are added or
  // removed.
  const int count = pcode.count();
  int i = 0;
  while (i < count) {
    const std::uint32_t code = pcode.code(i);
    switch (static_cast<TextOp>(code)) {
      case TextOp::Char: {
        const std::uint32_t operand = pcode.int_operand(i, 1);
        const Box box = m_fonts.char_bbox(char_font(operand), char_code(operand));
        lowest = std::min(lowest, box.ymin * h + voff);
        greatest = std::max(greatest, box.ymax * h + voff);
        x += pcode.float_operand(i, 2);
        x_last = x;
        line_start = false;
        last_was_glue = false;
        // Only a character can force a break, and only at a glue of the current line; a line
        // without one runs past the width.
        if (x > width && cand.index >= start) {
          // Break at the last glue: its line is set to the width, the glue becomes the move
          // to the next line's start.
          const int g = cand.index;
          const double s = SET_GLUE(pcode, start, g, cand.x, width, cand.stretch, cand.shrink);
          pcode.rewrite_move(g, -s, 0);
          // Glue takes four words and a move three, so the word left over is filled.
          pcode.fill_nop(g + 3, g + 4);
          fill_previous_dy(cand.greatest);
          // Set after fill_previous_dy, which still needs the values of the break before this one.
          skip = m_p_hei * m_lineskip;
          allowance = skip * kAllowance + m_linegap;
          start_line(g, cand.voff, cand.lowest, g + 3);
          // Goes back to just after the glue, so what follows it is measured again as part of the
          // new line.
          i = g + 4;
          continue;
        }
        break;
      }
      case TextOp::Glue:
        if (line_start) {
          // Blanks at the start of a line take no room and are no place to break.
          pcode.set_code(i, op(TextOp::SetGlue));
          pcode.set_float(i, 1, 0);
        } else {
          // Records the line as it was before this glue, so a break here leaves the glue's own
          // width and stretch out of the line.
          cand = {i, x_last, voff, sum_stretch, sum_shrink, lowest, greatest};
          x += pcode.float_operand(i, 1);
          sum_stretch += pcode.float_operand(i, 2);
          sum_shrink += pcode.float_operand(i, 3);
          last_was_glue = true;
        }
        break;
      // Glue of a fragment that was already laid out: a fixed width, no place to break.
      case TextOp::SetGlue:
        x += pcode.float_operand(i, 1);
        x_last = x;
        line_start = false;
        last_was_glue = false;
        break;
      case TextOp::Move:
        x += pcode.float_operand(i, 1);
        voff += pcode.float_operand(i, 2);
        x_last = x;
        line_start = false;
        last_was_glue = false;
        break;
      case TextOp::Newline:
      case TextOp::Paragraph: {
        // A forced break: the line ends at a glue just before the entry, else at the entry.
        const bool paragraph = code == op(TextOp::Paragraph);
        pcode.set_code(i, 0);
        Candidate bp = cand;
        if (cand.index < start || !last_was_glue)
          bp = {i, x_last, voff, sum_stretch, sum_shrink, lowest, greatest};
        const double s =
            SET_GLUE(pcode, start, bp.index, bp.x, width, bp.stretch, bp.shrink, true, fills);
        // A glue just before the break is blanked out, so that it adds no width at the end of the
        // line.
        pcode.fill_nop(bp.index, i);
        pcode.rewrite_move(i, -s, 0);
        fill_previous_dy(bp.greatest);
        skip = m_p_hei * (paragraph ? m_parskip : m_lineskip);
        allowance = skip * kAllowance + (paragraph ? 0 : m_linegap);
        start_line(i, bp.voff, bp.lowest, i + 3);
        // The entry now holds a three-word move.
        i += 3;
        continue;
      }
      case TextOp::Rule:
        line_start = false;
        last_was_glue = false;
        break;
      case TextOp::Height:
        h = pcode.float_operand(i, 1);
        m_graphics.check_text_height(h);
        last_was_glue = false;  // a glue before a height change is kept at a forced break
        break;
      case TextOp::Nop:
        break;
      default:
        if (text_op_words(code) == 0) {
          m_messages.emit_message(msg::kDudWrap, static_cast<int>(code), i);
          // The length of an unknown entry is not known, so the scan tries again at the next word.
          ++i;
          continue;
        }
        break;
    }
    i += text_op_words(code);
  }
  // The last line keeps its natural width.
  SET_GLUE(pcode, start, count, x_last, width, 0, 0, true, fills);
  // The last break move is still waiting for the height of the line after it, which is known only
  // now.
  fill_previous_dy(greatest);
}

// ---------------------------------------------------------------------------------------
// Drawing.

void Typesetter::TEXT_DRAW(const TextPcode& pcode) {
  double x = 0, y = 0;
  // When only measuring, drawing starts at (0, 0), so the bounds and m_last_end come out as
  // offsets.
  if (!m_measure_only) {
    const Point p = m_graphics.get_current_point();
    x = p.x;
    y = p.y;
  }
  double h = 1;
  double char_height = m_p_hei;  // the last usable height entry's
  const int count = pcode.count();
  for (int i = 0; i < count;) {
    const std::uint32_t code = pcode.code(i);
    switch (static_cast<TextOp>(code)) {
      case TextOp::Char: {
        const std::uint32_t operand = pcode.int_operand(i, 1);
        const int font = char_font(operand), ch = char_code(operand);
        const Box box = m_fonts.char_bbox(font, ch);
        // The bounds grow in both modes; measuring skips only the output to the device.
        m_graphics.extend_bounds(x + box.xmin * h, y + box.ymin * h);
        m_graphics.extend_bounds(x + box.xmax * h, y + box.ymax * h);
        if (!m_measure_only) {
          m_graphics.move_to(x, y);
          m_graphics.draw_char(font, ch, char_height);
        }
        x += pcode.float_operand(i, 2);
        break;
      }
      case TextOp::Glue:
      case TextOp::SetGlue:
        x += pcode.float_operand(i, 1);
        break;
      case TextOp::Move:
        x += pcode.float_operand(i, 1);
        y += pcode.float_operand(i, 2);
        break;
      case TextOp::Rule: {
        const double w = pcode.float_operand(i, 1), rh = pcode.float_operand(i, 2);
        m_graphics.extend_bounds(x, y);
        m_graphics.extend_bounds(x + w, y + rh);
        // A rule without positive width still counts for the bounds but is not filled.
        if (!m_measure_only && w > 0) {
          const Point a = m_graphics.transform_point(x, y);
          const Point b = m_graphics.transform_point(x + w, y + rh);
          m_graphics.device().device_fill_box(a.x, a.y, b.x, b.y);
        }
        break;
      }
      case TextOp::Height:
        h = pcode.float_operand(i, 1);
        // A height that fails the check still scales the bounds, while characters go on being
        // drawn at the last usable one.
        if (m_graphics.check_text_height(h)) char_height = h;
        break;
      case TextOp::Newline:
      case TextOp::Paragraph:
      case TextOp::Nop:
        break;
      default:
        // Zero words are passed over silently; other unknown codes are reported.
        if (code != 0) m_messages.emit_message(msg::kDudDraw, static_cast<int>(code), i);
        ++i;
        continue;
    }
    i += text_op_words(code);
  }
  m_last_end = {x, y};
}

// ---------------------------------------------------------------------------------------
// The listing of velrun --typeset.

namespace {
std::string number(double v) {
  // Rounding residue and negative zero are shown as plain 0, which keeps the listing stable.
  if (std::fabs(v) < 1e-9) v = 0;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}
}  // namespace

std::vector<std::string> describe_text_pcode(const TextPcode& pcode) {
  std::vector<std::string> lines;
  const int count = pcode.count();
  for (int i = 0; i < count;) {
    const std::uint32_t code = pcode.code(i);
    const TextOpInfo* info = text_op_info(code);
    // An unknown word is listed by its value and passed by one, so the listing carries on.
    if (!info) {
      lines.push_back("dud " + std::to_string(code));
      ++i;
      continue;
    }
    std::string line(info->name);
    // A character's first operand packs font and code into one integer, so it is taken apart and
    // not printed as a number.
    if (info->op == TextOp::Char) {
      const std::uint32_t operand = pcode.int_operand(i, 1);
      line += " " + std::to_string(char_font(operand)) + " " + std::to_string(char_code(operand)) +
              " " + number(pcode.float_operand(i, 2));
    } else if (info->op == TextOp::Color || info->op == TextOp::Font) {
      line += " " + std::to_string(pcode.int_operand(i, 1));
    } else if (info->op != TextOp::Newline && info->op != TextOp::Paragraph) {
      // The word count includes the code itself, so the operands are 1 to words - 1.
      for (int k = 1; k < info->words; ++k) line += " " + number(pcode.float_operand(i, k));
    }
    lines.push_back(line);
    i += info->words;
  }
  return lines;
}

}  // namespace kvel
