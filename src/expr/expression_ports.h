// The ports through which expressions reach other subsystems: the subroutine table (compiling
// and calling user functions), the drawing state and named objects, the typesetter, the graph
// module and the colour, marker and font name lookups. Each starts as a stand-in that gives 0
// (or nothing) until main connects the subsystem that provides it (`Expressions::connect`);
// tests connect fakes the same way.
#pragma once

#include <array>
#include <cstdint>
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


// The script's subroutines as functions: the compiler finds them by name, the evaluator calls
// them.
class UserFunctions {
 public:
  // The subroutine of that name (number 0 when none).
  virtual SubroutineSignature find_subroutine(std::string_view name) const = 0;
  // Runs subroutine `number` as a function. It pops the arguments from the value stack (last
  // argument on top) and pushes the return value as a number.
  virtual void sub_call(int number, ValueStack& stack) = 0;
  // The arguments a call of subroutine `number` takes off the stack; -1 when it is not defined
  // (a call then takes none), so that a number program calls only what it can account for.
  virtual int call_arguments(int number) const {
    static_cast<void>(number);
    return -1;
  }
  // Runs subroutine `number` with its call_arguments(number) arguments given in `arguments`
  // (first to last) as sub_call runs it with them on top of `stack`, and gives its value;
  // the stack is left as it was found. By default through sub_call.
  virtual double call_numbers(int number, const double* arguments, ValueStack& stack);

 protected:
  ~UserFunctions() = default;
};

// The drawing as the built-ins see it: XPOS and YPOS, PAGEWIDTH and PAGEHEIGHT, DEVICE$, and
// the named boxes of WIDTH, HEIGHT, XMIN ... YMAX.
class DrawingQueries {
 public:
  virtual Point current_point() = 0;
  // The page size set by SIZE (width, height).
  virtual Point page_size() = 0;
  // The name of the device drawn on.
  virtual std::string device_name() = 0;
  // The rectangle of a name, none when it is not defined (the lookup reports).
  virtual std::optional<NamedRect> find_name(std::string_view name) = 0;

 protected:
  ~DrawingQueries() = default;
};

// The typesetter's measures: TWIDTH, THEIGHT and TDEPTH of a text (with the current font and
// height, nothing drawn), XEND and YEND of the last text drawn or measured.
class TextMeasures {
 public:
  virtual Box measure_text(std::string_view text) = 0;
  virtual Point text_end_point() = 0;

 protected:
  ~TextMeasures() = default;
};

// XG and YG: page coordinates of graph values of the most recent graph.
class GraphScales {
 public:
  virtual double graph_xg(double x) = 0;
  virtual double graph_yg(double y) = 0;

 protected:
  ~GraphScales() = default;
};

// CVTCOLOR, CVTMARKER and CVTFONT: the value of a colour, marker or font name (upper case) or
// expression.
class NameConversions {
 public:
  virtual std::int32_t cvtcolor(std::string_view name) = 0;
  virtual std::int32_t cvtmarker(std::string_view name) = 0;
  virtual std::int32_t cvtfont(std::string_view name) = 0;

 protected:
  ~NameConversions() = default;
};

// Where expressions reach the subsystems above them; main connects them. A port left unset
// keeps its stand-in, which gives 0 (or nothing, and "INTERACTIVE, PC" for DEVICE$).
struct ExpressionPorts {
  UserFunctions* functions = nullptr;
  DrawingQueries* drawing = nullptr;
  TextMeasures* text = nullptr;
  GraphScales* graph = nullptr;
  NameConversions* names = nullptr;
};

}  // namespace kvel
