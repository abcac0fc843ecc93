// The points at which expressions reach other subsystems: the subroutine table (compiling and
// calling user functions), the drawing state, the typesetter, the graph module, named objects
// and the colour, marker and font name lookups. Each hook starts as a stand-in that gives 0
// (or nothing) until the subsystem that provides it installs its own function in
// `ctx.expressions.hooks`; tests install fakes the same way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "device/geometry.h"
#include "graphics/names.h"

namespace kvel {

class ValueStack;

// What the compiler needs to know of a user subroutine.
struct SubroutineSignature {
  static constexpr int kMaxParameters = 19;
  int number = 0;  // 0 when there is no subroutine of that name
  int result_type = 0;
  int parameter_count = 0;
  std::array<int, kMaxParameters + 1> parameter_types{};  // index 1..parameter_count
};


struct ExpressionHooks {
  // Subroutine table: the subroutine of that name (number 0 when none).
  std::function<SubroutineSignature(std::string_view name)> find_subroutine =
      [](std::string_view) { return SubroutineSignature{}; };
  // Subroutine table: runs subroutine `number` as a function. It pops the arguments from the
  // value stack (last argument on top) and pushes the return value as a number.
  std::function<void(int number, ValueStack& stack)> sub_call = [](int, ValueStack&) {};

  // Graphics state: the current point.
  std::function<Point()> current_point = [] { return Point{}; };
  // Graphics state: the page size set by SIZE (width, height).
  std::function<Point()> page_size = [] { return Point{}; };
  // DEVICE$: the name of the device drawn on.
  std::function<std::string()> device_name = [] { return std::string("INTERACTIVE, PC"); };
  // Typesetter: measures `text` with the current font and height without drawing.
  std::function<Box(std::string_view text)> measure_text = [](std::string_view) {
    return Box{};
  };
  // Typesetter: the end point of the last text drawn or measured.
  std::function<Point()> text_end_point = [] { return Point{}; };
  // Graph module: page coordinates of graph values of the most recent graph.
  std::function<double(double)> graph_xg = [](double) { return 0.0; };
  std::function<double(double)> graph_yg = [](double) { return 0.0; };
  // Named objects: the rectangle of a name, none when it is not defined (the lookup reports).
  std::function<std::optional<NamedRect>(std::string_view name)> find_name =
      [](std::string_view) { return std::optional<NamedRect>{}; };

  // Command parser: colour value of a colour name or expression (upper case).
  std::function<std::int32_t(std::string_view name)> cvtcolor = [](std::string_view) {
    return 0;
  };
  // Command parser (markers): marker number of a marker name (upper case).
  std::function<std::int32_t(std::string_view name)> cvtmarker = [](std::string_view) {
    return 0;
  };
  // Font table: font number of a font name.
  std::function<std::int32_t(std::string_view name)> cvtfont = [](std::string_view) {
    return 0;
  };
};

}  // namespace kvel
