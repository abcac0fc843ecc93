#include "platform/framebuffer.h"

#include <algorithm>
#include <charconv>

namespace kvel::platform {

namespace {

// Reads a whole decimal number from `text`; nothing when it is not one.
std::optional<int> parse_dimension(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Reads a VEL_SCREEN value: "WIDTHxHEIGHT" within the size limits, or the default size when
// there is no value.
std::optional<ScreenSize> parse_screen_size(std::optional<std::string_view> setting) {
  if (!setting || setting->empty()) return ScreenSize{};
  std::size_t cross = setting->find_first_of("xX");
  if (cross == std::string_view::npos) return std::nullopt;
  std::optional<int> width = parse_dimension(setting->substr(0, cross));
  std::optional<int> height = parse_dimension(setting->substr(cross + 1));
  if (!width || !height) return std::nullopt;
  if (*width < kMinimumScreenWidth || *width > kMaximumScreenWidth) return std::nullopt;
  if (*height < kMinimumScreenHeight || *height > kMaximumScreenHeight) return std::nullopt;
  return ScreenSize{*width, *height};
}

// A framebuffer of `size` pixels, all colour 0.
Framebuffer::Framebuffer(ScreenSize size)
    : m_width(size.width),
      m_height(size.height),
      m_pixels(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0) {}

// Sets every pixel to `colour`.
void Framebuffer::fill(std::uint8_t colour) {
  std::fill(m_pixels.begin(), m_pixels.end(), colour);
  note_change();
}

// Keeps the two texts of the status area.
void Framebuffer::set_status_lines(std::string_view upper, std::string_view lower) {
  m_status_lines = {std::string(upper), std::string(lower)};
  note_change();
}

}  // namespace kvel::platform
