// A small reader of PNG pictures for the output format tests.
//
//   kvel_png_probe size A.png            prints "W H"
//   kvel_png_probe at A.png X Y          prints the pixel's "R G B" (0-255, row 0 on top)
//   kvel_png_probe diff A.png B.png      prints the share (0..1) of pixels whose colours differ
//                                        by more than kEdgeTolerance in any channel, after
//                                        each picture is blurred over 3 x 3 pixels so that
//                                        anti-aliased edges drawn a fraction of a pixel apart
//                                        do not count; "size" when the sizes differ
//   kvel_png_probe ink A.png             prints the share of pixels that are not white
//   kvel_png_probe dpi A.png             prints the resolution of its pHYs chunk ("none")
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kEdgeTolerance = 80;
constexpr int kWhiteLevel = 245;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  int at(int x, int y, int c) const {
    x = x < 0 ? 0 : (x >= width ? width - 1 : x);
    y = y < 0 ? 0 : (y >= height ? height - 1 : y);
    return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
  }
};

bool load(const char* path, Picture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // Transparent pixels (rsvg's background) are put on white.
  png_color white{255, 255, 255};
  return png_image_finish_read(&image, &white, picture.rgb.data(), 0, nullptr) != 0;
}

int blurred(const Picture& p, int x, int y, int c) {
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) sum += p.at(x + dx, y + dy, c);
  return sum / 9;
}

}  // namespace

// The pHYs chunk's pixels per metre as dots per inch ("X Y"), read from the chunk list.
std::string png_dpi(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return "none";
  unsigned char head[8];
  std::string result = "none";
  if (std::fread(head, 1, 8, file) == 8) {
    unsigned char chunk[8];
    while (std::fread(chunk, 1, 8, file) == 8) {
      const unsigned long length = (static_cast<unsigned long>(chunk[0]) << 24) | (chunk[1] << 16) | (chunk[2] << 8) | chunk[3];
      if (std::memcmp(chunk + 4, "pHYs", 4) == 0 && length == 9) {
        unsigned char body[9];
        if (std::fread(body, 1, 9, file) != 9) break;
        auto word = [&](int at) {
          return (static_cast<unsigned long>(body[at]) << 24) | (body[at + 1] << 16) | (body[at + 2] << 8) | body[at + 3];
        };
        if (body[8] == 1)
          result = std::to_string(std::lround(word(0) * 0.0254)) + " " + std::to_string(std::lround(word(4) * 0.0254));
        break;
      }
      if (std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) break;
    }
  }
  std::fclose(file);
  return result;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string what = argv[1];
  Picture a;
  if (!load(argv[2], a)) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  if (what == "size") {
    std::printf("%d %d\n", a.width, a.height);
  } else if (what == "at" && argc == 5) {
    int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    std::printf("%d %d %d\n", a.at(x, y, 0), a.at(x, y, 1), a.at(x, y, 2));
  } else if (what == "dpi") {
    std::printf("%s\n", png_dpi(argv[2]).c_str());
  } else if (what == "ink") {
    long ink = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (a.at(x, y, 0) < kWhiteLevel || a.at(x, y, 1) < kWhiteLevel || a.at(x, y, 2) < kWhiteLevel) ++ink;
    std::printf("%.5f\n", static_cast<double>(ink) / (static_cast<double>(a.width) * a.height));
  } else if (what == "diff" && argc == 4) {
    Picture b;
    if (!load(argv[3], b)) {
      std::fprintf(stderr, "cannot read %s\n", argv[3]);
      return 2;
    }
    if (a.width != b.width || a.height != b.height) {
      std::printf("size %dx%d %dx%d\n", a.width, a.height, b.width, b.height);
      return 0;
    }
    long differ = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        for (int c = 0; c < 3; ++c)
          if (std::abs(blurred(a, x, y, c) - blurred(b, x, y, c)) > kEdgeTolerance) {
            ++differ;
            break;
          }
    std::printf("%.5f\n", static_cast<double>(differ) / (static_cast<double>(a.width) * a.height));
  } else {
    return 2;
  }
  return 0;
}
