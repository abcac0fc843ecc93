// The table of built-in functions, sorted by name in byte order and looked up by exact name.
// Row 0 (" ", id 0) is what an unsuccessful lookup returns; rows `+`, `-` and `ABS` are the
// prefix operators. The code of a function in expression p-code is 60 + its id. Each row
// carries the function that computes it, which the evaluator runs on the call's operands.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace kvel {

// Function ids. XG/XGRAPH and YG/YGRAPH share an id.
enum class Builtin : int {
  None = 0, PrefixPlus = 1, PrefixMinus = 2, Abs = 3, Atn = 4, Cos = 5, Date = 6, Exp = 7,
  Fix = 8, Height = 9, Int = 10, Left = 11, Len = 12, Log = 13, Log10 = 14, Not = 15,
  Num = 16, Num1 = 17, PageHeight = 18, PageWidth = 19, Pos = 20, Right = 21, Rnd = 22,
  Seg = 23, Sgn = 24, Sin = 25, Sqr = 26, Sqrt = 27, Tan = 28, TDepth = 29, THeight = 30,
  Time = 31, TWidth = 32, Val = 33, Width = 34, XEnd = 35, XGraph = 36, XMax = 37, XMin = 38,
  XPos = 39, YEnd = 40, YGraph = 41, YMax = 42, YMin = 43, YPos = 44, CvtGrey = 45,
  CvtInt = 46, CvtRgb = 47, CvtMarker = 48, CvtColor = 49, CvtFont = 50, Device = 51,
  Chr = 52,
};
constexpr int kHighestBuiltinId = 52;

class BuiltinCall;
// Computes a built-in from the operands of one call and gives its result; false when the result
// does not fit on the value stack.
using BuiltinRun = bool (*)(BuiltinCall& call);

struct BuiltinFunction {
  std::string_view name;
  Builtin id;
  int result_type;          // 1 Number, 2 String
  int parameter_count;      // declared parameters
  std::array<int, 5> parameter_types;  // 1 Number, 2 String, 0 not checked
  int operands;             // values the evaluator takes from the stack
  BuiltinRun run;
  int id_number() const { return static_cast<int>(id); }
};

// The whole table, in byte order of the names.
std::span<const BuiltinFunction> builtin_functions();

// The row of `name` (exact, byte-wise), or row 0 (id 0) when there is none.
const BuiltinFunction& find_builtin(std::string_view name);

// The first row with function id `id` (for dumps), or row 0.
const BuiltinFunction& builtin_by_id(int id);

}  // namespace kvel
