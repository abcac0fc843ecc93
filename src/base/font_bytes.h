// Little-endian fields of the binary font files (metric and vector files): 16-bit integers and
// IEEE single-precision floats, read from and written to byte arrays one field at a time. The
// font table, the vector glyph cache and the font build tool all go through these.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvel::font_bytes {

// The unsigned 16-bit field at `offset`.
constexpr std::uint16_t load_u16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The signed 16-bit field at `offset`.
constexpr std::int16_t load_i16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int16_t>(load_u16(bytes, offset));
}

// The float field at `offset`.
constexpr float load_f32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t bits = static_cast<std::uint32_t>(bytes[offset]) |
                       static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
                       static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
                       static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
  return std::bit_cast<float>(bits);
}

// Writes the 16-bit field `value` at `offset`.
constexpr void store_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes the float field `value` at `offset`.
constexpr void store_f32(std::span<std::uint8_t> bytes, std::size_t offset, float value) {
  auto bits = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF);
}

}  // namespace kvel::font_bytes
