// The PNG pages' encoder: the pixels read back by libpng exactly as drawn, whatever the width,
// row padding and filter; greyscale only when every pixel is grey; the resolution chunk; the
// same bytes each time; a writer that refuses the bytes.
#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kvel::platform {
namespace {

// A page in memory as the encoder is given it: each word is 0x00RRGGBB and stride is the row
// length in bytes, padding included. at() does no bounds check, so an x of width or more lands in
// the padding or the next row.
struct Page {
  int width;
  int height;
  std::size_t stride;
  std::vector<std::uint32_t> words;  // stride / 4 words a row
  std::uint32_t& at(int x, int y) { return words[y * (stride / 4) + x]; }
};

enum class Fill { White, Greys, Colours, OneColouredPixel };

// The padding is added before the multiplication by 4, so a width of 17 with 3 padding words gives
// a stride of 80 bytes.
Page make_page(int width, int height, std::size_t padding_words, Fill fill) {
  Page page{width, height, (width + padding_words) * 4, {}};
  // Padding words hold colour, which must not make the page RGB nor reach the file.
  page.words.assign(page.stride / 4 * height, 0x00123456);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The level wraps at 256: x = 39, y = 0 gives 273, which becomes 17.
      const std::uint32_t level = (x * 7 + y * 13) & 0xff;
      switch (fill) {
        case Fill::White: page.at(x, y) = 0x00ffffff; break;
        // The multiplication copies the level into all three channels: 0x14 becomes 0x141414.
        case Fill::Greys: page.at(x, y) = level * 0x010101; break;
        // Red and green add up to 255, an odd number, so they can never be equal and every pixel
        // is coloured, even in the picture one pixel wide.
        case Fill::Colours: page.at(x, y) = (level << 16) | ((255 - level) << 8) | ((x * y) & 0xff); break;
        case Fill::OneColouredPixel: page.at(x, y) = 0x00ffffff; break;
      }
    }
  // Green is one less than red and blue, and only in the last pixel, so an encoder that stops
  // looking early or allows a tolerance would wrongly choose grey.
  if (fill == Fill::OneColouredPixel) page.at(width - 1, height - 1) = 0x00fffeff;
  return page;
}

struct Decoded {
  bool ok = false;
  bool colour = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Returns with ok still false when the header cannot be read or the pixels cannot be decoded.
Decoded decode(const std::string& bytes) {
  Decoded d;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return d;
  // The file's own format has to be read here, because the request for RGB below overwrites it and
  // would make every picture look coloured.
  d.colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  image.format = PNG_FORMAT_RGB;
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  d.ok = png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) != 0;
  return d;
}

// The pHYs chunk's data, found in the chunk list.
std::string phys_chunk(const std::string& png) {
  // Starts after the 8-byte signature. A chunk takes 12 bytes besides its data (length, type and
  // checksum), so the 13-byte IHDR at 8 leads to the next chunk at 33.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto length = static_cast<std::size_t>(
        static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
        static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
    if (png.compare(at + 4, 4, "pHYs") == 0) return png.substr(at + 8, length);
    at += 12 + length;
  }
  return "";
}

// The page is taken by value: that gives a writable pointer even for a const page, and the copy
// lives until encode_png has returned.
std::string encode(Page page, int filter, int dpi = 300) {
  std::string out;
  RgbPicture picture{page.width, page.height, reinterpret_cast<std::uint8_t*>(page.words.data()), page.stride,
                     dpi};
  PngBytesTo bytes([&](const std::uint8_t* data, std::size_t n) {
    out.append(reinterpret_cast<const char*>(data), n);
    return true;
  });
  PngResult result = encode_png(picture, bytes, PngCompression{filter, 6});
  EXPECT_TRUE(result.ok) << result.message;
  return out;
}

