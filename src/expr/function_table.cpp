/*
 * Computes the built-in functions of expressions and finds them by name or by id. A compile-time
 * table pairs a name, id, types and operand count with the function that does the work; longer
 * bodies are written out above the table, short ones are lambdas in the row. A body reads its
 * operands by index from 0 through the call object, reaches the drawing, text, graph and name
 * ports through it, and returns the success flag of the give function that takes its result. Both
 * lookups fall back on row 0, so the order of the rows matters and is checked while compiling.
 */
#include "expr/function_table.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "expr/eval.h"
#include "expr/expr_texts.h"
#include "expr/expression_ports.h"
#include "platform/c_numbers.h"

namespace kvel {

namespace {

using B = Builtin;
using Call = BuiltinCall;

// A double truncated toward zero into the 32-bit range (NaN gives 0).
std::int32_t to_int(double x) {
  // NaN has to go first: it fails both range comparisons below, and casting it to an integer is
  // undefined.
  if (std::isnan(x)) return 0;
  // Values beyond the range saturate rather than reach the cast, so 1e12 gives 2147483647.
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(x);
}

// A colour intensity 0-255 from a fraction: floor(x * 255) reduced to its low 8 bits.
std::uint32_t intensity(double x) {
  // Values outside 0 to 1 wrap instead of clamping: 0.5 gives floor(127.5) = 127, 1.0 gives 255,
  // but 1.01 gives 257, which the mask turns into 1, and -0.1 gives -26, which becomes 230.
  return static_cast<std::uint32_t>(to_int(std::floor(x * 255.0))) & 0xFFu;
}

// The 24-character local time text without its newline: "Wed Jun 30 21:49:08 1993", in
// English whatever the user's language.
std::string time_text(std::time_t now) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[64];
  // DATE$ and TIME$ cut this text at fixed offsets, so the field widths must stay: day name at 0,
  // month at 4, day of the month at 8 (padded with a blank), time at 11, year at 20. The
  // remainders keep the name indices inside their arrays.
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d",
                kDays[static_cast<std::size_t>(parts.tm_wday) % std::size(kDays)],
                kMonths[static_cast<std::size_t>(parts.tm_mon) % std::size(kMonths)],
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
  return text;
}

// The functions of the rows that take more than a line.
bool run_exp(Call& c) {
  double x = c.number(0), result = std::exp(x);
  // Only a finite operand that overflows, such as 1000, is reported; an infinite operand passes
  // its infinity on unreported. What math_error returns becomes the result.
  if (std::isinf(result) && std::isfinite(x))
    result = c.math_error("exp", expr_texts::kOverflow, DBL_MAX);
  return c.give_number(result);
}

// Shared body of LOG and LOG10: F is the logarithm and `name` is what an error is reported under.
// Negative operands and zero are kept from F and reported as different errors; NaN fails both
// tests and goes through F.
template <double (*F)(double)>
bool run_log(Call& c, const char* name) {
  double x = c.number(0);
  if (x < 0) return c.give_number(c.math_error(name, expr_texts::kDomain, 0.0));
  if (x == 0) return c.give_number(c.math_error(name, expr_texts::kSingular, -DBL_MAX));
  return c.give_number(F(x));
}

// Only operands below zero are reported; NaN and negative zero fail the test and go to std::sqrt.
bool run_sqrt(Call& c) {
  double x = c.number(0);
  if (x < 0) return c.give_number(c.math_error("sqrt", expr_texts::kDomain, 0.0));
  return c.give_number(std::sqrt(x));
}

// The count is truncated, then limited to the length of the string. A negative count must become 0
// before the cast to an unsigned size, where it would turn into a huge number and select the whole
// string.
bool run_left(Call& c) {
  std::string_view s = c.string(0);
  std::int32_t n = to_int(c.number(1));
  std::size_t count = n < 0 ? 0 : std::min(s.size(), static_cast<std::size_t>(n));
  return c.give_string(std::string(s.substr(0, count)));
}

// The second operand is a start position counted from 1, not a length: for "abcdef" and 3, `from`
// is 2 and the result is "cdef". Positions below 1 give the whole string, positions past the end
// an empty one.
bool run_right(Call& c) {
  std::string_view s = c.string(0);
  std::int32_t n = std::max(to_int(c.number(1)), 1);
  std::size_t from = static_cast<std::size_t>(n) - 1;
  return c.give_string(from >= s.size() ? std::string() : std::string(s.substr(from)));
}

// Takes the characters from position a to position b, both included and counted from 1: "abcdef",
// 2, 4 gives count 3 and from 1, so "bcd". The start is subtracted before it is truncated, so a
// fraction in it can shorten the piece: with 2.5 and 4 the count is 2 and the result "bc".
bool run_seg(Call& c) {
  std::string_view s = c.string(0);
  double a = c.number(1);
  std::int64_t count = to_int(static_cast<double>(to_int(c.number(2))) - a + 1);
  std::int64_t start = to_int(a);
  // Positions before the string use up part of the count. From -1 to 3 the count starts at 5,
  // loses 2 and leaves the first three characters. The 64-bit type keeps 1 - start from
  // overflowing at the lowest 32-bit value.
  if (start < 1) {
    count -= 1 - start;
    start = 1;
  }
  std::size_t from = static_cast<std::size_t>(start - 1);
  // This has to precede substr: a negative count would become a huge size when cast, and a start
  // beyond the end would make substr throw.
  if (count <= 0 || from >= s.size()) return c.give_string(std::string());
  return c.give_string(std::string(s.substr(from, static_cast<std::size_t>(count))));
}

// Searches s for t from a position counted from 1 and answers in the same counting, which leaves 0
// free for "not found". For "banana", "an" and 3, the search starts at offset 2, finds offset 3
// and gives 4.
bool run_pos(Call& c) {
  std::string_view s = c.string(0), t = c.string(1);
  std::int32_t n = std::max(to_int(c.number(2)), 1);
  std::size_t from = static_cast<std::size_t>(n) - 1;
  std::size_t found = from > s.size() ? std::string_view::npos : s.find(t, from);
  return c.give_number(found == std::string_view::npos ? 0.0 : static_cast<double>(found + 1));
}

// Only the low 8 bits of the code count, so 321 gives the same "A" as 65. Code 0, and any other
// whose low byte is 0, gives an empty string rather than one holding a NUL.
bool run_chr(Call& c) {
  char ch = static_cast<char>(to_int(c.number(0)) & 0xFF);
  return c.give_string(ch == '\0' ? std::string() : std::string(1, ch));
}

// Joins the first 11 characters, whose last is the blank after the day, to the year: "Wed Jun 30
// 1993".
bool run_date(Call& c) {
  std::string now = time_text(c.now());
  return c.give_string(now.substr(0, 11) + now.substr(20, 4));
}

// WIDTH, HEIGHT, XMIN ... YMAX of a named box (0 when it is not defined).
template <double (*Pick)(const NamedRect&)>
bool run_named(Call& c) {
  // The name is looked up once per call, and Pick, fixed by the table row, selects the measure.
  // The port reports an undefined name, so this only supplies the 0.
  std::optional<NamedRect> rect = c.ports().drawing->find_name(c.string(0));
  return c.give_number(rect ? Pick(*rect) : 0.0);
}
// The differences keep their sign, so a rectangle with x2 below x1 has a negative width.
double rect_width(const NamedRect& r) { return r.x2 - r.x1; }
double rect_height(const NamedRect& r) { return r.y2 - r.y1; }
double rect_x1(const NamedRect& r) { return r.x1; }
double rect_x2(const NamedRect& r) { return r.x2; }
double rect_y1(const NamedRect& r) { return r.y1; }
double rect_y2(const NamedRect& r) { return r.y2; }

// Red lands in bits 16-23, green in 8-15 and blue in 0-7: 1, 0.5, 0 gives 0x01FF7F00. The result
// is handed over as a packed integer, not converted to a double.
bool run_rgb(Call& c) {
  std::uint32_t r = intensity(c.number(0)), g = intensity(c.number(1)), b = intensity(c.number(2));
  return c.give_packed(static_cast<std::int32_t>(0x01000000u | r << 16 | g << 8 | b));
}

// One intensity fills all three colour bytes, so 0.5 gives 0x017F7F7F, the same as CVTRGB with
// three equal operands.
bool run_grey(Call& c) {
  std::uint32_t g = intensity(c.number(0));
  return c.give_packed(static_cast<std::int32_t>(0x01000000u | g << 16 | g << 8 | g));
}

// name, id, result type, declared parameters, parameter types, operands the evaluator takes,
// and the function. The operand count differs from the declared count where a parameter is
// only a placeholder: XPOS(), PAGEWIDTH() and the like take nothing from the stack.
constexpr auto kTable = std::to_array<BuiltinFunction>({
    {" ", B::None, 1, 0, {}, 0, [](Call&) { return true; }},
    {"+", B::PrefixPlus, 1, 0, {}, 1, [](Call&) { return true; }},
    {"-", B::PrefixMinus, 1, 0, {}, 1, [](Call& c) { return c.give_number(-c.number(0)); }},
    {"ABS", B::Abs, 1, 1, {1}, 1, [](Call& c) { return c.give_number(std::fabs(c.number(0))); }},
    {"ATN", B::Atn, 1, 1, {1}, 1, [](Call& c) { return c.give_number(std::atan(c.number(0))); }},
    {"CHR$", B::Chr, 2, 1, {1}, 1, run_chr},
    {"COS", B::Cos, 1, 1, {1}, 1, [](Call& c) { return c.give_number(std::cos(c.number(0))); }},
    {"CVTCOLOR", B::CvtColor, 1, 1, {2}, 1,
     [](Call& c) { return c.give_packed(c.ports().names->cvtcolor(ascii_upper(c.string(0)))); }},
    {"CVTFONT", B::CvtFont, 1, 1, {2}, 1,
     [](Call& c) { return c.give_packed(c.ports().names->cvtfont(ascii_upper(c.string(0)))); }},
    {"CVTGREY", B::CvtGrey, 1, 1, {1}, 1, run_grey},
    {"CVTINT", B::CvtInt, 1, 1, {1}, 1,
     [](Call& c) { return c.give_packed(to_int(std::floor(c.number(0)))); }},
    {"CVTMARKER", B::CvtMarker, 1, 1, {2}, 1,
     [](Call& c) { return c.give_packed(c.ports().names->cvtmarker(ascii_upper(c.string(0)))); }},
    {"CVTRGB", B::CvtRgb, 1, 3, {1, 1, 1}, 3, run_rgb},
    {"DATE$", B::Date, 2, 0, {}, 0, run_date},
    {"DEVICE$", B::Device, 2, 0, {}, 0,
     [](Call& c) { return c.give_string(c.ports().drawing->device_name()); }},
    {"EXP", B::Exp, 1, 1, {1}, 1, run_exp},
    {"FIX", B::Fix, 1, 1, {1}, 1, [](Call& c) { return c.give_number(std::floor(c.number(0))); }},
    {"HEIGHT", B::Height, 1, 1, {0}, 1, run_named<rect_height>},
    {"INT", B::Int, 1, 1, {1}, 1, [](Call& c) { return c.give_number(std::trunc(c.number(0))); }},
    {"LEFT$", B::Left, 2, 2, {2, 1}, 2, run_left},
    {"LEN", B::Len, 1, 1, {2}, 1,
     [](Call& c) { return c.give_number(static_cast<double>(c.string(0).size())); }},
    {"LOG", B::Log, 1, 1, {1}, 1, [](Call& c) { return run_log<std::log>(c, "log"); }},
    {"LOG10", B::Log10, 1, 1, {1}, 1, [](Call& c) { return run_log<std::log10>(c, "log10"); }},
    {"NOT", B::Not, 1, 1, {1}, 1,
     [](Call& c) { return c.give_number(c.number(0) == 0 ? 1.0 : 0.0); }},
    {"NUM$", B::Num, 2, 1, {1}, 1,
     [](Call& c) { return c.give_string(platform::format_c_number(c.number(0)) + ' '); }},
    {"NUM1$", B::Num1, 2, 1, {1}, 1,
     [](Call& c) { return c.give_string(platform::format_c_number(c.number(0))); }},
    {"PAGEHEIGHT", B::PageHeight, 1, 1, {0}, 0,
     [](Call& c) { return c.give_number(c.ports().drawing->page_size().y); }},
    {"PAGEWIDTH", B::PageWidth, 1, 1, {0}, 0,
     [](Call& c) { return c.give_number(c.ports().drawing->page_size().x); }},
    {"POS", B::Pos, 1, 3, {2, 2, 1}, 3, run_pos},
    {"RIGHT$", B::Right, 2, 2, {2, 1}, 2, run_right},
    {"RND", B::Rnd, 1, 1, {1}, 1,
     [](Call& c) { return c.give_number(c.random_unit() * c.number(0)); }},
    {"SEG$", B::Seg, 2, 3, {2, 1, 1}, 3, run_seg},
    {"SGN", B::Sgn, 1, 1, {1}, 1,
     [](Call& c) {
       // NaN fails both comparisons and so gives 0.
       double x = c.number(0);
       return c.give_number(x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0);
     }},
    {"SIN", B::Sin, 1, 1, {1}, 1, [](Call& c) { return c.give_number(std::sin(c.number(0))); }},
    {"SQR", B::Sqr, 1, 1, {1}, 1, [](Call& c) { return c.give_number(c.power(c.number(0), 2.0)); }},
    {"SQRT", B::Sqrt, 1, 1, {1}, 1, run_sqrt},
    {"TAN", B::Tan, 1, 1, {1}, 1, [](Call& c) { return c.give_number(std::tan(c.number(0))); }},
    {"TDEPTH", B::TDepth, 1, 1, {2}, 1,
     [](Call& c) { return c.give_number(c.ports().text->measure_text(c.string(0)).ymin); }},
    {"THEIGHT", B::THeight, 1, 1, {2}, 1,
     [](Call& c) { return c.give_number(c.ports().text->measure_text(c.string(0)).ymax); }},
    {"TIME$", B::Time, 2, 0, {}, 0,
     [](Call& c) { return c.give_string(time_text(c.now()).substr(11, 8) + " "); }},
    {"TWIDTH", B::TWidth, 1, 1, {2}, 1,
     [](Call& c) {
       // The box is kept so that the text is measured once for both edges.
       Box box = c.ports().text->measure_text(c.string(0));
       return c.give_number(box.xmax - box.xmin);
     }},
    {"VAL", B::Val, 1, 1, {2}, 1,
     [](Call& c) { return c.give_number(platform::parse_c_number(c.string(0))); }},
    {"WIDTH", B::Width, 1, 1, {0}, 1, run_named<rect_width>},
    {"XEND", B::XEnd, 1, 1, {0}, 0,
     [](Call& c) { return c.give_number(c.ports().text->text_end_point().x); }},
    {"XG", B::XGraph, 1, 1, {1}, 1,
     [](Call& c) { return c.give_number(c.ports().graph->graph_xg(c.number(0))); }},
    {"XGRAPH", B::XGraph, 1, 1, {1}, 1,
     [](Call& c) { return c.give_number(c.ports().graph->graph_xg(c.number(0))); }},
    {"XMAX", B::XMax, 1, 1, {0}, 1, run_named<rect_x2>},
    {"XMIN", B::XMin, 1, 1, {0}, 1, run_named<rect_x1>},
    {"XPOS", B::XPos, 1, 1, {0}, 0,
     [](Call& c) { return c.give_number(c.ports().drawing->current_point().x); }},
    {"YEND", B::YEnd, 1, 1, {0}, 0,
     [](Call& c) { return c.give_number(c.ports().text->text_end_point().y); }},
    {"YG", B::YGraph, 1, 1, {1}, 1,
     [](Call& c) { return c.give_number(c.ports().graph->graph_yg(c.number(0))); }},
    {"YGRAPH", B::YGraph, 1, 1, {1}, 1,
     [](Call& c) { return c.give_number(c.ports().graph->graph_yg(c.number(0))); }},
    {"YMAX", B::YMax, 1, 1, {0}, 1, run_named<rect_y2>},
    {"YMIN", B::YMin, 1, 1, {0}, 1, run_named<rect_y1>},
    {"YPOS", B::YPos, 1, 1, {0}, 0,
     [](Call& c) { return c.give_number(c.ports().drawing->current_point().y); }},
});

// The table must stay in byte order for the binary search.
constexpr bool sorted_by_name() {
  // The strict comparison rejects duplicate names as well as misplaced ones. Byte order puts
  // "NUM$" before "NUM1$", because `$` sorts below the digits, and the single blank of row 0
  // before `+`, which keeps the fallback row at index 0.
  for (std::size_t i = 1; i < kTable.size(); ++i)
    if (!(kTable[i - 1].name < kTable[i].name)) return false;
  return true;
}
static_assert(sorted_by_name(), "built-in function table out of order");

// Every id from 1 to the highest appears in the table.
constexpr bool every_id_present() {
  // An id without a row would otherwise go unnoticed, since builtin_by_id would quietly answer
  // with row 0 for it. A new id therefore needs a row and a raised kHighestBuiltinId.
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
std::span<const BuiltinFunction> builtin_functions() { return kTable; }

// find_builtin: binary search by exact name; row 0 when absent.
const BuiltinFunction& find_builtin(std::string_view name) {
  // lower_bound stops at the first row not below the name, which need not be a match: "LO" stops
  // at "LOG". The equality test after it turns such a near miss into row 0.
  auto it = std::lower_bound(kTable.begin(), kTable.end(), name,
                             [](const BuiltinFunction& row, std::string_view key) {
                               return row.name < key;
                             });
  if (it != kTable.end() && it->name == name) return *it;
  return kTable[0];
}

// The first row with this id, or row 0.
const BuiltinFunction& builtin_by_id(int id) {
  // Index from id to row, built while compiling. Filling it from the last row backwards lets the
  // earliest row of a shared id overwrite the later ones, so id 36 leads to "XG" and not "XGRAPH".
  static constexpr auto kRowOfId = [] {
    std::array<int, kHighestBuiltinId + 1> rows{};
    for (int i = static_cast<int>(kTable.size()) - 1; i >= 0; --i)
      rows[static_cast<std::size_t>(kTable[static_cast<std::size_t>(i)].id)] = i;
    return rows;
  }();
  // Any integer is accepted: ids outside the index must be turned away before they are used as a
  // subscript.
  if (id < 0 || id > kHighestBuiltinId) return kTable[0];
  return kTable[static_cast<std::size_t>(kRowOfId[static_cast<std::size_t>(id)])];
}

}  // namespace kvel
