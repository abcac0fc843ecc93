// `inittex.ini`: the saved typesetter definitions, binary and little-endian. A string is one
// length byte n and n bytes (no terminator); n = 0 is an empty string.
//
//   128 bytes  family fonts: 16 families x 4 sizes, int16
//   512 bytes  family scales: 16 families x 4 sizes, float64
//   256 bytes  math codes of characters 0 to 127, int16
//   macro records: int16 bucket, int16 argument count, str name, str text; then int16 4095
//   math character records: int16 bucket, int16 code, str name; then int16 4095
//   256 str    the character definitions of bytes 0 to 255
//
// Records go bucket by bucket from 0 to 100, each bucket from its head. Everything is written
// through InittexWriter and read through InittexReader, which never reads past the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/tex_definitions.h"

namespace kvel {

namespace inittex {
constexpr std::string_view kFileName = "inittex.ini";
constexpr std::int16_t kEndOfRecords = 4095;
constexpr std::size_t kMaxString = 255;  // a one-byte length
// The largest file read: room for some 30,000 definitions of the longest kind, far more than
// the typesetter's definitions ever hold; a larger file is not one of ours.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
}  // namespace inittex

class InittexWriter {
 public:
  void put_i16(std::int16_t value);
  void put_f64(double value);
  // False (nothing written) for a string longer than 255 bytes.
  bool put_str(std::string_view text);
  const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

class InittexReader {
 public:
  explicit InittexReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  // Each getter gives 0 or "" once the bytes run out and marks the reader failed.
  std::int16_t get_i16();
  double get_f64();
  std::string get_str();
  bool failed() const { return m_failed; }
  bool at_end() const { return m_at == m_bytes.size(); }

 private:
  bool take(std::size_t n);
  std::span<const std::uint8_t> m_bytes;
  std::size_t m_at = 0;
  bool m_failed = false;
};

// The file image of `defs`. Definitions whose name or text is longer than 255 bytes cannot be
// stored; they are left out and their names are added to `skipped`.
std::vector<std::uint8_t> encode_inittex(const TexDefinitions& defs,
                                         std::vector<std::string>& skipped);

// Reads a file image over `defs` (a copy of the current tables, kept only on success): the
// families and math codes replace the current ones, every record is defined. False when the
// bytes end early,
// a bucket number is not 0 to 100 or 4095, or bytes are left after the character definitions;
// `defs` is then incomplete and must not be used.
bool decode_inittex(std::span<const std::uint8_t> bytes, TexDefinitions& defs);

}  // namespace kvel
