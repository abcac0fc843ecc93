/*
 * Interprets a glyph program one instruction at a time, scaling its operands and turning its
 * operations into path and pen calls on the graphics state. The caller's pen settings wait in
 * locals meanwhile; each way out of the loop leads to the code that sets them again.
 */
#include "graphics/glyph_outline.h"

#include <array>

#include "base/messages.h"
#include "graphics/paths.h"

namespace kvel {

namespace {

constexpr const char* kBadGlyphOp = "Error in mychar pcode %d \n";
constexpr const char* kZeroFontSize = "Font size is zero ***\n";
constexpr std::uint32_t kWhite = 0x01FFFFFF;
constexpr int kRoundJoin = 1;

}  // namespace

// draw_glyph_outline: the program's moves, lines and curves through the core, with its fills
// and strokes.
int draw_glyph_outline(GraphicsState& g, std::span<const std::uint8_t> program, double height) {
  Messages& messages = g.messages();
  const bool was_path = g.get_path_mode();
  const std::uint32_t color = g.get_color();
  const double line_width = g.get_line_width();
  const int join = g.get_line_join();
  g.set_fill(color);
  g.set_line_width(g.get_font_line_width());
  g.set_line_join(kRoundJoin);
  // Kept for the whole run, because moves count from this point while lines and curves count from
  // wherever the pen is.
  const Point origin = g.get_current_point();
  if (!was_path) g.set_path_mode(true);
  // Drops segments the caller had already collected, even when path mode was on before.
  g.new_path();

  // The size of the program that ran: up to op 0 or 15 or a cut operand (the whole
  // program then), or past an unknown op.
  std::size_t consumed = program.size();
  GlyphReader reader(program);
  GlyphInstruction instruction;
  for (bool running = true; running;) {
    const GlyphStep step = reader.next(instruction);
    consumed = reader.position();
    if (step == GlyphStep::Finished || step == GlyphStep::Stop) break;
    if (step == GlyphStep::Unknown) {
      messages.emit_message(kBadGlyphOp, instruction.code);
      ++consumed;
      break;
    }
    // Tested before a cut operand ends the run; setting height to 1 means the message appears once
    // at most.
    if (glyph_op_operands(instruction.code) > 0 && height == 0) {
      messages.emit_message("%s", kZeroFontSize);
      height = 1;
    }
    if (step == GlyphStep::Cut) {
      consumed = program.size();
      break;
    }
    std::array<double, kMaxGlyphOperands> v{};
    // Operands are thousandths of the height: 500 at height 2 gives 1.0.
    for (int i = 0; i < instruction.count; ++i)
      v[static_cast<std::size_t>(i)] =
          instruction.operands[static_cast<std::size_t>(i)] * height / 1000.0;
    const Point p = g.get_current_point();
    switch (instruction.op) {
      case GlyphOp::End: running = false; break;
      case GlyphOp::Move: g.move_to(origin.x + v[0], origin.y + v[1]); break;
      case GlyphOp::Line: g.line_to(p.x + v[0], p.y + v[1]); break;
      case GlyphOp::Curve: {
        // Offsets chain, each from the point before: from (0, 0), offsets (1, 0), (1, 1), (0, 1)
        // give (1, 0), (2, 1), (2, 2).
        const double x1 = p.x + v[0], y1 = p.y + v[1];
        const double x2 = x1 + v[2], y2 = y1 + v[3];
        bezier(g, x1, y1, x2, y2, x2 + v[4], y2 + v[5]);
        break;
      }
      case GlyphOp::Close: g.close_path(); break;
      case GlyphOp::Fill: g.fill_path(); break;
      case GlyphOp::Stroke: g.stroke_path(); break;
      case GlyphOp::WhiteFill:
        // The saved state brings the pen colour back as fill, so a later Fill is not white.
        g.gsave();
        g.set_fill(kWhite);
        g.fill_path();
        g.grestore();
        break;
      case GlyphOp::LineWidth: g.set_line_width(v[0]); break;
      case GlyphOp::Stop: break;
    }
  }

  // Ends any line in progress before the caller's join and width return.
  if (!was_path) g.set_path_mode(false);
  g.set_line_join(join);
  g.set_line_width(line_width);
  g.set_color(color);
  return static_cast<int>(consumed);
}

}  // namespace kvel
