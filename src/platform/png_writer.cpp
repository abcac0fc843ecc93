#include "platform/png_writer.h"

#include <png.h>

#include <cstring>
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

}  // namespace kvel::platform
