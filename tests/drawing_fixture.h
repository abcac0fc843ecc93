// A system drawing on a recording device with a 10 x 10 page open and the log cleared, and
// checks of points and boxes, shared by the tests of the graphics core and what draws on it.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "device/recording_device.h"
#include "graphics/graphics_state.h"
#include "test_system.h"

namespace kvel::testing {

struct DrawingTest : ::testing::Test {
  RecordingDevice rec;  // declared first so that it outlives the system
  TestSystem sys;
  Context& ctx = sys.context;
  GraphicsState& g = sys.context.graphics;

  void SetUp() override {
    ctx.device = &rec;
    g.G_OPEN(10, 10);
    g.reset_bounds();
    rec.clear();
  }
  std::string log() const { return rec.text(); }
};

// The height of a recorded `char FONT CODE HEIGHT X Y` line.
inline double char_height(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string name;
  int font = 0, code = 0;
  double height = 0;
  in >> name >> font >> code >> height;
  return height;
}

// The heights of the characters `rec` recorded, in order.
inline std::vector<double> char_heights(const RecordingDevice& rec) {
  std::vector<double> heights;
  for (const std::string& line : rec.lines())
    if (line.starts_with("char ")) heights.push_back(char_height(line));
  return heights;
}

inline void expect_point(Point actual, double x, double y) {
  EXPECT_NEAR(actual.x, x, 1e-7);
  EXPECT_NEAR(actual.y, y, 1e-7);
}

inline void expect_bounds(Box b, double xmin, double ymin, double xmax, double ymax) {
  EXPECT_NEAR(b.xmin, xmin, 1e-7);
  EXPECT_NEAR(b.ymin, ymin, 1e-7);
  EXPECT_NEAR(b.xmax, xmax, 1e-7);
  EXPECT_NEAR(b.ymax, ymax, 1e-7);
}

}  // namespace kvel::testing
