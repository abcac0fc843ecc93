// The command table and the command p-code: the verbs and their command numbers, the operand
// layout of every command record, the qualifier tables whose slots end up in records, and the
// keyword tables of BEGIN/END, SET, justification, arrow ends, connectors, joins and caps.
//
// A command record is an array of 32-bit words: word 0 the command number, the operands from
// word 1. Only the constexpr helpers in `record_layout` below know where words sit; the parser,
// the interpreter and the block owners go through them.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kvel {

// ---------------------------------------------------------------------------------------
// The commands, one row each: ROW(name, number, verb, alias, operation, layout...).
//   name       the name of the command in the code (`Command::Aline`)
//   number     word 0 of its records; the rows go in the order of the numbers
//   verb       the verb that names it in a script ("" for none); `alias` a second one
//   operation  the interpreter's member function that runs it
//   layout...  its record layout after word 0 (`RecordLayout` below, without the command):
//              the operand count and kinds, the qualifier table, the grammar, whether the
//              line end is checked, the keyword that must follow
// Above each row, what its record holds: x y expressions (as an x y pair), s a string
// expression, e one of any type, w a plain word, T raw text, Q a qualifier area.
// The enum, the verb table, the record layouts and the interpreter's dispatch table are all
// made from this list, so a new command is one row here and its operation.
#define KVEL_COMMANDS(ROW)                                                                     \
  /* a line without tokens: the one-word record 0 */                                           \
  ROW(Empty, 0, "", "", nothing, 0, {}, none, G::NotAVerb)                                     \
  /* x y Q(arrow) */                                                                           \
  ROW(Aline, 1, "ALINE", "", aline, 3, {X, Y, Q}, QS::Arrow)                                   \
  /* x y; extra tokens are ignored */                                                          \
  ROW(Amove, 2, "AMOVE", "", amove, 2, {X, Y}, none)                                           \
  /* r a1 a2 */                                                                                \
  ROW(Arc, 3, "ARC", "", arc_command, 3, {N, X, Y}, none, operands, checked)                   \
  /* x1 y1 x2 y2 r */                                                                          \
  ROW(Arcto, 4, "ARCTO", "", arcto_command, 5, {X, Y, X, Y, N}, none, operands, checked)       \
  /* w(begin type), then per type; also every block line */                                    \
  ROW(Begin, 5, "BEGIN", "", begin, 1, {K::BeginTail}, none)                                   \
  /* x1 y1 x2 y2 x3 y3 */                                                                      \
  ROW(Bezier, 6, "BEZIER", "", bezier_command, 6, {X, Y, X, Y, X, Y}, none, operands, checked) \
  /* x(width) y(height) Q(box) */                                                              \
  ROW(Box, 7, "BOX", "", box_command, 3, {X, Y, Q}, QS::Box)                                   \
  /* r Q(circle) */                                                                            \
  ROW(Circle, 8, "CIRCLE", "", circle_command, 2, {N, Q}, QS::Circle)                          \
  /* x (not used when run) */                                                                  \
  ROW(Closepath, 9, "CLOSEPATH", "", closepath, 1, {N}, none, G::Closepath)                    \
  /* { w(111) x y } w(999) */                                                                  \
  ROW(Curve, 10, "CURVE", "", curve, 1, {K::CurvePairs}, none)                                 \
  /* none: the marker is defined while parsing */                                              \
  ROW(Define, 11, "DEFINE", "", nothing, 0, {}, none, G::Define)                               \
  /* T(the whole line) */                                                                      \
  ROW(Dfont, 12, "DFONT", "", dfont, 1, {T}, none)                                             \
  /* none */                                                                                   \
  ROW(Else, 13, "ELSE", "", else_command, 0, {}, none, operands, checked)                      \
  /* Q(begin types): slot 1 holds the begin type */                                            \
  ROW(End, 14, "END", "", end, 1, {Q}, QS::BeginTypes, G::End)                                 \
  /* none */                                                                                   \
  ROW(Fclose, 15, "FCLOSE", "", nothing, 0, {}, none, operands, checked)                       \
  /* none */                                                                                   \
  ROW(Fill, 16, "FILL", "", fill, 0, {}, none, operands, checked)                              \
  /* w(variable index) x(from) x(to) Q(step) */                                                \
  ROW(Fopen, 17, "FOPEN", "", fopen, 4, {W, N, N, Q}, QS::Step, G::Loop)                       \
  /* w(variable index) x(from) x(to) Q(step) */                                                \
  ROW(For, 18, "FOR", "", for_command, 4, {W, N, N, Q}, QS::Step, G::Loop)                     \
  /* none */                                                                                   \
  ROW(Goto, 19, "GOTO", "", gsave, 0, {}, none, G::NotImplemented)                             \
  /* none */                                                                                   \
  ROW(Gsave, 20, "GSAVE", "", gsave, 0, {}, none, operands, checked)                           \
  /* x y */                                                                                    \
  ROW(Icon, 21, "ICON", "", nothing, 2, {X, Y}, none, operands, checked)                       \
  /* x(condition) */                                                                           \
  ROW(If, 22, "IF", "", if_command, 1, {N}, none, operands, checked, "THEN")                   \
  /* none: the file is read while compiling */                                                 \
  ROW(Include, 23, "INCLUDE", "", nothing, 0, {}, none, G::Include)                            \
  /* s w(connector) s */                                                                       \
  ROW(Input, 24, "INPUT", "", join, 3, {S, K::Connector, S}, none)                             \
  /* s w(connector) s */                                                                       \
  ROW(Join, 25, "JOIN", "", join, 3, {S, K::Connector, S}, none)                               \
  /* marker operand, then w(0) or x(size factor) */                                            \
  ROW(Marker, 26, "MARKER", "", marker, 2, {M, K::SizeFactor}, none)                           \
  /* s(name) */                                                                                \
  ROW(Move, 27, "MOVE", "", move, 1, {S}, none, operands, checked)                             \
  /* r a1 a2 */                                                                                \
  ROW(Narc, 28, "NARC", "", narc_command, 3, {N, X, Y}, none, operands, checked)               \
  /* none */                                                                                   \
  ROW(Newpath, 29, "NEWPATH", "", newpath, 0, {}, none, operands, checked)                     \
  /* x(the loop variable as an expression) */                                                  \
  ROW(Next, 30, "NEXT", "", next, 1, {N}, none, operands, checked)                             \
  /* r a1 a2 Q(pie) */                                                                         \
  ROW(Pie, 31, "PIE", "", nothing, 4, {N, X, Y, Q}, QS::Pie)                                   \
  /* x1 y1 x2 y2 x3 y3 */                                                                      \
  ROW(Print, 32, "PRINT", "", nothing, 6, {X, Y, X, Y, X, Y}, none, operands, checked)         \
  /* x1 y1 x2 y2 x3 y3 */                                                                      \
  ROW(Rbezier, 33, "RBEZIER", "", rbezier, 6, {X, Y, X, Y, X, Y}, none, operands, checked)     \
  /* none */                                                                                   \
  ROW(Region, 34, "REGION", "", nothing, 0, {}, none, G::NotImplemented)                       \
  /* none */                                                                                   \
  ROW(Reverse, 35, "REVERSE", "", reverse, 0, {}, none, operands, checked)                     \
  /* x y Q(arrow) */                                                                           \
  ROW(Rline, 36, "RLINE", "", rline, 3, {X, Y, Q}, QS::Arrow)                                  \
  /* x y */                                                                                    \
  ROW(Rmove, 37, "RMOVE", "", rmove, 2, {X, Y}, none, operands, checked)                       \
  /* a(angle) */                                                                               \
  ROW(Rotate, 38, "ROTATE", "ROT", rotate, 1, {N}, none, operands, checked)                    \
  /* s(name) */                                                                                \
  ROW(Save, 39, "SAVE", "", save, 1, {S}, none, operands, checked)                             \
  /* x y */                                                                                    \
  ROW(Scale, 40, "SCALE", "", scale, 2, {X, Y}, none, operands, checked)                       \
  /* { w(500 + subcommand) operand } */                                                        \
  ROW(Set, 41, "SET", "", set, 1, {K::SetList}, none)                                          \
  /* x(width) y(height) Q(size) */                                                             \
  ROW(Size, 42, "SIZE", "", size, 3, {X, Y, Q}, QS::Size)                                      \
  /* none */                                                                                   \
  ROW(Stroke, 43, "STROKE", "", stroke, 0, {}, none, operands, checked)                        \
  /* w(subroutine number) */                                                                   \
  ROW(Sub, 44, "SUB", "", sub, 1, {W}, none, G::Sub)                                           \
  /* T(the rest of the line after the verb) */                                                 \
  ROW(Text, 45, "TEXT", "", text, 1, {T}, none, G::TextAfterVerb)                              \
  /* x y */                                                                                    \
  ROW(Translate, 46, "TRANSLATE", "TRAN", translate, 2, {X, Y}, none, operands, checked)       \
  /* none */                                                                                   \
  ROW(Until, 47, "UNTIL", "", nothing, 0, {}, none, G::NotImplemented)                         \
  /* none */                                                                                   \
  ROW(While, 48, "WHILE", "", nothing, 0, {}, none, G::NotImplemented)                         \
  /* { w(49) w(type) e } */                                                                    \
  ROW(Write, 49, "WRITE", "", write, 1, {K::WriteList}, none)                                  \
  /* x */                                                                                      \
  ROW(Return, 50, "RETURN", "", return_command, 1, {N}, none)                                  \
  /* w(variable index) e(value) */                                                             \
  ROW(Assignment, 51, "Assignment", "", assignment, 2, {W, E}, none, G::NotAVerb)              \
  /* e: the call name(arg,...) */                                                              \
  ROW(Call, 52, "CALL", "", call, 1, {E}, none, G::Call)                                       \
  /* never compiled: the tokenizer ends a line at `!` */                                       \
  ROW(Comment, 53, "!", "", nothing, 0, {}, none, G::NotAVerb)                                 \
  /* none */                                                                                   \
  ROW(Grestore, 54, "GRESTORE", "", grestore, 0, {}, none, operands, checked)                  \
  /* s(file name) x y */                                                                       \
  ROW(Postscript, 55, "POSTSCRIPT", "", postscript, 3, {S, X, Y}, none, operands, checked)     \
  /* s */                                                                                      \
  ROW(Draw, 56, "DRAW", "", draw, 1, {S}, none, operands, checked)                             \
  /* none */                                                                                   \
  ROW(Plotter, 57, "PLOTTER", "", plotter, 0, {}, none, operands, checked, "FONTS")            \
  /* s(file name) */                                                                           \
  ROW(Bigfile, 58, "BIGFILE", "", bigfile, 1, {S}, none, operands, checked)                    \
  /* T(the rest of the line after the verb) */                                                 \
  ROW(Textdef, 59, "TEXTDEF", "", textdef, 1, {T}, none, G::TextAfterVerb)                     \
  /* none: the marker is defined while parsing */                                              \
  ROW(Defmarker, 60, "DEFMARKER", "", nothing, 0, {}, none, G::Defmarker)

