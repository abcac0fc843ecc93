// The vector file (.FVE) of a font and the byte code of its glyph programs (`mychar` p-code).
//
// A vector file is little-endian:
//   offset 0, 512 bytes: the glyph index, 256 uint16 words; word 0 is the length L of the glyph
//                        data, word c (1 to 255) the offset of character c's program in it;
//   offset 512, L bytes: the glyph data.
// L stays below kMaxGlyphData: the reader's buffer holds L + kGlyphDataPad bytes (the pad is
// zeros), a size that must fit a signed 16-bit count. Character 0 starts at L, in the pad, and
// is empty.
//
// A glyph program is a string of op codes, each followed by its operands. An operand is one
// coordinate value in thousandths of the text height: a signed byte -128 to 126, or the byte
// kLongOperand followed by a signed 16-bit little-endian value.
//
// The glyph renderer (`MyFont::mychar`), the walk that measures a program
// (`MyFont::glyph_length`), the screen's quick renderer and the font build tool all take the
// operand counts from kGlyphOps, so they read every program the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "text/font_bytes.h"

namespace kvel {

namespace vector_file {
constexpr int kIndexWords = 256;
constexpr std::size_t kIndexBytes = 2 * kIndexWords;
constexpr int kMaxGlyphData = 32758;  // L must stay below this
constexpr int kGlyphDataPad = 10;     // zero bytes after the glyph data
static_assert(kMaxGlyphData + kGlyphDataPad <= 32768, "the buffer size fits 16 signed bits");
}  // namespace vector_file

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

// Every op code, with its operands. Op 8 takes one operand, the line width, everywhere.
inline constexpr std::array<GlyphOpInfo, 10> kGlyphOps = {{
    {GlyphOp::End, 0},
    {GlyphOp::Move, 2},
    {GlyphOp::Line, 2},
    {GlyphOp::Curve, 6},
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

// The number of bytes operand `value` takes.
constexpr int glyph_coord_size(int value) {
  return value >= kShortOperandMin && value <= kShortOperandMax ? 1 : 3;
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
  if (position + 3 > program.size()) return false;
  value = font_bytes::load_i16(program, position + 1);
  position += 3;
  return true;
}

// Writes operand `value` (-32768 to 32767) at `out`; the number of bytes written (1 or 3).
constexpr int encode_glyph_coord(int value, std::span<std::uint8_t, 3> out) {
  if (glyph_coord_size(value) == 1) {
    out[0] = static_cast<std::uint8_t>(static_cast<std::int8_t>(value));
    return 1;
  }
  out[0] = kLongOperand;
  font_bytes::store_u16(out, 1, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
  return 3;
}

}  // namespace kvel
