#include "platform/png_writer.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace kvel::platform {

// libpng's simplified writer does the work: indices in, the palette as the colour map; it
// picks the smallest bit depth that holds 16 entries.
PngResult write_png(const std::string& path, const Framebuffer& framebuffer) {
  if (framebuffer.empty()) return {false, "the graphics screen has not been opened"};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(framebuffer.width());
  image.height = static_cast<png_uint_32>(framebuffer.height());
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = kPaletteSize;
  std::vector<png_byte> colour_map;
  colour_map.reserve(kPaletteSize * 3);
  for (const Rgb& colour : kPcPalette) {
    colour_map.push_back(colour.r);
    colour_map.push_back(colour.g);
    colour_map.push_back(colour.b);
  }
  int written = png_image_write_to_file(&image, path.c_str(), 0, framebuffer.row(0),
                                        framebuffer.width(), colour_map.data());
  PngResult result;
  if (!written || PNG_IMAGE_FAILED(image)) {
    result.ok = false;
    result.message = image.message[0] ? image.message : "the PNG file could not be written";
  }
  png_image_free(&image);
  return result;
}

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// PNG's colour types written.
constexpr std::uint8_t kGreyscale = 0, kTruecolour = 2;
// The compressed stream goes out in IDAT chunks of at most this many bytes.
constexpr std::size_t kIdatPiece = std::size_t{1} << 20;
constexpr int kMinLevel = 1, kMaxLevel = 12;

constexpr const char* kWriteFailed = "the PNG file could not be written";
constexpr const char* kNoMemory = "out of memory for the PNG encoder";
constexpr const char* kTooLarge = "the picture is too large for a PNG file";

// A chunk's fields: big-endian words, then the CRC of type and data.
class ChunkWriter {
 public:
  explicit ChunkWriter(PngBytes& out) : m_out(out) {}

  bool signature() { return m_out.take(kSignature, sizeof kSignature); }

  bool chunk(const char (&type)[5], const std::uint8_t* data, std::size_t length) {
    std::uint8_t head[8];
    put_word(head, static_cast<std::uint32_t>(length));
    std::memcpy(head + 4, type, 4);
    std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (length > 0) crc = libdeflate_crc32(crc, data, length);
    std::uint8_t tail[4];
    put_word(tail, crc);
    return m_out.take(head, sizeof head) && (length == 0 || m_out.take(data, length)) && m_out.take(tail, sizeof tail);
  }

  static void put_word(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
  }

 private:
  PngBytes& m_out;
};

// Pixels are taken in blocks of this many, each copied out of the picture before its bytes
// are written, in loops of a fixed count that the compiler turns into vector instructions.
constexpr int kBlock = 16;

const std::uint8_t* pixel_row(const RgbPicture& picture, int y) {
  return picture.pixels + static_cast<std::size_t>(y) * picture.stride;
}

bool all_grey(const RgbPicture& picture) {
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = pixel_row(picture, y);
    std::uint32_t differs = 0;
    int x = 0;
    for (; x + kBlock <= picture.width; x += kBlock) {
      std::uint32_t block[kBlock];
      std::memcpy(block, row + 4 * static_cast<std::size_t>(x), sizeof block);
      for (int i = 0; i < kBlock; ++i) differs |= (block[i] ^ (block[i] >> 8)) & 0xffff;
    }
    for (; x < picture.width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, row + 4 * static_cast<std::size_t>(x), sizeof v);
      differs |= (v ^ (v >> 8)) & 0xffff;
    }
    if (differs) return false;
  }
  return true;
}

// One row's pixels as bytes at `out`: grey levels or R, G, B. `out` may lie over the row
// itself as long as it starts no later: each block is read before its bytes are written, and
// they end before the next block starts.
void row_bytes(const std::uint8_t* row, int width, bool grey, std::uint8_t* out) {
  int x = 0;
  for (; x + kBlock <= width; x += kBlock) {
    std::uint32_t block[kBlock];
    std::memcpy(block, row + 4 * static_cast<std::size_t>(x), sizeof block);
    if (grey) {
      for (int i = 0; i < kBlock; ++i) out[i] = static_cast<std::uint8_t>(block[i]);
      out += kBlock;
    } else {
      for (int i = 0; i < kBlock; ++i) {
        out[3 * i] = static_cast<std::uint8_t>(block[i] >> 16);
        out[3 * i + 1] = static_cast<std::uint8_t>(block[i] >> 8);
        out[3 * i + 2] = static_cast<std::uint8_t>(block[i]);
      }
      out += 3 * kBlock;
    }
  }
  for (; x < width; ++x) {
    std::uint32_t v;
    std::memcpy(&v, row + 4 * static_cast<std::size_t>(x), sizeof v);
    if (grey) {
      *out++ = static_cast<std::uint8_t>(v);
    } else {
      *out++ = static_cast<std::uint8_t>(v >> 16);
      *out++ = static_cast<std::uint8_t>(v >> 8);
      *out++ = static_cast<std::uint8_t>(v);
    }
  }
}