// Command numbers: word 0 of every record.
enum class Command : std::uint32_t {
#define KVEL_COMMAND_ENUM(name, number, ...) name = number,
  KVEL_COMMANDS(KVEL_COMMAND_ENUM)
#undef KVEL_COMMAND_ENUM
};

constexpr std::uint32_t command_word(Command command) {
  return static_cast<std::uint32_t>(command);
}

// The commands are numbered 0 .. kHighestCommand in the order of their rows.
constexpr int kCommandCount = 0
#define KVEL_COMMAND_COUNT(...) +1
    KVEL_COMMANDS(KVEL_COMMAND_COUNT)
#undef KVEL_COMMAND_COUNT
    ;
constexpr int kHighestCommand = kCommandCount - 1;
constexpr bool commands_are_numbered_in_order() {
  const Command order[] = {
#define KVEL_COMMAND_ORDER(name, ...) Command::name,
      KVEL_COMMANDS(KVEL_COMMAND_ORDER)
#undef KVEL_COMMAND_ORDER
  };
  for (std::size_t i = 0; i < std::size(order); ++i)
    if (command_word(order[i]) != i) return false;
  return true;
}
static_assert(commands_are_numbered_in_order(), "command row i must have number i");

// ---------------------------------------------------------------------------------------
// The verb table: every verb and alias of the rows, in byte order (find_verb looks verbs up
// through an index by hash made from it).
struct Verb {
  std::string_view text;
  Command command;
};
constexpr int kVerbCount = 0
#define KVEL_VERB_COUNT(name, number, verb, alias, ...) \
  +(std::string_view(verb).empty() ? 0 : 1) + (std::string_view(alias).empty() ? 0 : 1)
    KVEL_COMMANDS(KVEL_VERB_COUNT)
