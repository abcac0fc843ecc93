// Writes the graphics screen's framebuffer as a PNG file (libpng): a 16-colour palette image
// with the standard PC colours, pixel for pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// row by row `stride` bytes apart, at `dpi` dots per inch.
struct RgbPicture {
  int width = 0;
  int height = 0;
  const std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;
  int dpi = 0;
};

// How the PNG of a picture is compressed: one filter for every row and zlib's level, chosen
// by measurement on KVEL's pages (bench/png_encode_bench.cpp): on a white page of
// anti-aliased lines and text the rows left unfiltered at level 6 give the smallest file
// and take half the time of libpng's adaptive filter choice (cairo's writer); sub, up and
// Paeth give files 15-30% larger, level 3 one up to 60% larger.
struct PngCompression {
  int filter = 0;  // PNG's filter types: 0 none, 1 sub, 2 up, 3 average, 4 Paeth
  int level = 6;
};

// Encodes `picture` as an 8-bit RGB PNG with its resolution (pHYs) and no time stamp, handing
// the bytes to `write`, which returns false when it cannot take them.
PngResult encode_png(const RgbPicture& picture,
                     const std::function<bool(const std::uint8_t*, std::size_t)>& write,
                     const PngCompression& compression = {});

}  // namespace kvel::platform
