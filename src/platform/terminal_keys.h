// What the terminal's bytes mean as keys where ncurses leaves them undecoded, and how the
// screen's code page 437 characters look on a terminal that cannot show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace kvel::platform {

// The key of the sequence ESC O `final` (SS3): the keypad in application mode (ESC O m is the
// keypad minus, ESC O p to y the digits, ESC O M Enter, ...), and the arrows, Home, End and F1
// to F4 as some terminals send them. Nothing for a final that is none of these.
std::optional<BiosKey> ss3_key(std::uint32_t final);

// The key of a control sequence ESC [ `parameters` `final` that the terminal's description
// does not name (a VT100 has no F5 to F10 there, yet terminals send ESC [ 21 ~ for F10): the
// arrows, Home, End, Insert, Del, PgUp, PgDn and F1 to F10. Nothing for any other sequence:
// it is no key at all and types nothing.
std::optional<BiosKey> csi_key(std::string_view parameters, char final);

// An ASCII character that stands for code page 437 character `ch` on a terminal without the
// character: the letter without its accent, `=` for the double line, `-`, `|` and `+` for the
// single lines and corners, `#` for blocks and shades.
char ascii_stand_in(std::uint8_t ch);

// How the 16 PC colours are shown with the colours and colour pairs a terminal has: 16
// colours when it has at least 16 colours and 256 pairs, else 8 colours (the bright ones as
// bold on the foreground, the nearest dark one on the background) when it has 8 colours and
// 64 pairs, else none. Pair 0 is the terminal's own; a cell whose two colours are one shows
// a blank on that colour, so black on black needs no pair of its own.
int color_mode_for(int colors, int pairs);

struct CellColors {
  short pair = 0;      // the colour pair, 1 to 63 (8 colours) or 1 to 255 (16 colours)
  bool bold = false;   // a bright foreground shown as bold (8 colours)
  bool blank = false;  // the character is shown as a blank (both colours one)
};
CellColors cell_colors(int mode, std::uint8_t foreground, std::uint8_t background);

// The ANSI foreground and background colours of a pair of mode `mode` (what init_pair is
// given); {-1, -1} for a pair the mode does not use.
struct PairColors {
  short foreground = -1, background = -1;
};
PairColors pair_colors(int mode, short pair);

}  // namespace kvel::platform
