// What the terminal's bytes mean as keys where ncurses leaves them undecoded, and how the
// screen's code page 437 characters look on a terminal that cannot show them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace kvel::platform {

// The key of the sequence ESC O `final` (SS3): the keypad in application mode (ESC O m is the
// keypad minus, ESC O p to y the digits, ESC O M Enter, ...), and the arrows, Home, End and F1
// to F4 as some terminals send them. Nothing for a final that is none of these.
std::optional<BiosKey> ss3_key(std::uint32_t final);

// An ASCII character that stands for code page 437 character `ch` on a terminal without the
// character: the letter without its accent, `=` for the double line, `-`, `|` and `+` for the
// single lines and corners, `#` for blocks and shades.
char ascii_stand_in(std::uint8_t ch);

}  // namespace kvel::platform