// The rows as PNG's scan lines (the filter's byte, then the row's bytes filtered), written over
// the picture's own memory from its start: scan line y, 1 + depth * width bytes, starts at or
// before pixel row y (whose stride is at least 4 * width), so each row's bytes are written
// over what has been read already; the filter's byte goes in once its row has been read.
// Gives the scan lines' length.
std::size_t scan_lines(const RgbPicture& picture, bool grey, int filter) {
  const std::size_t depth = grey ? 1 : 3;
  const std::size_t line = 1 + depth * static_cast<std::size_t>(picture.width);
  // The row above, unfiltered (filter up).
  std::vector<std::uint8_t> above(filter == PngCompression::kUp ? line - 1 : 0, 0), current(above.size());
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* out = picture.pixels + static_cast<std::size_t>(y) * line;
    row_bytes(pixel_row(picture, y), picture.width, grey, out + 1);
    out[0] = static_cast<std::uint8_t>(filter);
    std::uint8_t* bytes = out + 1;
    if (filter == PngCompression::kSub) {
      for (std::size_t i = line - 1; i-- > depth;)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] - bytes[i - depth]);
    } else if (filter == PngCompression::kUp) {
      std::memcpy(current.data(), bytes, current.size());
      for (std::size_t i = 0; i < current.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] - above[i]);
      current.swap(above);
    }
  }
  return line * static_cast<std::size_t>(picture.height);
}

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

PngResult encode_png(const RgbPicture& picture, PngBytes& bytes, const PngCompression& compression) {
  if (picture.width <= 0 || picture.height <= 0 || !picture.pixels ||
      picture.stride < 4 * static_cast<std::size_t>(picture.width))
    return {false, "the picture is empty"};
  if (picture.width > 0x7fffffff / 4 || picture.height > 0x7fffffff) return {false, kTooLarge};
  const int filter = compression.filter == PngCompression::kSub || compression.filter == PngCompression::kUp
                         ? compression.filter
                         : PngCompression::kNone;
  std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
      libdeflate_alloc_compressor(std::clamp(compression.level, kMinLevel, kMaxLevel)));
  if (!compressor) return {false, kNoMemory};

  const bool grey = all_grey(picture);
  std::uint8_t header[13];
  ChunkWriter::put_word(header, static_cast<std::uint32_t>(picture.width));
  ChunkWriter::put_word(header + 4, static_cast<std::uint32_t>(picture.height));
  header[8] = 8;  // bits per sample
  header[9] = grey ? kGreyscale : kTruecolour;
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace

  const std::size_t raw = scan_lines(picture, grey, filter);
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), raw);
  std::unique_ptr<std::uint8_t[]> packed(new (std::nothrow) std::uint8_t[bound]);
  if (!packed) return {false, kNoMemory};
  const std::size_t packed_size =
      libdeflate_zlib_compress(compressor.get(), picture.pixels, raw, packed.get(), bound);
  if (packed_size == 0) return {false, kNoMemory};

  ChunkWriter out(bytes);
  bool ok = out.signature() && out.chunk("IHDR", header, sizeof header);
  if (ok && picture.dpi > 0) {
    const auto per_metre = static_cast<std::uint32_t>(picture.dpi / kMetresPerInch + 0.5);
    std::uint8_t phys[9];
    ChunkWriter::put_word(phys, per_metre);
    ChunkWriter::put_word(phys + 4, per_metre);
    phys[8] = 1;  // the unit is the metre
    ok = out.chunk("pHYs", phys, sizeof phys);
  }
  for (std::size_t at = 0; ok && at < packed_size; at += kIdatPiece)
    ok = out.chunk("IDAT", packed.get() + at, std::min(kIdatPiece, packed_size - at));
  ok = ok && out.chunk("IEND", nullptr, 0);
  if (!ok) return {false, kWriteFailed};
  return {};
}

}  // namespace kvel::platform