#undef KVEL_VERB_COUNT
    ;
inline constexpr std::array<Verb, kVerbCount> kVerbs = [] {
  std::array<Verb, kVerbCount> verbs{};
  std::size_t n = 0;
  auto add = [&](std::string_view text, Command command) {
    if (!text.empty()) verbs[n++] = {text, command};
  };
#define KVEL_VERB_ROW(name, number, verb, alias, ...) \
  add(verb, Command::name);                           \
  add(alias, Command::name);
  KVEL_COMMANDS(KVEL_VERB_ROW)
#undef KVEL_VERB_ROW
  std::sort(verbs.begin(), verbs.end(),
            [](const Verb& a, const Verb& b) { return a.text < b.text; });
  return verbs;
}();

// Every verb is there once, and every command number needs a name.
constexpr bool verbs_are_sorted() {
  for (std::size_t i = 1; i < kVerbs.size(); ++i)
    if (!(kVerbs[i - 1].text < kVerbs[i].text)) return false;
  return true;
}
constexpr bool every_command_has_a_verb() {
  for (int n = 1; n <= kHighestCommand; ++n) {
    bool named = false;
    for (const Verb& verb : kVerbs)
      named = named || command_word(verb.command) == static_cast<std::uint32_t>(n);
    if (!named) return false;
  }
  return true;
}
static_assert(verbs_are_sorted(), "no verb may name two commands");
static_assert(every_command_has_a_verb(), "every command number needs a verb");

