// PNG files: the graphics screen's framebuffer (libpng), a 16-colour palette image with the
// standard PC colours, pixel for pixel; and the pages of the PNG output device, whose
// compressed stream libdeflate makes and whose chunks are written here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <string>

#include "platform/framebuffer.h"

namespace kvel::platform {

struct PngResult {
  bool ok = true;
  std::string message;  // why the file could not be written
};

// Writes `framebuffer` to the file at `path` (a Linux path, created or replaced).
PngResult write_png(const std::string& path, const Framebuffer& framebuffer);

// A picture of 32-bit pixels as cairo keeps them (0x00RRGGBB in the machine's byte order),
// row by row `stride` bytes apart (at least 4 bytes a pixel), at `dpi` dots per inch.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;
  int dpi = 0;
};

// How the PNG of a picture is compressed: one filter for every row and the deflate level
// (libdeflate's 1 to 12), chosen by measurement on KVEL's pages (bench/png_encode_bench.cpp).
struct PngCompression {
  static constexpr int kNone = 0, kSub = 1, kUp = 2;  // PNG's filter types used here
  int filter = kNone;
  int level = 6;
};

// Where an encoded PNG's bytes go: the output file, or a test's or benchmark's buffer.
class PngBytes {
 public:
  virtual ~PngBytes() = default;
  // Takes the next `size` bytes; false when it cannot (nothing more is offered then).
  virtual bool take(const std::uint8_t* data, std::size_t size) = 0;
};

// PngBytes that hands the bytes to a callable `bool(const std::uint8_t*, std::size_t)`.
template <class Take>
class PngBytesTo final : public PngBytes {
 public:
  explicit PngBytesTo(Take take) : m_take(std::move(take)) {}
  bool take(const std::uint8_t* data, std::size_t size) override { return m_take(data, size); }

 private:
  Take m_take;
};

// Encodes `picture` as an 8-bit PNG with its resolution (pHYs) and no time stamp, handing the
// bytes to `out`. A picture whose every pixel
// is grey is written as greyscale (the same pixels in a third of the bytes), any other as RGB.
// The picture's memory is the encoder's working space: its pixels are overwritten.
PngResult encode_png(const RgbPicture& picture, PngBytes& out,
                     const PngCompression& compression = {});

}  // namespace kvel::platform
