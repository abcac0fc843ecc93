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

namespace {

struct PngSink {
  const std::function<bool(const std::uint8_t*, std::size_t)>* write;
  const char* failure = nullptr;
};

constexpr double kMetresPerInch = 0.0254;

void sink_write(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (!(*sink->write)(data, length)) {
    sink->failure = "the PNG file could not be written";
    png_error(png, sink->failure);
  }
}

void sink_flush(png_structp) {}

void on_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  if (!sink->failure) sink->failure = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The libpng calls; false when libpng gave up (its reason in the sink). Nothing here needs
// its destructor run across libpng's long jump.
bool encode(png_structp png, png_infop info, const RgbPicture& picture, const PngCompression& compression) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (picture.dpi > 0) {
    const auto per_metre = static_cast<png_uint_32>(picture.dpi / kMetresPerInch + 0.5);
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  }
  static constexpr int kFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP,
                                     PNG_FILTER_AVG, PNG_FILTER_PAETH};
  const int filter = compression.filter >= 0 && compression.filter <= 4 ? compression.filter : 0;
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilters[filter]);
  png_set_compression_level(png, compression.level >= 0 && compression.level <= 9 ? compression.level : 6);
  png_write_info(png, info);
  // 0x00RRGGBB words: B, G, R, X in memory on a little-endian machine, X, R, G, B on a big one.
  const std::uint32_t probe = 1;
  if (*reinterpret_cast<const std::uint8_t*>(&probe) == 1) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  for (int y = 0; y < picture.height; ++y)
    png_write_row(png, const_cast<png_bytep>(picture.pixels + static_cast<std::size_t>(y) * picture.stride));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

PngResult encode_png(const RgbPicture& picture,
                     const std::function<bool(const std::uint8_t*, std::size_t)>& write,
                     const PngCompression& compression) {
  if (picture.width <= 0 || picture.height <= 0 || !picture.pixels)
    return {false, "the picture is empty"};
  PngSink sink{&write};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    return {false, "out of memory for the PNG encoder"};
  }
  png_set_write_fn(png, &sink, sink_write, sink_flush);
  const bool ok = encode(png, info, picture, compression);
  png_destroy_write_struct(&png, &info);
  if (ok) return {};
  return {false, sink.failure ? sink.failure : "the PNG file could not be written"};
}

}  // namespace kvel::platform