// The command of verb `text` (exact comparison), or Command::Empty when it is no verb.
Command find_verb(std::string_view text);
// The verb of command number `number` for traces (the first verb with that number), or
// "Keyword not found".
std::string_view command_name(std::uint32_t number);

// ---------------------------------------------------------------------------------------
// Begin types: word 1 of a BEGIN record and of every block line, and the slot-1 value of END.
enum class BeginType : std::uint32_t {
  None = 0,  // also the type word of the line that ends a block
  Path = 1, Box = 2, Scale = 3, Rotate = 4, Translate = 5, If = 6, Sub = 7, Name = 8,
  Text = 9, Graph = 10, XAxis = 11, YAxis = 12, X2Axis = 13, Y2Axis = 14, Curve = 15,
  Key = 16, Origin = 17, Table = 18, Clip = 19,
};
constexpr int kHighestBeginType = 19;

// A keyword and the value it stands for.
struct KeywordValue {
  std::string_view keyword;
  std::uint32_t value;
};

// The begin-type keywords in the order in which they are searched and listed.
constexpr std::uint32_t begin_word(BeginType type) { return static_cast<std::uint32_t>(type); }
constexpr int kBeginKeywordCount = 21;
inline constexpr std::array<KeywordValue, kBeginKeywordCount> kBeginKeywords = {{
    {"PATH", begin_word(BeginType::Path)},         {"BOX", begin_word(BeginType::Box)},
    {"SCALE", begin_word(BeginType::Scale)},       {"ROTATE", begin_word(BeginType::Rotate)},
    {"TRANSLATE", begin_word(BeginType::Translate)}, {"ROT", begin_word(BeginType::Rotate)},
    {"TRAN", begin_word(BeginType::Translate)},    {"IF", begin_word(BeginType::If)},
    {"SUB", begin_word(BeginType::Sub)},           {"NAME", begin_word(BeginType::Name)},
    {"TEXT", begin_word(BeginType::Text)},         {"GRAPH", begin_word(BeginType::Graph)},
    {"XAXIS", begin_word(BeginType::XAxis)},       {"YAXIS", begin_word(BeginType::YAxis)},
    {"X2AXIS", begin_word(BeginType::X2Axis)},     {"Y2AXIS", begin_word(BeginType::Y2Axis)},
    {"CURVE", begin_word(BeginType::Curve)},       {"KEY", begin_word(BeginType::Key)},
    {"ORIGIN", begin_word(BeginType::Origin)},     {"TABLE", begin_word(BeginType::Table)},
    {"CLIP", begin_word(BeginType::Clip)},
}};

// What follows the type word of a BEGIN record, per begin type.
enum class BeginForm : std::uint8_t {
  Nothing,        // IF, CURVE, ORIGIN, CLIP (and an unknown type)
  PathArea,       // Q(path)
  BoxArea,        // Q(begin box)
  Pair,           // x y, then nothing more on the line
  Single,         // a, then nothing more on the line
  Name,           // s
  TextBlock,      // Q(text), w(0); block mode
  Block,          // w(0); block mode
  Invalid,        // SUB: "Not a valid begin option"
};
// Indexed by begin type 0..19.
inline constexpr std::array<BeginForm, kHighestBeginType + 1> kBeginForms = {{
    BeginForm::Nothing,    // 0 (an unknown keyword)
    BeginForm::PathArea,   // 1 PATH
    BeginForm::BoxArea,    // 2 BOX
    BeginForm::Pair,       // 3 SCALE
    BeginForm::Single,     // 4 ROTATE, ROT
    BeginForm::Pair,       // 5 TRANSLATE, TRAN
    BeginForm::Nothing,    // 6 IF
    BeginForm::Invalid,    // 7 SUB
    BeginForm::Name,       // 8 NAME
    BeginForm::TextBlock,  // 9 TEXT
    BeginForm::Block,      // 10 GRAPH
    BeginForm::Block,      // 11 XAXIS
    BeginForm::Block,      // 12 YAXIS
    BeginForm::Block,      // 13 X2AXIS
    BeginForm::Block,      // 14 Y2AXIS
    BeginForm::Nothing,    // 15 CURVE
    BeginForm::Block,      // 16 KEY
    BeginForm::Nothing,    // 17 ORIGIN
    BeginForm::Block,      // 18 TABLE
    BeginForm::Nothing,    // 19 CLIP
}};

// The form of begin type `type` (Nothing for a number outside the table).
BeginForm begin_form(std::uint32_t type);
// Whether the lines after a BEGIN of this type are stored raw until its END.
constexpr bool is_block_form(BeginForm form) {
  return form == BeginForm::TextBlock || form == BeginForm::Block;
}
bool is_block_type(std::uint32_t type);
// The begin type a keyword names, or BeginType::None.
BeginType find_begin_type(std::string_view keyword);

