// The terminal's undecoded key sequences and the ASCII stand-ins of a terminal without UTF-8.
#include <gtest/gtest.h>

#include "platform/terminal_keys.h"

namespace kvel::platform {
namespace {

// The final character alone picks the key: 'm' gives the keypad's own minus, while 'k' gives the
// same key as a typed '+'.
TEST(TerminalKeys, KeypadSequencesAreTheirKeys) {
  struct Case {
    char final;
    BiosKey key;
  };
  const Case cases[] = {
      {'m', BiosKey{scan::kKeypadMinus, '-', 0}}, {'M', BiosKey{scan::kEnter, 13, 0}},
      {'p', key_for_char('0')},  {'y', key_for_char('9')},  {'k', key_for_char('+')},
      {'n', key_for_char('.')},  {'A', special_key(scan::kUp)}, {'S', special_key(scan::kF4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.final);
    // Stops the test on an empty result, which the next line could not dereference.
    ASSERT_TRUE(ss3_key(static_cast<unsigned char>(c.final)).has_value());
    EXPECT_EQ(*ss3_key(static_cast<unsigned char>(c.final)), c.key);
  }
  EXPECT_FALSE(ss3_key('z').has_value());
  EXPECT_FALSE(ss3_key(0x3C0).has_value());
}

// Line-drawing characters become '=', '-', '|' or '+', and accented letters lose their accent: 130
// gives 'e', 154 gives 'U'.
TEST(TerminalKeys, StandInsForCodePage437) {
  struct Case {
    std::uint8_t ch;
    char shown;
  };
  const Case cases[] = {{'A', 'A'}, {205, '='}, {196, '-'}, {179, '|'}, {201, '+'}, {219, '#'},
                        {130, 'e'}, {154, 'U'}, {0, ' '},   {7, '.'},   {241, '+'}, {255, ' '}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ch));
    EXPECT_EQ(ascii_stand_in(c.ch), c.shown);
  }
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int ch = 0; ch < 256; ++ch) {
    char shown = ascii_stand_in(static_cast<std::uint8_t>(ch));
    EXPECT_TRUE(shown >= ' ' && shown < 127) << ch;
  }
}

}  // namespace
}  // namespace kvel::platform

namespace kvel::platform {
namespace {

// With each terminal's colours and pairs, every PC colour pair is shown with a pair the
// terminal has (never pair 0, the terminal's own), made of the nearest colours it has; a cell
// of one colour is a blank on it.
TEST(TerminalColors, EveryCellGetsAPairTheTerminalHas) {
  constexpr short kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  struct Case {
    int colors, pairs, mode;
  };
  for (Case c : {Case{8, 64, 8}, Case{16, 256, 16}, Case{256, 65536, 16}, Case{8, 63, 0},
                 Case{16, 255, 8}, Case{2, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.colors) + " colours, " + std::to_string(c.pairs) + " pairs");
    int mode = color_mode_for(c.colors, c.pairs);
    EXPECT_EQ(mode, c.mode);
    if (mode == 0) continue;
    for (std::uint8_t fg = 0; fg < 16; ++fg) {
      for (std::uint8_t bg = 0; bg < 16; ++bg) {
        CellColors shown = cell_colors(mode, fg, bg);
        ASSERT_GE(shown.pair, 1);
        ASSERT_LT(shown.pair, c.pairs);
        PairColors made = pair_colors(mode, shown.pair);
        int near_fg = mode == 8 ? fg & 7 : fg, near_bg = mode == 8 ? bg & 7 : bg;
        EXPECT_EQ(made.background, kAnsi[near_bg]);
        if (near_fg == near_bg) {
          EXPECT_TRUE(shown.blank);
        } else {
          EXPECT_FALSE(shown.blank);
          EXPECT_EQ(made.foreground, kAnsi[near_fg]);
          EXPECT_EQ(shown.bold, mode == 8 && fg >= 8);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kvel::platform

namespace kvel::platform {
namespace {

// Control sequences the terminal's description does not name are read whole: the keys they
// stand for, or nothing (never typed text).
TEST(TerminalKeys, ControlSequencesAreKeysOrNothing) {
  struct Case {
    const char* parameters;
    char final;
    std::optional<BiosKey> key;
  };
  const Case cases[] = {
      {"21", '~', special_key(scan::kF10)}, {"15", '~', special_key(scan::kF5)},
      {"3", '~', special_key(scan::kDel)},  {"5", '~', special_key(scan::kPgUp)},
      {"", 'A', special_key(scan::kUp)},    {"1;5", 'C', special_key(scan::kRight)},
      {"", 'H', special_key(scan::kHome)},  {"29", '~', std::nullopt},
      {"", 'Z', std::nullopt},              {"200", '~', std::nullopt},
      {"2;3", 'A', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parameters) + c.final);
    EXPECT_EQ(csi_key(c.parameters, c.final), c.key);
  }
}

}  // namespace
}  // namespace kvel::platform
