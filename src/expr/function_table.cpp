#include "expr/function_table.h"

#include <algorithm>

namespace kvel {

namespace {

using B = Builtin;

// name, id, result type, declared parameters, parameter types, operands the evaluator takes.
// The last column differs from the declared count where a parameter is only a placeholder:
// XPOS(), PAGEWIDTH() and the like take nothing from the stack.
constexpr std::array<BuiltinFunction, kBuiltinRows> kTable = {{
    {" ", B::None, 1, 0, {}, 0},
    {"+", B::PrefixPlus, 1, 0, {}, 1},
    {"-", B::PrefixMinus, 1, 0, {}, 1},
    {"ABS", B::Abs, 1, 1, {1}, 1},
    {"ATN", B::Atn, 1, 1, {1}, 1},
    {"CHR$", B::Chr, 2, 1, {1}, 1},
    {"COS", B::Cos, 1, 1, {1}, 1},
    {"CVTCOLOR", B::CvtColor, 1, 1, {2}, 1},
    {"CVTFONT", B::CvtFont, 1, 1, {2}, 1},
    {"CVTGREY", B::CvtGrey, 1, 1, {1}, 1},
    {"CVTINT", B::CvtInt, 1, 1, {1}, 1},
    {"CVTMARKER", B::CvtMarker, 1, 1, {2}, 1},
    {"CVTRGB", B::CvtRgb, 1, 3, {1, 1, 1}, 3},
    {"DATE$", B::Date, 2, 0, {}, 0},
    {"DEVICE$", B::Device, 2, 0, {}, 0},
    {"EXP", B::Exp, 1, 1, {1}, 1},
    {"FIX", B::Fix, 1, 1, {1}, 1},
    {"HEIGHT", B::Height, 1, 1, {0}, 1},
    {"INT", B::Int, 1, 1, {1}, 1},
    {"LEFT$", B::Left, 2, 2, {2, 1}, 2},
    {"LEN", B::Len, 1, 1, {2}, 1},
    {"LOG", B::Log, 1, 1, {1}, 1},
    {"LOG10", B::Log10, 1, 1, {1}, 1},
    {"NOT", B::Not, 1, 1, {1}, 1},
    {"NUM$", B::Num, 2, 1, {1}, 1},
    {"NUM1$", B::Num1, 2, 1, {1}, 1},
    {"PAGEHEIGHT", B::PageHeight, 1, 1, {0}, 0},
    {"PAGEWIDTH", B::PageWidth, 1, 1, {0}, 0},
    {"POS", B::Pos, 1, 3, {2, 2, 1}, 3},
    {"RIGHT$", B::Right, 2, 2, {2, 1}, 2},
    {"RND", B::Rnd, 1, 1, {1}, 1},
    {"SEG$", B::Seg, 2, 3, {2, 1, 1}, 3},
    {"SGN", B::Sgn, 1, 1, {1}, 1},
    {"SIN", B::Sin, 1, 1, {1}, 1},
    {"SQR", B::Sqr, 1, 1, {1}, 1},
    {"SQRT", B::Sqrt, 1, 1, {1}, 1},
    {"TAN", B::Tan, 1, 1, {1}, 1},
    {"TDEPTH", B::TDepth, 1, 1, {2}, 1},
    {"THEIGHT", B::THeight, 1, 1, {2}, 1},
    {"TIME$", B::Time, 2, 0, {}, 0},
    {"TWIDTH", B::TWidth, 1, 1, {2}, 1},
    {"VAL", B::Val, 1, 1, {2}, 1},
    {"WIDTH", B::Width, 1, 1, {0}, 1},
    {"XEND", B::XEnd, 1, 1, {0}, 0},
    {"XG", B::XGraph, 1, 1, {1}, 1},
    {"XGRAPH", B::XGraph, 1, 1, {1}, 1},
    {"XMAX", B::XMax, 1, 1, {0}, 1},
    {"XMIN", B::XMin, 1, 1, {0}, 1},
    {"XPOS", B::XPos, 1, 1, {0}, 0},
    {"YEND", B::YEnd, 1, 1, {0}, 0},
    {"YG", B::YGraph, 1, 1, {1}, 1},
    {"YGRAPH", B::YGraph, 1, 1, {1}, 1},
    {"YMAX", B::YMax, 1, 1, {0}, 1},
    {"YMIN", B::YMin, 1, 1, {0}, 1},
    {"YPOS", B::YPos, 1, 1, {0}, 0},
}};

// The table must stay in byte order for the binary search.
constexpr bool sorted_by_name() {
  for (std::size_t i = 1; i < kTable.size(); ++i)
    if (!(kTable[i - 1].name < kTable[i].name)) return false;
  return true;
}
static_assert(sorted_by_name(), "built-in function table out of order");

// Every id from 1 to the highest appears in the table.
constexpr bool every_id_present() {
  for (int id = 1; id <= kHighestBuiltinId; ++id) {
    bool present = false;
    for (const auto& row : kTable) present = present || static_cast<int>(row.id) == id;
    if (!present) return false;
  }
  return true;
}
static_assert(every_id_present(), "built-in function id missing from the table");

}  // namespace

// The whole table.
const std::array<BuiltinFunction, kBuiltinRows>& builtin_functions() { return kTable; }

// find_builtin: binary search by exact name; row 0 when absent.
const BuiltinFunction& find_builtin(std::string_view name) {
  auto it = std::lower_bound(kTable.begin(), kTable.end(), name,
                             [](const BuiltinFunction& row, std::string_view key) {
                               return row.name < key;
                             });
  if (it != kTable.end() && it->name == name) return *it;
  return kTable[0];
}

// The first row with this id, or row 0.
const BuiltinFunction& builtin_by_id(int id) {
  static constexpr auto kRowOfId = [] {
    std::array<int, kHighestBuiltinId + 1> rows{};
    for (int i = static_cast<int>(kTable.size()) - 1; i >= 0; --i)
      rows[static_cast<std::size_t>(kTable[static_cast<std::size_t>(i)].id)] = i;
    return rows;
  }();
  if (id < 0 || id > kHighestBuiltinId) return kTable[0];
  return kTable[static_cast<std::size_t>(kRowOfId[static_cast<std::size_t>(id)])];
}

}  // namespace kvel
