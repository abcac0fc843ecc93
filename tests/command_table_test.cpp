// The command table: verb lookup and command names, the begin types, the qualifier tables and
// the slots readers name, the keyword tables, the record layout helpers and the record dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/expr_code.h"
#include "graphics/colors.h"
#include "lang/command_table.h"
#include "base/record.h"

namespace kvel {
namespace {

using Words = std::vector<std::uint32_t>;

// ---------------------------------------------------------------------------------------
// Verbs.

struct VerbCase {
  const char* text;
  Command command;
};

// Two entries with the same text but different commands would fail here, since a lookup by text
// can give just one of them.
TEST(CommandTableVerbs, EveryVerbIsFoundByItsText) {
  for (const Verb& verb : kVerbs) EXPECT_EQ(find_verb(verb.text), verb.command) << verb.text;
}

// Matching is by whole word and by case: a lower-case verb, a cut-off one or one with a letter too
// many gives Command::Empty. ROT and ROTATE are both found because each is an accepted spelling,
// not because prefixes are.
TEST(CommandTableVerbs, LookupIsExact) {
  const VerbCase cases[] = {
      {"box", Command::Empty},     {"BOXX", Command::Empty},   {"BO", Command::Empty},
      {"", Command::Empty},        {"ROT", Command::Rotate},   {"ROTATE", Command::Rotate},
      {"TRAN", Command::Translate}, {"TRANSLATE", Command::Translate},
      {"ASSIGNMENT", Command::Empty}, {"@BOX", Command::Empty}, {"ZZZ", Command::Empty},
      {"!", Command::Comment},     {"WRITE", Command::Write},  {"ALINE", Command::Aline},
  };
  for (const VerbCase& c : cases) EXPECT_EQ(find_verb(c.text), c.command) << c.text;
}

// The number of a command is the first word of its stored record, as in the hand-built dump cases
// below where 7 starts a BOX record, so renumbering a command changes how records read.
TEST(CommandTableVerbs, NumbersOfTheVerbs) {
  const VerbCase cases[] = {
      {"ALINE", Command::Aline}, {"BOX", Command::Box},         {"END", Command::End},
      {"SET", Command::Set},     {"RETURN", Command::Return},   {"CALL", Command::Call},
      {"GRESTORE", Command::Grestore}, {"DEFMARKER", Command::Defmarker},
  };
  // Paired with the cases by position: a case added above needs its number at the same place here,
  // as the loop is bounded by the cases alone.
  const std::uint32_t numbers[] = {1, 7, 14, 41, 50, 52, 54, 60};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(command_word(find_verb(cases[i].text)), numbers[i]) << cases[i].text;
}

// Where two spellings share a number the first one in the table is the name, so 38 gives ROT and
// not ROTATE. Numbers without a verb, here 0, 61 and 999, give a fixed text instead of failing.
TEST(CommandTableVerbs, NameByNumberGivesTheFirstVerbOrNotFound) {
  struct NameCase {
    std::uint32_t number;
    const char* name;
  };
  const NameCase cases[] = {
      {1, "ALINE"}, {38, "ROT"},       {46, "TRAN"},  {51, "Assignment"},
      {53, "!"},    {60, "DEFMARKER"}, {0, "Keyword not found"},
      {61, "Keyword not found"},       {999, "Keyword not found"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(command_name(c.number), c.name) << c.number;
}

// ---------------------------------------------------------------------------------------
// Begin types.

TEST(CommandTableBeginTypes, KeywordsAndTheirTypes) {
  struct BeginCase {
    const char* keyword;
    BeginType type;
  };
  const BeginCase cases[] = {
      {"PATH", BeginType::Path},     {"ROT", BeginType::Rotate},  {"ROTATE", BeginType::Rotate},
      {"TRAN", BeginType::Translate}, {"TEXT", BeginType::Text},  {"Y2AXIS", BeginType::Y2Axis},
      {"CLIP", BeginType::Clip},     {"SUB", BeginType::Sub},     {"GRAPHS", BeginType::None},
      {"path", BeginType::None},
  };
  for (const BeginCase& c : cases) EXPECT_EQ(find_begin_type(c.keyword), c.type) << c.keyword;
}

TEST(CommandTableBeginTypes, BlockTypesAreStoredRaw) {
  std::vector<std::uint32_t> blocks;
  // The loop runs two past the highest begin type so that numbers just beyond the range are also
  // shown not to be blocks.
  for (std::uint32_t type = 0; type <= kHighestBeginType + 2; ++type)
    if (is_block_type(type)) blocks.push_back(type);
  EXPECT_EQ(blocks, (std::vector<std::uint32_t>{9, 10, 11, 12, 13, 14, 16, 18}));
}

// All the keywords write to the one slot and differ only in the value, so the word in slot 1 tells
// which kind of block an END closes. The two tables must keep the same order for this comparison
// by index.
TEST(CommandTableBeginTypes, EndTakesTheBeginKeywordsAsFlagsOfSlotOne) {
  std::span<const Qualifier> table = qualifier_table(QualifierSet::BeginTypes);
  ASSERT_EQ(table.size(), kBeginKeywords.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].keyword, kBeginKeywords[i].keyword);
    EXPECT_EQ(table[i].kind, QualifierKind::Flag);
    EXPECT_EQ(table[i].slot, 1);
    EXPECT_EQ(table[i].value, kBeginKeywords[i].value);
  }
}

// ---------------------------------------------------------------------------------------
// Qualifier tables.

TEST(CommandTableQualifiers, AreasHaveOneWordPerEntry) {
  struct AreaCase {
    QualifierSet set;
    std::size_t words;
  };
  const AreaCase cases[] = {
      {QualifierSet::Arrow, 1}, {QualifierSet::Box, 7},      {QualifierSet::Circle, 5},
      {QualifierSet::Pie, 1},   {QualifierSet::Step, 1},     {QualifierSet::Size, 1},
      {QualifierSet::Path, 3},  {QualifierSet::BeginBox, 6}, {QualifierSet::Text, 2},
      {QualifierSet::BeginTypes, 21},
  };
  for (const AreaCase& c : cases)
    EXPECT_EQ(qualifier_table(c.set).size(), c.words) << qualifier_set_name(c.set);
}

TEST(CommandTableQualifiers, ReadersNameSlotsByKeyword) {
  // These are checked at compile time, so a moved slot stops the build. Slots count from 1, which
  // leaves 0 free to mean that the table has no such keyword.
  static_assert(qualifier_slot(kBoxQualifiers, "FILL") == 3);
  static_assert(qualifier_slot(kBoxQualifiers, "NOBORDER") == 2);
  static_assert(qualifier_slot(kBeginBoxQualifiers, "NAME") == 4);
  static_assert(qualifier_slot(kPathQualifiers, "CLIP") == 3);
  static_assert(qualifier_slot(kBoxQualifiers, "WIBBLE") == 0);
  EXPECT_EQ(qualifier_slot(kCircleQualifiers, "NAME"), 4);
}

TEST(CommandTableQualifiers, AliasesShareASlotAndAValue) {
  std::span<const Qualifier> box = qualifier_table(QualifierSet::Box);
  for (const char* alias : {"NOSTROKE", "NOBORDER", "NOBOX"}) {
    auto it = std::find_if(box.begin(), box.end(),
                           [alias](const Qualifier& q) { return q.keyword == alias; });
    // An assertion rather than an expectation, because the iterator is dereferenced next and must
    // not be the end.
    ASSERT_NE(it, box.end()) << alias;
    EXPECT_EQ(it->slot, 2);
    EXPECT_EQ(it->kind, QualifierKind::Flag);
    EXPECT_EQ(it->value, 1u);
  }
}

// ---------------------------------------------------------------------------------------
// Keyword tables.

std::uint32_t value_of(std::span<const KeywordValue> table, std::string_view keyword) {
  for (const KeywordValue& entry : table)
    if (entry.keyword == keyword) return entry.value;
  // Stands for a missing keyword, so a table searched with this helper must not hold this value as
  // a real one.
  return 0xFFFFFFFF;
}

// The two-letter codes are built from separate hexadecimal digits: BR is 0x20 and TL is 0x02, and
// RT, taking one digit from each, is 0x22.
TEST(CommandTableKeywords, JustificationCodes) {
  struct JustifyCase {
    const char* keyword;
    std::uint32_t code;
  };
  const JustifyCase cases[] = {
      {"LEFT", 0x100}, {"CENTRE", 0x110}, {"RIGHT", 0x120}, {"TL", 0x02},  {"LC", 0x01},
      {"BL", 0x00},    {"BC", 0x10},      {"BR", 0x20},     {"RC", 0x21},  {"RT", 0x22},
      {"CT", 0x12},    {"CC", 0x11},      {"C", 0x1011},    {"V", 0x2000}, {"H", 0x3000},
      {"BO", 0x5011},
  };
  for (const JustifyCase& c : cases)
    EXPECT_EQ(value_of(kJustifyCodes, c.keyword), c.code) << c.keyword;
}

TEST(CommandTableKeywords, SmallTables) {
  EXPECT_EQ(value_of(kArrowEnds, "BOTH"), 3u);
  EXPECT_EQ(value_of(kConnectors, "<->"), 3u);
  EXPECT_EQ(value_of(kConnectors, "-"), 4u);
  EXPECT_EQ(value_of(kJoinStyles, "BEVEL"), 2u);
  EXPECT_EQ(value_of(kCapStyles, "SQUARE"), 2u);
  EXPECT_EQ(value_of(kCapStyles, "MITRE"), 0xFFFFFFFFu);
}

// A missing colour is nullopt and not a reserved number, so it cannot be confused with a packed
// value such as CLEAR. Names are matched by case.
TEST(CommandTableKeywords, ColourNames) {
  EXPECT_EQ(find_color("RED"), 0x01FF0000u);
  EXPECT_EQ(find_color("GREY20"), 0x01AFAFAFu);
  EXPECT_EQ(find_color("CLEAR"), 0xFF000000u);
  EXPECT_EQ(find_color("RSHADE5"), 0x02206000u);
  EXPECT_EQ(find_color("red"), std::nullopt);
  EXPECT_EQ(color_kind_of(*find_color("GRID3")), color_kind::kPattern);
}

// ---------------------------------------------------------------------------------------
// Record layout helpers.

TEST(CommandTableLayout, QualifierSlotsPointAtTheirOperands) {
  using namespace record_layout;
  // A BOX record: the area starts at word 11; FILL's slot (3) is word 13.
  constexpr int slot = qualifier_slot_index(11, 3);
  static_assert(slot == 13);
  static_assert(qualifier_distance(slot, 18) == 5);
  static_assert(qualifier_operand_index(slot, 5) == 18);
}

TEST(CommandTableLayout, EveryCommandHasALayout) {
  for (std::uint32_t n = 0; n <= kHighestCommand; ++n) {
    // The highest command is included in the loop, so a newly numbered command fails here until it
    // gets a layout. The count is checked against the fixed room for operands.
    const RecordLayout* layout = record_layout_of(n);
    ASSERT_NE(layout, nullptr) << n;
    EXPECT_EQ(command_word(layout->command), n);
    EXPECT_LE(layout->count, static_cast<int>(layout->operands.size()));
  }
  EXPECT_EQ(record_layout_of(61), nullptr);
}

// ---------------------------------------------------------------------------------------
// The record dump, on records built by hand.

Words number_words(double value) {
  // A number takes five words, with the low half of the double before the high half. Two of them
  // after the command word put the qualifier area of a BOX record at word 1 + 5 + 5 = 11.
  DoubleWords d = encode_double(value);
  return {1, 3, 2, d.low, d.high};
}

// Braces list the words themselves, while Words(7, 0) in parentheses makes seven zeros; {7, 0}
// would be two words.
Words joined(std::initializer_list<Words> parts) {
  Words all;
  for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct DumpCase {
  const char* name;
  Words words;
  // The same leading word reads differently by role: 5 dumps as BEGIN for a Line and as BLOCK for
  // a BlockLine.
  RecordRole role;
  const char* dump;
};

class CommandTableDumpTest : public ::testing::TestWithParam<DumpCase> {};

// Damaged records must give text too: the dump ends in <short> where words run out and counts the
// words left over.
TEST_P(CommandTableDumpTest, Dumps) {
  const DumpCase& c = GetParam();
  EXPECT_EQ(dump_record(c.words, c.role), c.dump);
}

// In BoxWithFill word 13 holds 5, which leads to word 18, where the packed colour starts. In the
// PIE cases the one slot is word 16: 0 means no operand, while 9 points to word 25 of a 17-word
// record and gives <short>.
const DumpCase kDumpCases[] = {
    {"Empty", {0}, RecordRole::Line, "EMPTY"},
    {"NoWords", {}, RecordRole::Line, "<no words>"},
    {"Box", joined({{7}, number_words(2), number_words(3), Words(7, 0)}), RecordRole::Line,
     "BOX {2} {3} Q[0 0 0 0 0 0 0]"},
    {"BoxWithFill",
     joined({{7}, number_words(2), number_words(3), {0, 0, 5, 0, 0, 0, 0}, {8, 0x01FF0000}}),
     RecordRole::Line, "BOX {2} {3} Q[0 0 5 0 0 0 0] 3:{packed 0x01FF0000}"},
    {"CutShort", joined({{7}, number_words(2)}), RecordRole::Line, "BOX {2} <short>"},
    {"WordsLeftOver", joined({{2}, number_words(1), number_words(1), {0, 0}}),
     RecordRole::Line, "AMOVE {1} {1} <+2 words>"},
    {"PieWithoutFill",
     joined({{31}, number_words(1), number_words(1), number_words(1), {0}}), RecordRole::Line,
     "PIE {1} {1} {1} Q[0]"},
    {"SlotPointingPastTheEnd",
     joined({{31}, number_words(1), number_words(1), number_words(1), {9}}), RecordRole::Line,
     "PIE {1} {1} {1} Q[9] <short>"},
    {"UnknownCommand", {77, 1, 2}, RecordRole::Line, "?77"},
    {"CurveWithoutItsEnd", joined({{10, 111}, number_words(1), number_words(2)}),
     RecordRole::Line, "CURVE 111 {1} {2} <short>"},
    {"SetWithUnknownWord", {41, 500, 508, 1}, RecordRole::Line, "SET ? JOIN 1"},
    {"BlockLine", {5, 10, 0x64657375, 0}, RecordRole::BlockLine, "BLOCK 10 \"used\""},
    {"BlockEnd", {5, 0}, RecordRole::BlockLine, "BLOCK END"},
    {"BeginGraph", {5, 10, 0}, RecordRole::Line, "BEGIN 10 0"},
};

INSTANTIATE_TEST_SUITE_P(CommandTable, CommandTableDumpTest, ::testing::ValuesIn(kDumpCases),
                         [](const ::testing::TestParamInfo<DumpCase>& param) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits or underscores.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kvel