// ---------------------------------------------------------------------------------------
// Qualifier tables. Each entry: the keyword, what it takes, its slot (aliases share a slot)
// and, for flags, the value stored. The qualifier area has one word per entry; slot k is
// word k of the area.
enum class QualifierKind : std::uint8_t {
  Number = 1,    // next token, a numeric expression; slot = distance to it
  String = 3,    // next token, a string expression; slot = distance to it
  Flag = 4,      // nothing; slot = the entry's value
  Colour = 6,    // next token, a colour operand; slot = distance to it
  Justify = 9,   // next token, a justification keyword; slot = its code
  ArrowEnd = 10, // next token, START / END / BOTH; slot = 1 / 2 / 3
};

struct Qualifier {
  std::string_view keyword;
  QualifierKind kind;
  int slot;
  std::uint32_t value;
};

enum class QualifierSet : std::uint8_t {
  Arrow,       // ALINE, RLINE
  Box,         // BOX
  Circle,      // CIRCLE
  Pie,         // PIE
  Step,        // FOR, FOPEN
  Size,        // SIZE
  Path,        // BEGIN PATH
  BeginBox,    // BEGIN BOX
  Text,        // BEGIN TEXT
  BeginTypes,  // END
};
constexpr int kQualifierSetCount = 10;


// The slot of `keyword` in `table`, or 0 when it has none; for readers that name a slot:
// `constexpr int kFill = qualifier_slot(kBoxQualifiers, "FILL");`.
constexpr int qualifier_slot(std::span<const Qualifier> table, std::string_view keyword) {
  for (const Qualifier& q : table)
    if (q.keyword == keyword) return q.slot;
  return 0;
}


// keyword, kind, slot, value (the value only matters for flags)
inline constexpr std::array<Qualifier, 1> kArrowQualifiers = {{
    {"ARROW", QualifierKind::ArrowEnd, 1, 0},
}};
inline constexpr std::array<Qualifier, 7> kBoxQualifiers = {{
    {"JUSTIFY", QualifierKind::Justify, 1, 0},
    {"JUST", QualifierKind::Justify, 1, 0},
    {"NOSTROKE", QualifierKind::Flag, 2, 1},
    {"NOBORDER", QualifierKind::Flag, 2, 1},
    {"NOBOX", QualifierKind::Flag, 2, 1},
    {"FILL", QualifierKind::Colour, 3, 0},
    {"NAME", QualifierKind::String, 4, 0},
}};
inline constexpr std::array<Qualifier, 5> kCircleQualifiers = {{
    {"JUSTIFY", QualifierKind::Justify, 1, 0},
    {"JUST", QualifierKind::Justify, 1, 0},
    {"NOSTROKE", QualifierKind::Flag, 2, 1},
    {"FILL", QualifierKind::Colour, 3, 0},
    {"NAME", QualifierKind::String, 4, 0},
}};
inline constexpr std::array<Qualifier, 1> kPieQualifiers = {{
    {"FILL", QualifierKind::Colour, 1, 0},
}};
inline constexpr std::array<Qualifier, 1> kStepQualifiers = {{
    {"STEP", QualifierKind::Number, 1, 0},
}};
inline constexpr std::array<Qualifier, 1> kSizeQualifiers = {{
    {"BOX", QualifierKind::Flag, 1, 1},
}};
inline constexpr std::array<Qualifier, 3> kPathQualifiers = {{
    {"STROKE", QualifierKind::Flag, 1, 1},
    {"FILL", QualifierKind::Colour, 2, 0},
    {"CLIP", QualifierKind::Flag, 3, 1},
}};
inline constexpr std::array<Qualifier, 6> kBeginBoxQualifiers = {{
    {"ADD", QualifierKind::Number, 1, 0},
    {"FILL", QualifierKind::Colour, 2, 0},
    {"NOSTROKE", QualifierKind::Flag, 3, 1},
    {"NOBORDER", QualifierKind::Flag, 3, 1},
    {"NOBOX", QualifierKind::Flag, 3, 1},
    {"NAME", QualifierKind::String, 4, 0},
}};
inline constexpr std::array<Qualifier, 2> kTextQualifiers = {{
    {"WIDTH", QualifierKind::Number, 1, 0},
    {"DEPTH", QualifierKind::Number, 2, 0},
}};

// END takes the begin-type keywords as flags of slot 1 whose value is the begin type.
constexpr std::array<Qualifier, kBeginKeywordCount> make_begin_type_qualifiers() {
  std::array<Qualifier, kBeginKeywordCount> table{};
  for (std::size_t i = 0; i < kBeginKeywords.size(); ++i)
    table[i] = {kBeginKeywords[i].keyword, QualifierKind::Flag, 1, kBeginKeywords[i].value};
  return table;
}
inline constexpr std::array<Qualifier, kBeginKeywordCount> kBeginTypeQualifiers =
    make_begin_type_qualifiers();

