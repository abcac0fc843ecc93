/*
 * Loads a TeX font metric file whole and reads it as big-endian words. Counts in the first words
 * give the place of the tables; each character's word holds only an index into the shared italic
 * table, where its correction is looked up.
 */
#include "tfm.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace kvel::fontbuild {

namespace {

// The TFM file's words, big-endian, and the fields its preamble gives.
struct TfmWords {
  std::vector<std::uint8_t> bytes;
  // Gives 0 past the end, so a count larger than the file does not read beyond the buffer.
  std::uint32_t word(std::size_t index) const {
    const std::size_t at = index * 4;
    if (at + 4 > bytes.size()) return 0;
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
  }
  int high(std::size_t index) const { return static_cast<int>(word(index) >> 16); }
  int low(std::size_t index) const { return static_cast<int>(word(index) & 0xFFFF); }
};

// A fix_word: a signed number with 20 bits after the binary point.
double fix_word(std::uint32_t w) { return static_cast<std::int32_t>(w) / double(1 << 20); }

}  // namespace

bool read_tfm_italics(const std::string& path, std::array<double, 256>& italic, std::string& error) {
  italic.fill(0);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  TfmWords t{std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
  const int lf = t.high(0), lh = t.low(0), bc = t.high(1), ec = t.low(1);
  const int nw = t.high(2), nh = t.low(2), nd = t.high(3), ni = t.low(3);
  // bc = ec + 1 stands for an empty code range; ec is capped because codes index `italic`.
  if (lf * 4 != static_cast<int>(t.bytes.size()) || bc > ec + 1 || ec > 255 || bc < 0) {
    error = "not a TFM file: " + path;
    return false;
  }
  const std::size_t char_info = 6 + static_cast<std::size_t>(lh);
  // With lh = 18, bc = 0, ec = 127, nw = 10, nh = 5 and nd = 4 this is 24 + 128 + 19 = 171.
  const std::size_t italics = char_info + static_cast<std::size_t>(ec - bc + 1 + nw + nh + nd);
  for (int c = bc; c <= ec; ++c) {
    const std::uint32_t info = t.word(char_info + static_cast<std::size_t>(c - bc));
    // Bits 10 to 15: info 0xC00 gives 3. Index 0 means no correction.
    const int index = static_cast<int>((info >> 10) & 0x3F);
    if (index > 0 && index < ni) italic[static_cast<std::size_t>(c)] = fix_word(t.word(italics + static_cast<std::size_t>(index)));
  }
  return true;
}

}  // namespace kvel::fontbuild
