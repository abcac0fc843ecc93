// The byte code of a glyph program (`mychar` p-code) and the one reader that every walker of
// a program goes through: the outline renderer (`draw_glyph_outline`), the walk that measures a
// program (`MyFont::glyph_length`), the screen's quick stroke renderer and the font files'
// checks. The font build tool writes programs with `encode_glyph_coord`.
//
// A glyph program is a string of op codes, each followed by its operands. An operand is one
// coordinate value in thousandths of the text height: a signed byte -128 to 126, or the byte
// kLongOperand followed by a signed 16-bit little-endian value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/font_bytes.h"

namespace kvel {

// The op codes of a glyph program.
enum class GlyphOp : std::uint8_t {
  End = 0,        // end of the glyph
  Move = 1,       // x, y: move to the glyph origin + (x, y)
  Line = 2,       // dx, dy: line to the current point + (dx, dy)
  Curve = 3,      // d1, d2, d3 (pairs): Bezier curve; each control point relative to the one before
  Close = 4,      // close the current subpath
  Fill = 5,       // fill the current path
  Stroke = 6,     // stroke the current path
  WhiteFill = 7,  // in a saved state: fill the current path with white
  LineWidth = 8,  // w: line width w thousandths of the text height
  Stop = 15,      // end of the glyph; the byte is not part of the program
};

struct GlyphOpInfo {
  GlyphOp op;
  int operands;  // coordinate values after the op code
};

// The most operands an op takes (the curve's three pairs).
constexpr int kMaxGlyphOperands = 6;

// Every op code, with its operands. Op 8 takes one operand, the line width, everywhere.
inline constexpr std::array<GlyphOpInfo, 10> kGlyphOps = {{
    {GlyphOp::End, 0},
    {GlyphOp::Move, 2},
    {GlyphOp::Line, 2},
    {GlyphOp::Curve, kMaxGlyphOperands},
    {GlyphOp::Close, 0},
    {GlyphOp::Fill, 0},
    {GlyphOp::Stroke, 0},
    {GlyphOp::WhiteFill, 0},
    {GlyphOp::LineWidth, 1},
    {GlyphOp::Stop, 0},
}};

// The number of operands of op code `code`; -1 when `code` is not an op code.
constexpr int glyph_op_operands(int code) {
  for (const GlyphOpInfo& info : kGlyphOps)
    if (static_cast<int>(info.op) == code) return info.operands;
  return -1;
}

// Operand bytes: one signed byte, or kLongOperand and two bytes.
constexpr std::uint8_t kLongOperand = 127;
constexpr int kShortOperandMin = -128;
constexpr int kShortOperandMax = 126;
constexpr std::size_t kLongOperandBytes = 3;

// The number of bytes operand `value` takes.
constexpr int glyph_coord_size(int value) {
  return value >= kShortOperandMin && value <= kShortOperandMax ? 1
                                                                : static_cast<int>(kLongOperandBytes);
}

// Reads the operand at `position` of `program` into `value` and moves `position` past it.
// False (position and value left alone) when the operand does not lie wholly inside.
constexpr bool decode_glyph_coord(std::span<const std::uint8_t> program, std::size_t& position,
                                  std::int16_t& value) {
  if (position >= program.size()) return false;
  std::uint8_t first = program[position];
  if (first != kLongOperand) {
    value = static_cast<std::int16_t>(static_cast<std::int8_t>(first));
    position += 1;
    return true;
  }
  if (position + kLongOperandBytes > program.size()) return false;
  value = font_bytes::load_i16(program, position + 1);
  position += kLongOperandBytes;
  return true;
}

// Writes operand `value` (-32768 to 32767) at `out`; the number of bytes written (1 or 3).
constexpr int encode_glyph_coord(int value, std::span<std::uint8_t, kLongOperandBytes> out) {
  if (glyph_coord_size(value) == 1) {
    out[0] = static_cast<std::uint8_t>(static_cast<std::int8_t>(value));
    return 1;
  }
  out[0] = kLongOperand;
  font_bytes::store_u16(out, 1, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
  return static_cast<int>(kLongOperandBytes);
}

// One op of a program with its raw operands (unscaled thousandths of the text height).
struct GlyphInstruction {
  GlyphOp op = GlyphOp::End;
  int code = 0;  // the op code byte as read (the unknown one for GlyphStep::Unknown)
  int count = 0; // operands read
  std::array<std::int16_t, kMaxGlyphOperands> operands{};
};

// What `GlyphReader::next` found.
enum class GlyphStep {
  Instruction,  // an op and all its operands (op 0, the end, among them)
  Finished,     // nothing left to read
  Stop,         // op 15: the program ends before it
  Unknown,      // not an op code; `code` holds it
  Cut,          // the op's operands run past the end of the program
};

// Reads a program op by op. `position` is where the next op starts: after an instruction it
// is past its operands; after Stop, Unknown and Cut it stays on the op byte, and the reader
// gives the same answer again.
class GlyphReader {
 public:
  explicit constexpr GlyphReader(std::span<const std::uint8_t> program) : m_program(program) {}

  constexpr GlyphStep next(GlyphInstruction& instruction) {
    if (m_position >= m_program.size()) return GlyphStep::Finished;
    const int code = m_program[m_position];
    instruction.code = code;
    instruction.count = 0;
    if (code == static_cast<int>(GlyphOp::Stop)) {
      instruction.op = GlyphOp::Stop;
      return GlyphStep::Stop;
    }
    const int count = glyph_op_operands(code);
    if (count < 0) return GlyphStep::Unknown;
    instruction.op = static_cast<GlyphOp>(code);
    std::size_t at = m_position + 1;
    for (int i = 0; i < count; ++i) {
      std::int16_t value = 0;
      if (!decode_glyph_coord(m_program, at, value)) return GlyphStep::Cut;
      instruction.operands[static_cast<std::size_t>(i)] = value;
      instruction.count = i + 1;
    }
    m_position = at;
    return GlyphStep::Instruction;
  }

  constexpr std::size_t position() const { return m_position; }
  constexpr std::size_t size() const { return m_program.size(); }

 private:
  std::span<const std::uint8_t> m_program;
  std::size_t m_position = 0;
};

// What a glyph is: its PostScript name and the characters it stands for (UTF-8), for devices
// that write text as text. Both empty when the font's glyph names are not known.
struct GlyphMeaning {
  std::string name;
  std::string text;
  double advance = 0;  // the advance width, in units of the text height
};

// Where glyph programs come from: the font table's numbers and the glyph cache, which main
// connects to the devices and the graphics core that draw them.
class GlyphPrograms {
 public:
  virtual ~GlyphPrograms() = default;
  // The number of the font named `name`; 0 when the font table has none.
  virtual int font_number(std::string_view name) = 0;
  // The program of character `code` of `font`; empty when there is none. It stays valid
  // until the next call.
  virtual std::span<const std::uint8_t> glyph_program(int font, int code) = 0;
  // The name and characters of character `code` of `font`.
  virtual GlyphMeaning glyph_meaning(int font, int code) { return {}; }
};

}  // namespace kvel
