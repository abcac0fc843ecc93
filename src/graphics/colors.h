// The colour and pattern names of the command language and their 32-bit colour values. The top
// byte of a value is its kind: 1 a colour with R, G, B in bits 16-23, 8-15 and 0-7, 2 a
// hatching pattern, 0xFF clear (no colour). Names resolve to values when a line is compiled.
// A pattern's three bytes are its line width and the spacings of its falling and rising lines
// (the file devices read them: `hatch_of` in device/page_output.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kvel {

namespace color_kind {
constexpr std::uint32_t kColor = 0x01;
constexpr std::uint32_t kPattern = 0x02;
constexpr std::uint32_t kClear = 0xFF;
}  // namespace color_kind

// The kind byte of a colour value.
constexpr std::uint32_t color_kind_of(std::uint32_t value) { return value >> 24; }

struct NamedColor {
  std::string_view keyword;
  std::uint32_t value;
};

// In the order in which they are searched and listed.
constexpr int kColorCount = 38;
inline constexpr std::array<NamedColor, kColorCount> kColors = {{
    {"CLEAR", 0xFF000000},   {"BLACK", 0x01000000},   {"WHITE", 0x01FFFFFF},
    {"RED", 0x01FF0000},     {"GREEN", 0x0100FF00},   {"BLUE", 0x010000FF},
    {"MAGENTA", 0x01FF00FF}, {"YELLOW", 0x01FFFF00},  {"GREY", 0x017F7F7F},
    {"GREY90", 0x01060606},  {"GREY80", 0x01191919},  {"GREY70", 0x01323232},
    {"GREY60", 0x014B4B4B},  {"GREY50", 0x01646464},  {"GREY40", 0x017D7D7D},
    {"GREY30", 0x01969696},  {"GREY20", 0x01AFAFAF},  {"GREY10", 0x01C8C8C8},
    {"GREY5", 0x01F0F0F0},   {"GREY1", 0x01FDFDFD},   {"GRID", 0x02002020},
    {"GRID1", 0x02040F0F},   {"GRID2", 0x02001010},   {"GRID3", 0x02052020},
    {"GRID4", 0x02104040},   {"GRID5", 0x02206060},   {"SHADE", 0x02000020},
    {"SHADE1", 0x0204000C},  {"SHADE2", 0x02000010},  {"SHADE3", 0x02050020},
    {"SHADE4", 0x02100040},  {"SHADE5", 0x02200060},  {"RSHADE", 0x02002000},
    {"RSHADE1", 0x02040C00}, {"RSHADE2", 0x02001000}, {"RSHADE3", 0x02052000},
    {"RSHADE4", 0x02104000}, {"RSHADE5", 0x02206000},
}};

// The value of colour name `name` (exact, upper case), none when it is not a colour name.
std::optional<std::uint32_t> find_color(std::string_view name);

}  // namespace kvel