// The qualifier tables by set, in the order of QualifierSet.
struct QualifierTableEntry {
  QualifierSet set;
  std::string_view name;
  std::span<const Qualifier> entries;
};
constexpr std::array<QualifierTableEntry, kQualifierSetCount> kQualifierTables = {{
    {QualifierSet::Arrow, "arrow", kArrowQualifiers},
    {QualifierSet::Box, "box", kBoxQualifiers},
    {QualifierSet::Circle, "circle", kCircleQualifiers},
    {QualifierSet::Pie, "pie", kPieQualifiers},
    {QualifierSet::Step, "step", kStepQualifiers},
    {QualifierSet::Size, "size", kSizeQualifiers},
    {QualifierSet::Path, "path", kPathQualifiers},
    {QualifierSet::BeginBox, "begin box", kBeginBoxQualifiers},
    {QualifierSet::Text, "text", kTextQualifiers},
    {QualifierSet::BeginTypes, "begin types", kBeginTypeQualifiers},
}};

constexpr bool qualifier_tables_in_order() {
  for (std::size_t i = 0; i < kQualifierTables.size(); ++i)
    if (static_cast<std::size_t>(kQualifierTables[i].set) != i) return false;
  return true;
}
static_assert(qualifier_tables_in_order(), "qualifier table i must describe set i");

// Every slot lies inside the area (one word per entry) and aliases agree on their kind.
constexpr bool qualifier_slots_fit() {
  for (const QualifierTableEntry& table : kQualifierTables)
    for (const Qualifier& q : table.entries) {
      if (q.slot < 1 || q.slot > static_cast<int>(table.entries.size())) return false;
      for (const Qualifier& other : table.entries)
        if (other.slot == q.slot && other.kind != q.kind) return false;
    }
  return true;
}
static_assert(qualifier_slots_fit(), "qualifier slots must fit their area");

// The entries of a qualifier table; the area of its records has entries().size() words.
constexpr std::span<const Qualifier> qualifier_table(QualifierSet set) {
  return kQualifierTables[static_cast<std::size_t>(set)].entries;
}
// Name of a qualifier table (for dumps).
constexpr std::string_view qualifier_set_name(QualifierSet set) {
  return kQualifierTables[static_cast<std::size_t>(set)].name;
}

// ---------------------------------------------------------------------------------------
// SET subcommands.
enum class SetCommand : std::uint32_t {
  Unknown = 0,  // a keyword not in the table: word 500 without an operand
  Height = 1, Font = 2, Justify = 3, Color = 4, DashLength = 5, Dash = 6, LineWidth = 7,
  Join = 8, Cap = 9, FontLineWidth = 10,
};

// What follows the subcommand word.
enum class SetOperand : std::uint8_t { Number, Font, Justify, Colour, JoinStyle, CapStyle };

struct SetSubcommand {
  std::string_view keyword;
  SetCommand command;
  SetOperand operand;
};
constexpr int kSetSubcommandCount = 13;
inline constexpr std::array<SetSubcommand, kSetSubcommandCount> kSetSubcommands = {{
    {"HEI", SetCommand::Height, SetOperand::Number},
    {"FONT", SetCommand::Font, SetOperand::Font},
    {"JUSTIFY", SetCommand::Justify, SetOperand::Justify},
    {"JUST", SetCommand::Justify, SetOperand::Justify},
    {"COLOR", SetCommand::Color, SetOperand::Colour},
    {"DASHLEN", SetCommand::DashLength, SetOperand::Number},
    {"LDIST", SetCommand::DashLength, SetOperand::Number},
    {"DASH", SetCommand::Dash, SetOperand::Number},
    {"LSTYLE", SetCommand::Dash, SetOperand::Number},
    {"LWIDTH", SetCommand::LineWidth, SetOperand::Number},
    {"JOIN", SetCommand::Join, SetOperand::JoinStyle},
    {"CAP", SetCommand::Cap, SetOperand::CapStyle},
    {"FONTLWIDTH", SetCommand::FontLineWidth, SetOperand::Number},
}};

