// The keys the tests of the editor, the graph forms and the drawing mode type, by name.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace kvel::testing::test_keys {

using platform::BiosKey;
namespace scan = platform::scan;

inline constexpr BiosKey kUp = platform::special_key(scan::kUp);
inline constexpr BiosKey kDown = platform::special_key(scan::kDown);
inline constexpr BiosKey kLeft = platform::special_key(scan::kLeft);
inline constexpr BiosKey kRight = platform::special_key(scan::kRight);
inline constexpr BiosKey kHome = platform::special_key(scan::kHome);
inline constexpr BiosKey kEnd = platform::special_key(scan::kEnd);
inline constexpr BiosKey kPgUp = platform::special_key(scan::kPgUp);
inline constexpr BiosKey kPgDn = platform::special_key(scan::kPgDn);
inline constexpr BiosKey kDel = platform::special_key(scan::kDel);
inline constexpr BiosKey kKeypadMinus = platform::special_key(scan::kKeypadMinus);
inline constexpr BiosKey kF1 = platform::special_key(scan::kF1);
inline constexpr BiosKey kF2 = platform::special_key(scan::kF2);
inline constexpr BiosKey kF3 = platform::special_key(scan::kF3);
inline constexpr BiosKey kF4 = platform::special_key(scan::kF4);
inline constexpr BiosKey kF5 = platform::special_key(scan::kF5);
inline constexpr BiosKey kF9 = platform::special_key(scan::kF9);
inline constexpr BiosKey kF10 = platform::special_key(scan::kF10);
inline constexpr BiosKey kAltX = platform::alt_key(scan::kX);
inline const BiosKey kBackspace = platform::key_for_char(8);
inline const BiosKey kEnter = platform::key_for_char(13);
inline const BiosKey kEsc = platform::key_for_char(27);

// Ctrl and a letter, as the keyboard gives it.
inline BiosKey ctrl(char letter) {
  return platform::key_for_char(static_cast<std::uint8_t>(letter & 0x1F));
}
// A byte with no scan code (a character typed through the terminal's input method).
constexpr BiosKey byte_key(std::uint8_t ch) { return BiosKey{0, ch, 0}; }

}  // namespace kvel::testing::test_keys
