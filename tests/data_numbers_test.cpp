// The numbers of data files: each field's leading number the same double, bit for bit, as the
// C library's strtod reads it, for a table of awkward fields and a sweep of random ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graph/data_file.h"
#include "graph/graph_records.h"

namespace kvel::graph {
namespace {

double by_strtod(const std::string& text) {
  return std::strtod(text.substr(0, kBigfileLineLength + 1).c_str(), nullptr);
}

// Equal doubles bit for bit (so -0 is not 0), or both not numbers.
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(DataNumbers, AwkwardFieldsReadAsStrtodReadsThem) {
  const std::vector<std::string> fields = {
      "1", "-0", "0", "0.5", ".5", "5.", "-.5e-3", "1e5", "1E-5", "+3", "+0", "0x1A", "0X1p3", "12abc",
      "1e", "1e+", "1e-", "1.2.3", "--1", "-", ".", "e5", "", "00012", "1_000", "inf", "-Infinity",
      "INF", "infinit", "nan", "NaN(12)", "-nan", "1e400", "-1e400", "1e-400", "4.9e-324", "2e-324",
      "2.2250738585072011e-308", "2.2250738585072014e-308", "1.7976931348623157e308",
      "1.7976931348623159e308", "3.14159265358979323846264338327950288419716939937510",
      "0.1e-2", "1,5", "9007199254740993", "123456789012345678901234567890",
      "0.000000000000000000000000000000000000000001", "1e0000000000000000000000000000000005",
      "\xd9\xa1", std::string(kBigfileLineLength + 50, '7'), "7" + std::string(500, '0') + "e-500"};
  for (const std::string& field : fields) {
    const double ours = leading_number(field);
    const double theirs = by_strtod(field);
    EXPECT_TRUE(same(ours, theirs)) << "\"" << field << "\": " << ours << " against " << theirs;
  }
}

TEST(DataNumbers, RandomDecimalFieldsReadAsStrtodReadsThem) {
  std::mt19937_64 random(20270103);
  std::uniform_int_distribution<int> digits(1, 25), exponent(-330, 330), choice(0, 9);
  std::uniform_real_distribution<double> unit(0, 1);
  int wrong = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string field;
    char text[64];
    switch (i % 4) {
      case 0: {  // the shortest text that gives a random double back, and its neighbours
        double v = std::ldexp(unit(random), exponent(random) * 3);
        std::snprintf(text, sizeof text, "%.17g", i % 8 == 0 ? -v : v);
        field = text;
        break;
      }
      case 1:
        std::snprintf(text, sizeof text, "%.6f", unit(random) * 1000 - 500);
        field = text;
        break;
      case 2:
        std::snprintf(text, sizeof text, "%.*e", digits(random) % 18, unit(random) * 10);
        field = text;
        break;
      default: {  // random digits, a point somewhere, maybe an exponent
        const int n = digits(random);
        for (int k = 0; k < n; ++k) field += static_cast<char>('0' + choice(random));
        field.insert(static_cast<std::size_t>(choice(random)) % (field.size() + 1), ".");
        if (choice(random) < 5) field += "e" + std::to_string(exponent(random));
        if (choice(random) < 3) field.insert(0, "-");
      }
    }
    const double ours = leading_number(field);
    const double theirs = by_strtod(field);
    if (!same(ours, theirs) && ++wrong <= 5) ADD_FAILURE() << "\"" << field << "\": " << ours << " against " << theirs;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace kvel::graph