// ---------------------------------------------------------------------------------------
// Keyword tables whose values are stored as words.
// Justification codes (qualifier kind 9 and SET JUSTIFY): bits 4-7 the horizontal step,
// bits 0-3 the vertical step (0, 1 or 2 halves of the width or height); higher bits are flags
// of the text commands.
constexpr int kJustifyCount = 30;
inline constexpr std::array<KeywordValue, kJustifyCount> kJustifyCodes = {{
    {"LEFT", 0x100},  {"CENT", 0x110}, {"CENTER", 0x110}, {"CENTRE", 0x110}, {"RIGHT", 0x120},
    {"LT", 0x02},     {"TL", 0x02},    {"CL", 0x01},      {"LC", 0x01},      {"BL", 0x00},
    {"LB", 0x00},     {"CB", 0x10},    {"BC", 0x10},      {"RB", 0x20},      {"BR", 0x20},
    {"CR", 0x21},     {"RC", 0x21},    {"TR", 0x22},      {"RT", 0x22},      {"TC", 0x12},
    {"CT", 0x12},     {"CC", 0x11},    {"CI", 0x1011},    {"C", 0x1011},     {"VI", 0x2000},
    {"V", 0x2000},    {"HO", 0x3000},  {"H", 0x3000},     {"BOX", 0x5011},   {"BO", 0x5011},
}};
// Arrow ends (qualifier kind 10).
inline constexpr std::array<KeywordValue, 3> kArrowEnds = {{
    {"START", 1}, {"END", 2}, {"BOTH", 3},
}};
// Connectors of JOIN and INPUT.
inline constexpr std::array<KeywordValue, 4> kConnectors = {{
    {"->", 1}, {"<-", 2}, {"<->", 3}, {"-", 4},
}};
// Line join and cap styles of SET JOIN and SET CAP.
inline constexpr std::array<KeywordValue, 3> kJoinStyles = {{
    {"MITRE", 0}, {"ROUND", 1}, {"BEVEL", 2},
}};
inline constexpr std::array<KeywordValue, 3> kCapStyles = {{
    {"BUTT", 0}, {"ROUND", 1}, {"SQUARE", 2},
}};

// ---------------------------------------------------------------------------------------
// Where the words of a record sit. Every reader and writer of command records goes through
// these helpers.
namespace record_layout {

constexpr int kCommandWord = 0;       // the command number
constexpr int kFirstOperand = 1;      // readers start here
constexpr int kBeginTypeWord = 1;     // BEGIN records and block lines: the begin type
constexpr int kBlockTextWord = 2;     // block lines: the text of the line
constexpr int kBeginOperands = 2;     // BEGIN records: what follows the type word

constexpr std::uint32_t kBlockEnd = 0;          // type word of the line that ends a block
constexpr std::uint32_t kBeginTrailer = 0;      // the last word of a block's BEGIN record
constexpr std::uint32_t kWriteArgument = 49;    // WRITE: type word and argument follow
constexpr std::uint32_t kNoSizeFactor = 0;      // MARKER without its size factor
constexpr std::uint32_t kSetBase = 500;         // SET: 500 + subcommand number

// The word of slot `slot` (from 1) of the qualifier area that starts at `area_start`.
constexpr int qualifier_slot_index(int area_start, int slot) { return area_start + slot - 1; }
// The slot word that points from `slot_index` to an operand at `operand_index`.
constexpr std::uint32_t qualifier_distance(int slot_index, int operand_index) {
  return static_cast<std::uint32_t>(operand_index - slot_index);
}
// The index of the operand a distance slot points at; 0 means the qualifier was not given.
// A distance that points beyond any record (a damaged word) gives an index past every record,
// which the evaluator refuses, instead of overflowing.
constexpr int qualifier_operand_index(int slot_index, std::uint32_t slot_word) {
  const long long index = static_cast<long long>(slot_index) + static_cast<int>(slot_word);
  return index > INT32_MAX || index < 0 ? INT32_MAX : static_cast<int>(index);
}

constexpr std::uint32_t set_word(SetCommand command) {
  return kSetBase + static_cast<std::uint32_t>(command);
}
constexpr SetCommand set_command_of_word(std::uint32_t word) {
  return static_cast<SetCommand>(word - kSetBase);
}
constexpr bool is_set_word(std::uint32_t word) {
  return word >= kSetBase &&
         word <= kSetBase + static_cast<std::uint32_t>(SetCommand::FontLineWidth);
}

}  // namespace record_layout

// ---------------------------------------------------------------------------------------
// Record layouts, as data: the operands after word 0 of each command, and how the parser reads
// them from the line. The parser, the record dump and the tests all go by this one table.
enum class OperandKind : std::uint8_t {
  Number,      // a numeric expression
  PairX,       // a numeric expression, the first of an x y pair
  PairY,       // a numeric expression, the second of an x y pair
  String,      // a string expression
  Any,         // an expression of any type
  Word,        // one plain word
  Connector,   // a word: the code of a connector keyword (JOIN, INPUT)
  Text,        // raw characters, a zero byte, padding to the word
  Colour,      // `8` value or a numeric expression
  Marker,      // `8` number or a numeric expression
  Qualifiers,  // a qualifier area and its operands
  BeginTail,   // BEGIN: the type word and what its type takes
  CurvePairs,  // CURVE: { 111 x y } 999
  SetList,     // SET: { 500+n operand }
  WriteList,   // WRITE: { 49 type e }
  SizeFactor,  // MARKER: w(0) or x
};

