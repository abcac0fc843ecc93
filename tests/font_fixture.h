// Small font files for the font tests, written byte by byte at the offsets of the file
// formats (on purpose not through the loader's own encoders): font.dat, metric files (.FMT)
// and vector files (.FVE) in the font directory of a TestSystem's scratch directory.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_system.h"

namespace kvel::testing {

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(Bytes& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

inline void put_f32(Bytes& bytes, std::size_t at, float value) {
  auto bits = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// One character record: width and box.
struct MetricRecord {
  float width = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float italic = 0;  // the record's second word: a math face's italic correction
};

// One block of the ligature and kern section.
struct LigKernBlock {
  int code = 0;
  std::vector<std::pair<int, int>> ligatures;  // next, ligature
  std::vector<std::pair<int, float>> kerns;    // next, amount
};

// A metric file: header (space, stretch, shrink at 2, 6, 10; slant at 18; box at 30), 256
// records of 24 bytes, then the ligature/kern blocks and the final 0.
inline Bytes metric_file(float space, float stretch, float shrink,
                         const std::map<int, MetricRecord>& records,
                         const std::vector<LigKernBlock>& blocks = {}) {
  Bytes bytes(64 + 256 * 24, 0);
  put_u16(bytes, 0, 7);
  put_f32(bytes, 2, space);
  put_f32(bytes, 6, stretch);
  put_f32(bytes, 10, shrink);
  put_f32(bytes, 18, 0.25f);
  put_f32(bytes, 30, -0.5f);
  put_f32(bytes, 34, -0.25f);
  put_f32(bytes, 38, 1.5f);
  put_f32(bytes, 42, 1.125f);
  for (const auto& [code, r] : records) {
    std::size_t at = 64 + 24 * static_cast<std::size_t>(code);
    put_f32(bytes, at, r.width);
    put_f32(bytes, at + 4, r.italic);
    put_f32(bytes, at + 8, r.x1);
    put_f32(bytes, at + 12, r.y1);
    put_f32(bytes, at + 16, r.x2);
    put_f32(bytes, at + 20, r.y2);
  }
  for (const LigKernBlock& b : blocks) {
    bytes.push_back(static_cast<std::uint8_t>(b.code));
    bytes.push_back(static_cast<std::uint8_t>(b.ligatures.size()));
    for (auto& l : b.ligatures) bytes.push_back(static_cast<std::uint8_t>(l.first));
    for (auto& l : b.ligatures) bytes.push_back(static_cast<std::uint8_t>(l.second));
    bytes.push_back(static_cast<std::uint8_t>(b.kerns.size()));
    for (auto& k : b.kerns) bytes.push_back(static_cast<std::uint8_t>(k.first));
    for (auto& k : b.kerns) {
      std::size_t at = bytes.size();
      bytes.resize(at + 8, 0xEE);  // the record's last 4 bytes are not used
      put_f32(bytes, at, k.second);
    }
  }
  bytes.push_back(0);
  return bytes;
}

// A vector file holding `programs` (character code -> program bytes) one after another;
// every other character points at the end of the data (the empty program).
inline Bytes vector_file(const std::map<int, Bytes>& programs) {
  Bytes data;
  std::array<unsigned, 256> index{};
  for (const auto& [code, program] : programs) {
    index[static_cast<std::size_t>(code)] = static_cast<unsigned>(data.size());
    data.insert(data.end(), program.begin(), program.end());
  }
  Bytes bytes(512, 0);
  for (std::size_t c = 1; c < 256; ++c)
    put_u16(bytes, 2 * c, programs.count(static_cast<int>(c)) ? index[c] : static_cast<unsigned>(data.size()));
  put_u16(bytes, 0, static_cast<unsigned>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// Writes `name` into the font directory of `sys` (program directory "" -> "font/").
inline void write_font_file(TestSystem& sys, const std::string& name, const std::string& text) {
  std::filesystem::create_directories(sys.scratch.file("font"));
  sys.scratch.write("font/" + name, text);
}

inline void write_font_file(TestSystem& sys, const std::string& name, const Bytes& bytes) {
  write_font_file(sys, name, std::string(bytes.begin(), bytes.end()));
}

}  // namespace kvel::testing
