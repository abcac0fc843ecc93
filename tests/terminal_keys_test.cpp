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