// How the parser reads a command's line. `Operands` reads each operand of the layout from the
// tokens in turn (a missing x or y of a pair is announced), then the keyword the line must
// have next, if any; the other forms have a grammar of their own.
enum class Grammar : std::uint8_t {
  Operands,
  NotAVerb,        // not a command verb: reported
  NotImplemented,  // a verb that is reported and stores nothing
  Closepath,       // x when the line has one, else the number 0
  Define,          // DEFINE MARKER name subroutine: defined while parsing
  Defmarker,       // six tokens, defined while parsing
  End,             // Q(begin types); END SUB closes the definition
  Loop,            // variable = from TO to Q(step), in either form of the `=`
  Include,         // the named file's lines are compiled next
  Sub,             // the subroutine's definition and its parameters
  TextAfterVerb,   // the line as written, from one character after the verb
  Call,            // name(args) built from the tokens
};

// What may follow a command's operands on its line.
enum class LineEnd : std::uint8_t {
  Free,   // nothing is looked at (the operands may have taken the rest)
  Check,  // nothing: a token left is reported ("Unexpected text on end of command")
};

struct RecordLayout {
  Command command;
  int count;                           // operands used below
  std::array<OperandKind, 6> operands;
  QualifierSet qualifiers;             // the table of the Qualifiers operand, if any
  Grammar grammar = Grammar::Operands;
  LineEnd end = LineEnd::Free;
  std::string_view keyword = {};       // the keyword the line must have after the operands
};
namespace layout_terms {
constexpr OperandKind N = OperandKind::Number;
constexpr OperandKind X = OperandKind::PairX;
constexpr OperandKind Y = OperandKind::PairY;
constexpr OperandKind S = OperandKind::String;
constexpr OperandKind E = OperandKind::Any;
constexpr OperandKind W = OperandKind::Word;
constexpr OperandKind T = OperandKind::Text;
constexpr OperandKind Q = OperandKind::Qualifiers;
constexpr OperandKind M = OperandKind::Marker;
constexpr QualifierSet none = QualifierSet::Arrow;  // unused when there is no area
constexpr Grammar operands = Grammar::Operands;
constexpr LineEnd checked = LineEnd::Check;
}  // namespace layout_terms

// Indexed by command number 0..60.
inline constexpr std::array<RecordLayout, kHighestCommand + 1> kRecordLayouts = [] {
  using namespace layout_terms;
  using C = Command;
  using G = Grammar;
  using K = OperandKind;
  using QS = QualifierSet;
  return std::array<RecordLayout, kHighestCommand + 1>{{
#define KVEL_COMMAND_LAYOUT(name, number, verb, alias, operation, ...) {C::name, __VA_ARGS__},
      KVEL_COMMANDS(KVEL_COMMAND_LAYOUT)
#undef KVEL_COMMAND_LAYOUT
  }};
}();

constexpr bool layouts_are_in_command_order() {
  for (std::size_t i = 0; i < kRecordLayouts.size(); ++i)
    if (command_word(kRecordLayouts[i].command) != i) return false;
  return true;
}
static_assert(layouts_are_in_command_order(), "record layout i must describe command i");

// The operands the parser reads by their kind: plain words and expressions of any type come
// from grammars of their own, and an x is always followed by its y.
constexpr bool operand_grammars_are_readable() {
  for (const RecordLayout& layout : kRecordLayouts) {
    if (layout.grammar != Grammar::Operands) continue;
    for (int i = 0; i < layout.count; ++i) {
      const OperandKind kind = layout.operands[static_cast<std::size_t>(i)];
      if (kind == OperandKind::Word || kind == OperandKind::Any) return false;
      const bool next_is_y = i + 1 < layout.count &&
                             layout.operands[static_cast<std::size_t>(i) + 1] == OperandKind::PairY;
      if ((kind == OperandKind::PairX) != next_is_y) return false;
      if (kind == OperandKind::PairY &&
          (i == 0 || layout.operands[static_cast<std::size_t>(i) - 1] != OperandKind::PairX))
        return false;
    }
  }
  return true;
}
static_assert(operand_grammars_are_readable(), "the parser reads these layouts by kind");

// The layout of command number `number`; nullptr outside the table.
const RecordLayout* record_layout_of(std::uint32_t number);

// How a record is read: as a command line, or as a line inside a text, graph or similar block
// (`5`, type, text, or `5`, `0` for the line that ends the block), which only the block's
// owner can tell apart from a BEGIN record.
enum class RecordRole { Line, BlockLine };

// A readable text of one record, for traces and tests: the command name, then each operand by
// its layout (expressions in braces as dump_expression shows them, words as numbers, text in
// quotes, a qualifier area as Q[slot words] followed by slot:{operand} for each slot that
// points at one). A record whose words do not follow its layout ends in "<short>", one with
// words left over in "<+n words>".
std::string dump_record(std::span<const std::uint32_t> record, RecordRole role = RecordRole::Line);

}  // namespace kvel
