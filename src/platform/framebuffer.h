// The graphics screen's memory: an indexed framebuffer of palette colours, the standard
// 16-colour PC palette, and the screen size taken from the VEL_SCREEN setting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvel::platform {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The number of colours of the graphics screen and their RGB values, indexed like the PC's
// 16 colours (0 black ... 7 light grey, 8 dark grey ... 15 white).
inline constexpr int kPaletteSize = 16;
inline constexpr std::array<Rgb, kPaletteSize> kPcPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// Screen sizes: the default VGA mode and the limits a VEL_SCREEN setting may choose within.
inline constexpr int kDefaultScreenWidth = 640;
inline constexpr int kDefaultScreenHeight = 480;
inline constexpr int kMinimumScreenWidth = 160;
inline constexpr int kMinimumScreenHeight = 120;
inline constexpr int kMaximumScreenWidth = 8192;
inline constexpr int kMaximumScreenHeight = 8192;

struct ScreenSize {
  int width = kDefaultScreenWidth;
  int height = kDefaultScreenHeight;
  bool operator==(const ScreenSize&) const = default;
};

// The screen size a VEL_SCREEN value asks for: "WIDTHxHEIGHT" (an `x` or `X`, no blanks),
// within the limits above. No value (unset or empty) gives the default 640 x 480; a value that
// is not such a size gives nothing.
std::optional<ScreenSize> parse_screen_size(std::optional<std::string_view> setting);

// Pixels as palette indices, row by row from the top left. Every drawing operation bumps the
// change counter, so presenters can tell whether there is something new to show.
class Framebuffer {
 public:
  Framebuffer() = default;
  explicit Framebuffer(ScreenSize size);

  int width() const { return m_width; }
  int height() const { return m_height; }
  bool empty() const { return m_pixels.empty(); }

  // The pixel at (x, y); the caller keeps x and y within the framebuffer.
  std::uint8_t at(int x, int y) const { return m_pixels[index(x, y)]; }
  std::uint8_t& at(int x, int y) { return m_pixels[index(x, y)]; }
  // One row of pixels, `width()` long.
  const std::uint8_t* row(int y) const { return m_pixels.data() + index(0, y); }
  std::uint8_t* row(int y) { return m_pixels.data() + index(0, y); }

  void fill(std::uint8_t colour);

  // A count that grows with every change of the pixels or the status lines.
  std::uint64_t changes() const { return m_changes; }
  void note_change() { ++m_changes; }

  // The texts written into the status area at the bottom of the screen (upper, lower), kept
  // as text for presenters too coarse to show the pixel font legibly.
  const std::array<std::string, 2>& status_lines() const { return m_status_lines; }
  void set_status_lines(std::string_view upper, std::string_view lower);

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
           static_cast<std::size_t>(x);
  }

  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint8_t> m_pixels;
  std::uint64_t m_changes = 0;
  std::array<std::string, 2> m_status_lines;
};

}  // namespace kvel::platform
