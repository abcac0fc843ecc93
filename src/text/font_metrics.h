// The metric file (.FMT) of a font and the records the font table keeps from it. A metric
// file has three sections, little-endian, floats in single precision:
//
//   1. the 64-byte header (FontMetricHeader): inter-word space, stretch and shrink, slant and
//      the font's bounding box;
//   2. 256 character records of 24 bytes (CharMetric), for character codes 0 to 255;
//   3. the ligature and kern section: blocks of
//        code c (1 byte, 1 to 255), n (1 byte), n follow-on characters, n ligature characters,
//        k (1 byte), k follow-on characters, k kern records of 8 bytes (float32 kern, 4 unused)
//      ended by a single byte 0.
//
// Every value is in units of the text height. The header and the records are decoded field
// by field from their bytes (and encoded the same way by the font build tool), never by
// casting file bytes to a struct.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/font_bytes.h"

namespace kvel {

namespace metric_file {
constexpr std::size_t kHeaderBytes = 64;
constexpr int kCharCount = 256;
constexpr std::size_t kCharRecordBytes = 24;
constexpr std::size_t kCharSectionBytes = kCharCount * kCharRecordBytes;
constexpr std::size_t kKernRecordBytes = 8;
constexpr std::uint8_t kEndOfLigKern = 0;  // the code byte that ends the ligature/kern section

// Header fields: offset of each field.
constexpr std::size_t kEncodingOffset = 0;  // int16, not used
constexpr std::size_t kSpaceOffset = 2;     // float32
constexpr std::size_t kStretchOffset = 6;   // float32
constexpr std::size_t kShrinkOffset = 10;   // float32
constexpr std::size_t kUnusedOffset = 14;   // float32, not used
constexpr std::size_t kSlantOffset = 18;    // float32, not used
constexpr std::size_t kBoxOffset = 30;      // 4 x float32: x1, y1, x2, y2, not used
constexpr std::size_t kBoxEnd = kBoxOffset + 16;
static_assert(kBoxEnd <= kHeaderBytes, "the header's last field lies inside its 64 bytes");
static_assert(kCharSectionBytes == 6144);

// Character record fields, float32 each.
constexpr std::size_t kWidthOffset = 0;
constexpr std::size_t kReservedOffset = 4;
constexpr std::size_t kX1Offset = 8;
constexpr std::size_t kY1Offset = 12;
constexpr std::size_t kX2Offset = 16;
constexpr std::size_t kY2Offset = 20;
static_assert(kY2Offset + 4 == kCharRecordBytes);
}  // namespace metric_file

// The header of a metric file, decoded, with the 64 bytes as they were read.
struct FontMetricHeader {
  std::int16_t encoding = 0;
  float space = 0;    // inter-word space
  float stretch = 0;  // its stretch
  float shrink = 0;   // its shrink
  float slant = 0;
  std::array<float, 4> box{};  // font bounding box x1, y1, x2, y2
  std::array<std::uint8_t, metric_file::kHeaderBytes> bytes{};

  // The header held in `raw`.
  static FontMetricHeader decode(std::span<const std::uint8_t, metric_file::kHeaderBytes> raw) {
    using namespace metric_file;
    FontMetricHeader h;
    for (std::size_t i = 0; i < kHeaderBytes; ++i) h.bytes[i] = raw[i];
    h.encoding = font_bytes::load_i16(raw, kEncodingOffset);
    h.space = font_bytes::load_f32(raw, kSpaceOffset);
    h.stretch = font_bytes::load_f32(raw, kStretchOffset);
    h.shrink = font_bytes::load_f32(raw, kShrinkOffset);
    h.slant = font_bytes::load_f32(raw, kSlantOffset);
    for (std::size_t i = 0; i < 4; ++i) h.box[i] = font_bytes::load_f32(raw, kBoxOffset + 4 * i);
    return h;
  }

  // The 64 bytes of this header: the decoded fields over zeros (the unused fields stay 0).
  std::array<std::uint8_t, metric_file::kHeaderBytes> encode() const {
    using namespace metric_file;
    std::array<std::uint8_t, kHeaderBytes> raw{};
    font_bytes::store_u16(raw, kEncodingOffset, static_cast<std::uint16_t>(encoding));
    font_bytes::store_f32(raw, kSpaceOffset, space);
    font_bytes::store_f32(raw, kStretchOffset, stretch);
    font_bytes::store_f32(raw, kShrinkOffset, shrink);
    font_bytes::store_f32(raw, kSlantOffset, slant);
    for (std::size_t i = 0; i < 4; ++i) font_bytes::store_f32(raw, kBoxOffset + 4 * i, box[i]);
    return raw;
  }
};

// The metrics of one character, in units of the text height.
struct CharMetric {
  float width = 0;     // advance width
  float reserved = 0;  // the math faces' italic correction (math mode); 0 in other faces
  float x1 = 0;        // bounding box: left, bottom, right, top
  float y1 = 0;
  float x2 = 0;
  float y2 = 0;

  // The record held in `raw`.
  static CharMetric decode(std::span<const std::uint8_t, metric_file::kCharRecordBytes> raw) {
    using namespace metric_file;
    return {font_bytes::load_f32(raw, kWidthOffset), font_bytes::load_f32(raw, kReservedOffset),
            font_bytes::load_f32(raw, kX1Offset),    font_bytes::load_f32(raw, kY1Offset),
            font_bytes::load_f32(raw, kX2Offset),    font_bytes::load_f32(raw, kY2Offset)};
  }

  // The 24 bytes of this record.
  std::array<std::uint8_t, metric_file::kCharRecordBytes> encode() const {
    using namespace metric_file;
    std::array<std::uint8_t, kCharRecordBytes> raw{};
    font_bytes::store_f32(raw, kWidthOffset, width);
    font_bytes::store_f32(raw, kReservedOffset, reserved);
    font_bytes::store_f32(raw, kX1Offset, x1);
    font_bytes::store_f32(raw, kY1Offset, y1);
    font_bytes::store_f32(raw, kX2Offset, x2);
    font_bytes::store_f32(raw, kY2Offset, y2);
    return raw;
  }
};

// The ligature and kern lists of one character. Each list is a zero-terminated string of
// follow-on characters (so a follow-on character is never 0); a null pointer is an absent
// list. `lig_result` is parallel to `lig_next`, `kern_value` holds one 8-byte kern record
// per character of `kern_next`.
struct LigKernEntry {
  std::uint8_t* kern_next = nullptr;
  std::uint8_t* lig_next = nullptr;
  std::uint8_t* lig_result = nullptr;
  std::uint8_t* kern_value = nullptr;
};

// The kern amount held in kern record `index` of `records`.
inline float kern_record_value(const std::uint8_t* records, std::size_t index) {
  std::span<const std::uint8_t> record(records + index * metric_file::kKernRecordBytes,
                                       metric_file::kKernRecordBytes);
  return font_bytes::load_f32(record, 0);
}

}  // namespace kvel