TEST(PngEncoder, ReadsBackAsDrawnInGreyOnlyWhenEveryPixelIsGrey) {
  struct Case {
    int width, height;
    std::size_t padding;
    Fill fill;
    bool colour;
  };
  const Case cases[] = {
      {1, 1, 0, Fill::White, false},
      {1, 5, 0, Fill::Colours, true},
      {2, 3, 1, Fill::Greys, false},
      {16, 4, 0, Fill::Colours, true},
      {17, 9, 3, Fill::Greys, false},
      {33, 7, 0, Fill::Colours, true},
      {40, 30, 2, Fill::OneColouredPixel, true},
      {300, 20, 0, Fill::White, false},
  };
  for (const Case& c : cases) {
    for (int filter : {PngCompression::kNone, PngCompression::kSub, PngCompression::kUp}) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " padding " +
                   std::to_string(c.padding) + " filter " + std::to_string(filter));
      Page page = make_page(c.width, c.height, c.padding, c.fill);
      const Decoded d = decode(encode(page, filter));
      ASSERT_TRUE(d.ok);
      EXPECT_EQ(d.colour, c.colour);
      ASSERT_EQ(d.width, c.width);
      ASSERT_EQ(d.height, c.height);
      int wrong = 0;
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          const std::uint32_t v = page.at(x, y);
          // The decoded rows have no padding, so the index uses the width and not the stride: x =
          // 2, y = 1 at width 17 is byte 57.
          const std::uint8_t* p = &d.rgb[(static_cast<std::size_t>(y) * c.width + x) * 3];
          if (p[0] != ((v >> 16) & 0xff) || p[1] != ((v >> 8) & 0xff) || p[2] != (v & 0xff)) ++wrong;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(PngEncoder, TheResolutionIsInPixelsPerMetreAndTheBytesAreTheSameEachTime) {
  const Page page = make_page(50, 40, 1, Fill::Colours);
  const std::string first = encode(page, PngCompression::kNone, 300);
  EXPECT_EQ(first, encode(page, PngCompression::kNone, 300));
  // 300 dpi is 11811 pixels a metre (0x2e23), across and down, the unit the metre.
  EXPECT_EQ(phys_chunk(first), std::string("\0\0\x2e\x23\0\0\x2e\x23\x01", 9));
  // 72 / 0.0254 is 2834.6, rounded to 2835 (0x0b13). The explicit length 9 keeps the zero bytes in
  // the string.
  EXPECT_EQ(phys_chunk(encode(page, PngCompression::kNone, 72)),
            std::string("\0\0\x0b\x13\0\0\x0b\x13\x01", 9));
  EXPECT_EQ(phys_chunk(encode(page, PngCompression::kNone, 0)), "");
}

TEST(PngEncoder, AWriterThatRefusesTheBytesOrAnEmptyPictureIsReported) {
  Page page = make_page(20, 20, 0, Fill::Greys);
  RgbPicture picture{page.width, page.height, reinterpret_cast<std::uint8_t*>(page.words.data()), page.stride,
                     300};
  int calls = 0;
  // Accepts two calls and refuses the third.
  PngBytesTo refusing([&](const std::uint8_t*, std::size_t) { return ++calls < 3; });
  PngResult refused = encode_png(picture, refusing);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, "the PNG file could not be written");
  EXPECT_EQ(calls, 3);  // nothing more is offered once the writer refused

  // In turn: no width, no pixels, and a row of 30 pixels that needs 120 bytes where the stride
  // gives 80.
  for (RgbPicture empty : {RgbPicture{0, 5, picture.pixels, 80, 300}, RgbPicture{5, 5, nullptr, 80, 300},
                           RgbPicture{30, 5, picture.pixels, 80, 300}}) {
    // This writer takes everything, so a failure can only come from the picture.
    PngBytesTo taking([](const std::uint8_t*, std::size_t) { return true; });
    PngResult result = encode_png(empty, taking);
    EXPECT_FALSE(result.ok);
  }
}

}  // namespace
}  // namespace kvel::platform
