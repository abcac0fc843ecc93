// The vector file (.FVE) of a font, which holds its glyph programs (`mychar` p-code).
//
// A vector file is little-endian:
//   offset 0, 512 bytes: the glyph index, 256 uint16 words; word 0 is the length L of the glyph
//                        data, word c (1 to 255) the offset of character c's program in it;
//   offset 512, L bytes: the glyph data.
// L stays below kMaxGlyphData: the reader's buffer holds L + kGlyphDataPad bytes (the pad is
// zeros), a size that must fit a signed 16-bit count. Character 0 starts at L, in the pad, and
// is empty.
//
// The glyph programs themselves, their op codes and operands, and the reader every walker
// of a program uses are in device/glyph_program.h.
#pragma once

#include <cstddef>

#include "device/glyph_program.h"

namespace kvel {

namespace vector_file {
constexpr int kIndexWords = 256;
constexpr std::size_t kIndexBytes = 2 * kIndexWords;
constexpr int kMaxGlyphData = 32758;  // L must stay below this
constexpr int kGlyphDataPad = 10;     // zero bytes after the glyph data
static_assert(kMaxGlyphData + kGlyphDataPad <= 32768, "the buffer size fits 16 signed bits");
}  // namespace vector_file

}  // namespace kvel
