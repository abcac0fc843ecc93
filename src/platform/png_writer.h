// Writes the graphics screen's framebuffer as a PNG file (libpng): a 16-colour palette image
// with the standard PC colours, pixel for pixel.
#pragma once

#include <string>

#include "platform/framebuffer.h"

namespace kvel::platform {

struct PngResult {
  bool ok = true;
  std::string message;  // why the file could not be written
};

// Writes `framebuffer` to the file at `path` (a Linux path, created or replaced).
PngResult write_png(const std::string& path, const Framebuffer& framebuffer);

}  // namespace kvel::platform
