// Numbers and dates under a language whose decimal separator is a comma: a script reads and
// prints 1.5 as 1.5 and dates in English, whatever the process locale says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "device/recording_device.h"
#include "graphics/graphics_state.h"
#include "platform/c_numbers.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

namespace fs = std::filesystem;

// Builds de_DE.UTF-8 into a private directory (glibc finds it through LOCPATH) and makes it the
// process locale for the test's duration; the C locale comes back afterwards.
class CommaLocaleTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time apart, while all tests of one
  // process get the same path and can share one built locale.
  static fs::path dir() {
    return fs::temp_directory_path() / ("kvel-locale-" + std::to_string(::getpid()));
  }
  // Runs once after the last test of the suite, not after each one. The error_code overload
  // reports a failed removal there instead of throwing.
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(dir(), ignored);
  }
  void SetUp() override {
    const fs::path built = dir() / "de_DE.UTF-8";
    if (!fs::exists(built)) {
      fs::create_directories(dir());
      std::string command =
          "localedef -i de_DE -f UTF-8 '" + built.string() + "' >/dev/null 2>&1";
      // A nonzero exit status alone does not skip the test; the locale must be absent as well.
      if (std::system(command.c_str()) != 0 && !fs::exists(built))
        GTEST_SKIP() << "localedef cannot build de_DE (the locales package is missing)";
    }
    ::setenv("LOCPATH", dir().c_str(), 1);
    // LOCPATH has to be set before this call, which is when glibc looks for the locale. A null
    // result means it could not be loaded.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // Without a comma here the tests below would pass without proving anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
  }
  // The result carries its type in front of the value: "1.5+1" gives "number 2.5".
  std::string value(std::string_view text) {
    return sys.context.expressions.evaluate_text(text).formatted();
  }

  TestSystem sys;
};

TEST_F(CommaLocaleTest, ScriptNumbersKeepTheirPoint) {
  EXPECT_EQ(value("1.5+1"), "number 2.5");
  EXPECT_EQ(value("val(\"2.25\")*2"), "number 4.5");
  EXPECT_EQ(value("num$(1.5)"), "string \"1.5 \"");
  EXPECT_EQ(value("num1$(-0.125)"), "string \"-0.125\"");
  EXPECT_EQ(platform::format_c_number(1234567.0), "1.23457e+06");
}

TEST_F(CommaLocaleTest, DrawingCallsAndDivideByZeroKeepTheirPoint) {
  RecordingDevice rec;
  sys.context.device = &rec;
  sys.context.graphics.G_OPEN(10, 10);
  // Drops whatever opening the page recorded, so that text() holds the move alone.
  rec.clear();
  sys.context.graphics.move_to(1.5, 2.25);
  EXPECT_EQ(rec.text(), "move 1.5 2.25\n");
  // The result is ignored; what counts is how the operands are printed in the message.
  value("2.5/0");
  ASSERT_FALSE(sys.messages().empty());
  EXPECT_EQ(sys.messages().back(), "0: Divide by zero 2.5 0 ");
  sys.context.graphics.close_page();
  // `rec` is a local and dies before the fixture's `sys`, so the context must not keep pointing to
  // it. The page is closed first, while the recorder is still the device.
  sys.context.device = &sys.context.screen_device;
}

TEST_F(CommaLocaleTest, DatesAndTimesAreInEnglish) {
  std::string date = sys.context.expressions.evaluate_text("date$()").text;
  // regex_match needs the whole string to fit: a day below 10 may be padded with a blank, and the
  // time below ends in one.
  EXPECT_TRUE(std::regex_match(date, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                                "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                "[ 123][0-9] [0-9]{4}")))
      << date;
  std::string time = sys.context.expressions.evaluate_text("time$()").text;
  EXPECT_TRUE(std::regex_match(time, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9] "))) << time;
}

// The C-locale reading of numbers, as strtod reads them.
TEST(CNumbers, ReadAsStrtodReadsInTheCLocale) {
  struct Case {
    const char* text;
    double value;
    std::size_t used;
  };
  // `used` counts leading blanks too: "  -2.5e1x" takes 2 + 6 = 8 and stops at the x. In "1.5e"
  // the e has no digits after it, so only 3 characters belong to the number. Text with no number
  // gives 0 and 0.
  const Case cases[] = {
      {"1.5", 1.5, 3},   {"  -2.5e1x", -25, 8}, {"+.5", 0.5, 3},   {"0x1A", 26, 4},
      {"abc", 0, 0},     {"", 0, 0},            {"-", 0, 0},       {"1e-999", 0, 6},
      {"1.5e", 1.5, 3},  {"+-1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 99, so a parse that leaves the count unset fails.
    std::size_t used = 99;
    EXPECT_EQ(platform::parse_c_number(c.text, &used), c.value);
    EXPECT_EQ(used, c.used);
  }
  EXPECT_TRUE(std::isinf(platform::parse_c_number("1e999")));
}

// Short decimals, read without from_chars, give strtod's value and length to the bit: every
// count of digits around the limit, the point anywhere, and what may follow.
TEST(CNumbers, ShortDecimalsReadToTheBitAsStrtodReadsThem) {
  std::uint64_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
  };
  const char* tails[] = {"", "x", "e", "e5", "E-3", ".", ".5", " 1", "+", ",", "0x1"};
  for (int i = 0; i < 20000; ++i) {
    std::string text = i % 3 == 0 ? "-" : "";
    const int digits = 1 + next(18);
    const int point = next(digits + 2);  // digits + 1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + (d == 0 && i % 5 != 0 ? 1 + next(9) : next(10)));
    }
    if (point == digits) text += '.';
    text += tails[next(static_cast<int>(std::size(tails)))];
    SCOPED_TRACE(text);
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    std::size_t used = 0;
    const double got = platform::parse_c_number(text, &used);
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " " << expected;
    ASSERT_EQ(used, static_cast<std::size_t>(end - text.c_str()));
  }
}

}  // namespace
}  // namespace kvel::testing
