// The command parser: the exact words lines compile to, qualifiers, colour, marker and font
// operands, block mode, loop variables, subroutine definitions, the messages of faulty lines,
// the end-of-input check, the run-time colour and marker lookups, and lines at the limits of
// their record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "expr/expr_code.h"
#include "graphics/markers.h"
#include "lang/command_table.h"
#include "lang/parser.h"
#include "lang/subroutines.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

using Words = std::vector<std::uint32_t>;
using Lines = std::vector<std::string>;

// Words the parser never wrote: the record buffer is filled with them before every line.
constexpr std::uint32_t kUnwritten = 0xDEADBEEF;
constexpr int kGuardWords = 8;  // beyond the record's words, to see that nothing goes there

// ---------------------------------------------------------------------------------------
// Expected words.

Words joined(std::initializer_list<Words> parts) {
  // Concatenates the parts in the order given, so an expected record can be written as verb word,
  // operands and qualifier area side by side.
  Words all;
  for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
// A compiled numeric constant.
Words num(double value) {
  // A compiled expression is the marker 1, a count of the words after it, then its code. A
  // constant's code is type word 2 and the two halves of the double, so the count is 3 and the
  // whole operand takes 5 words. The size tests near the end of the file add up these 5s.
  DoubleWords d = encode_double(value);
  return {1, 3, 2, d.low, d.high};
}
// Raw text: characters, a zero byte, padding to the word.
Words text(std::string_view characters) {
  // The packing is done by RecordBuffer itself, so the expected text follows whatever append_text
  // writes. The 64 words hold up to 255 characters and the zero byte. An empty string still gives
  // one word, 0.
  std::array<std::uint32_t, 64> words{};
  RecordBuffer buffer{words};
  buffer.append_text(characters);
  return Words(words.begin(), words.begin() + buffer.length);
}
// A compiled string constant.
Words str(std::string_view characters) {
  // The count covers the type word 5 as well as the text. For "A" the body is one word, so the
  // operand is {1, 2, 5, body}, 4 words in all.
  Words body = text(characters);
  return joined({{1, static_cast<std::uint32_t>(body.size() + 1), 5}, body});
}
// A compiled numeric variable.
Words var(std::uint32_t index) { return {1, 2, 3, index}; }
// A pre-converted integer.
Words packed(std::uint32_t value) { return {8, value}; }
// The count must not be negative: the cast would turn it into a huge size.
Words zeros(int count) { return Words(static_cast<std::size_t>(count), 0); }

// ---------------------------------------------------------------------------------------
// The fixture: lines compiled one after another, as the driver does.

struct ParserTest : ::testing::Test {
  // Members are initialised in the order they are declared. The context reference is taken from
  // sys and the parser reference from context, so these three must keep this order.
  TestSystem sys;
  Context& context = sys.context;
  Parser& parser = context.parser;
  TokenTable tokens;
  // Parentheses pick the constructor taking a size and a fill value; braces would make a vector of
  // two words. The vector is not resized afterwards, so addresses into it stay valid, which the
  // duplicate NAME test needs.
  Words buffer = Words(kCommandRecordWords + kGuardWords, kUnwritten);
  int record_words = kCommandRecordWords;  // the size of the record buffer given to pass
  int line_number = 0;
  RecordRole last_role = RecordRole::Line;

  void SetUp() override {
    // The separators decide how lines are split into tokens, so they are set before the first line
    // is compiled.
    context.tokenizer.use_command_separators();
    parser.reset();
    // The subroutine table is cleared by its own call next to the parser's reset, so numbering
    // starts at 1 in each test.
    context.subroutines.reset_subroutines();
  }

  // Compiles `source` as the next line and returns its record. The tokens are those of
  // `joined_line` when one is given (a continued line: the parser sees the first physical
  // line's text and the tokens of the whole).
  Words compile(std::string_view source, std::string_view joined_line = {}) {
    ++line_number;
    // The whole buffer is refilled, guard words included, so that words left from the previous
    // line cannot pass for words written by this one.
    std::fill(buffer.begin(), buffer.end(), kUnwritten);
    context.tokenizer.tokenize(joined_line.empty() ? source : joined_line, tokens);
    // The role has to be taken before pass, which may open or close a block. `begin graph` is
    // itself an ordinary line, while the `end graph` that closes it is still a block line.
    last_role = parser.state().block_mode != BeginType::None ? RecordRole::BlockLine
                                                            : RecordRole::Line;
    // The parser is told of record_words words although the vector is longer. A test that lowers
    // record_words thereby turns the rest of the vector into guard words.
    RecordBuffer record{std::span<std::uint32_t>(buffer.data(),
                                                 static_cast<std::size_t>(record_words))};
    parser.pass(line_number, source, tokens, record);
    EXPECT_GE(record.length, 0);
    EXPECT_LE(record.length, record_words);
    // Checking starts at the size given to the parser, not at the end of a full record. With
    // record_words at 20, a stray write to word 20 is already caught.
    for (std::size_t i = static_cast<std::size_t>(record_words); i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], kUnwritten) << "word " << i << " written past the buffer by " << source;
    return Words(buffer.begin(), buffer.begin() + record.length);
  }
  // Compiles a line and returns the readable text of its record.
  std::string dumped(std::string_view source) {
    // Compiled in a statement of its own because compile sets last_role. As arguments of one call
    // the two could be evaluated in either order, and the dump could use the role of the line
    // before.
    Words record = compile(source);
    return dump_record(record, last_role);
  }
  Lines messages() const { return sys.messages(); }
  // Compiles every line and returns the messages.
  Lines messages_of(std::initializer_list<std::string_view> lines) {
    // Line numbers run on from earlier compiles, and the result holds the messages stored so far,
    // not just those of these lines.
    for (std::string_view l : lines) compile(l);
    return messages();
  }
};

// ---------------------------------------------------------------------------------------
// The exact words of records.

struct WordsCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and made of letters
  // and digits.
  const char* name;
  const char* line;
  Words words;
};

class ParserWordsTest : public ParserTest, public ::testing::WithParamInterface<WordsCase> {};

// Each case gets a fresh fixture, so variable and subroutine numbering start anew and cases do not
// depend on their order. A case must also compile without any message.
TEST_P(ParserWordsTest, CompilesTo) {
  const WordsCase& c = GetParam();
  EXPECT_EQ(compile(c.line), c.words) << c.line;
  EXPECT_EQ(messages(), Lines{}) << c.line;
}

// A qualifier area is a row of slots followed by the operands. Flags and keyword values sit in
// their slot; for an operand the slot holds the distance from itself to the operand. BOX has seven
// slots: in `fill red` slot 2 holds 5, and 2 + 5 = 7 is the first word after the slots. With `name
// a` given first, slot 3 holds 4 (3 + 4 = 7), and FILL, behind the four words of the name, holds 9
// (2 + 9 = 11 = 7 + 4). A slot at 0 was not given.
const WordsCase kWordsCases[] = {
    {"EmptyLine", "", {0}},
    {"BlanksOnly", "   ", {0}},
    {"CommentOnly", "! a comment", {0}},
    {"Box", "box 2 3", joined({{7}, num(2), num(3), zeros(7)})},
    {"BoxWithFill", "box 2 3 fill red",
     joined({{7}, num(2), num(3), {0, 0, 5, 0, 0, 0, 0}, packed(0x01FF0000)})},
    {"BoxWithEveryQualifier", "box 1 2 name a nobox just cc fill grey20",
     joined({{7}, num(1), num(2), {0x11, 1, 9, 4, 0, 0, 0}, str("A"), packed(0x01AFAFAF)})},
    {"EndIf", "end if", joined({{14, 6}, zeros(20)})},
    {"EndSubOutsideADefinition", "end sub", joined({{14, 7}, zeros(20)})},
    {"Amove", "amove 1 2", joined({{2}, num(1), num(2)})},
    {"AmoveIgnoresExtraTokens", "amove 1 2 3", joined({{2}, num(1), num(2)})},
    {"Aline", "aline 1 2", joined({{1}, num(1), num(2), {0}})},
    {"RlineWithArrow", "rline 1 2 arrow end", joined({{36}, num(1), num(2), {2}})},
    {"Arc", "arc 1 0 90", joined({{3}, num(1), num(0), num(90)})},
    {"Arcto", "arcto 1 2 3 4 5", joined({{4}, num(1), num(2), num(3), num(4), num(5)})},
    {"Bezier", "rbezier 1 2 3 4 5 6",
     joined({{33}, num(1), num(2), num(3), num(4), num(5), num(6)})},
    {"Circle", "circle 1 nostroke", joined({{8}, num(1), {0, 1, 0, 0, 0}})},
    {"Closepath", "closepath", {9, 8, 0}},
    {"ClosepathWithItsArgument", "closepath 1", joined({{9}, num(1)})},
    {"Curve", "curve 1 2 3 4", joined({{10, 111}, num(1), num(2), {111}, num(3), num(4), {999}})},
    {"CurveIgnoresAnOddLastToken", "curve 1 2 3", joined({{10, 111}, num(1), num(2), {999}})},
    {"CurveWithoutPairs", "curve", {10, 999}},
    {"Dfont", "dfont Some Text", joined({{12}, text("dfont Some Text")})},
    {"Else", "else", {13}},
    {"Stroke", "stroke", {43}},
    {"Grestore", "grestore", {54}},
    {"Icon", "icon 1 2", joined({{21}, num(1), num(2)})},
    {"If", "if 1 then", joined({{22}, num(1)})},
    {"Input", "input a -> b", joined({{24}, str("A"), {1}, str("B")})},
    {"Join", "join a.tr <-> b.bl", joined({{25}, str("A.TR"), {3}, str("B.BL")})},
    {"MarkerWithoutFactor", "marker fcircle", {26, 8, 3, 0}},
    {"MarkerWithFactor", "marker dot 2", joined({{26, 8, 1}, num(2)})},
    {"MarkerFoundFromTheLast", "marker diamondz", {26, 8, 27, 0}},
    {"Move", "move a", joined({{27}, str("A")})},
    {"Pie", "pie 1 2 3 fill shade",
     joined({{31}, num(1), num(2), num(3), {1}, packed(0x02000020)})},
    {"Plotter", "plotter fonts", {57}},
    {"Postscript", "postscript f.eps 1 2", joined({{55}, str("F.EPS"), num(1), num(2)})},
    {"Return", "return 1", joined({{50}, num(1)})},
    {"Rot", "rot 45", joined({{38}, num(45)})},
    {"Translate", "translate 1 2", joined({{46}, num(1), num(2)})},
    {"Set", "set hei 0.3 color green lwidth 0.02",
     joined({{41, 501}, num(0.3), {504}, packed(0x0100FF00), {507}, num(0.02)})},
    {"SetWords", "set just tr join bevel cap round",
     {41, 503, 0x22, 508, 2, 509, 1}},
    {"SizeWithBox", "size 10 10 box", joined({{42}, num(10), num(10), {1}})},
    {"Text", "text hello", joined({{45}, text("hello")})},
    {"TextKeepsCaseAndBlanks", "  TeXt   Hello \"x\" !", joined({{45}, text("  Hello \"x\" !")})},
    {"TextAlone", "text", {45, 0}},
    {"Textdef", "textdef \\a{b}", joined({{59}, text("\\a{b}")})},
    {"Write", "write 1 \"a\"", joined({{49, 49, 1}, num(1), {49, 2}, str("a")})},
    {"BeginPath", "begin path stroke clip", {5, 1, 1, 0, 1}},
    {"BeginBox", "begin box add 0.1 nobox", joined({{5, 2, 6, 0, 1, 0, 0, 0}, num(0.1)})},
    {"BeginScale", "begin scale 2 3", joined({{5, 3}, num(2), num(3)})},
    {"BeginRot", "begin rot 30", joined({{5, 4}, num(30)})},
    {"BeginName", "begin name a", joined({{5, 8}, str("A")})},
    {"BeginIf", "begin if", {5, 6}},
    {"BeginClip", "begin clip", {5, 19}},
    {"BeginGraph", "begin graph", {5, 10, 0}},
    {"BeginTextWithWidth", "begin text width 5", joined({{5, 9, 2, 0}, num(5), {0}})},
    {"BeginTable", "begin table", {5, 18, 0}},
    {"AssignmentTakesTheThirdTokenOnly", "x = 3 + 4", joined({{51, 0}, num(3)})},
    {"AssignmentInOneToken", "x=3", joined({{51, 0}, num(3)})},
    {"StringAssignment", "a$=\"q\"", joined({{51, 0}, str("q")})},
    {"DefineMarkerStoresNothingMore", "define marker m sub1", {11}},
    {"DefmarkerStoresNothingMore", "defmarker hh texmi 65 1 0 0", {60}},
    {"Sub", "sub f x n$", {44, 1}},
};

INSTANTIATE_TEST_SUITE_P(Parser, ParserWordsTest, ::testing::ValuesIn(kWordsCases),
                         [](const ::testing::TestParamInfo<WordsCase>& param) {
                           return std::string(param.param.name);
                         });

// A new name gets the next free global index and later uses find it again: X is 0 and Y is 1,
// whether the assignment is written with blanks or as one token. The count of 2 shows that neither
// the repeated assignment nor NEXT made another variable.
TEST_F(ParserTest, AssignmentsFindTheirVariableAgain) {
  EXPECT_EQ(compile("x = 1"), joined({{51, 0}, num(1)}));
  EXPECT_EQ(compile("y = x"), joined({{51, 1}, var(0)}));
  EXPECT_EQ(compile("x=y"), joined({{51, 0}, var(1)}));
  EXPECT_EQ(compile("next x"), joined({{30}, var(0)}));
  EXPECT_EQ(context.variables.global_count(), 2);
}

// A call is one compiled expression behind verb word 52. Each argument is a complete numeric
// operand of 5 words, and the closing code is 200 plus the subroutine's number. Two arguments give
// 5 + 5 + 1 = 11 words, the count after the marker. INIT is subroutine 2 and takes nothing, which
// leaves a count of 1 and the code 202. The `@` and CALL forms must give identical words.
TEST_F(ParserTest, CallsCompileToTheSubroutineCall) {
  compile("sub box2 a b");
  compile("end sub");
  const Words call = joined({{52, 1, 11, 1, 3}, {2, encode_double(1).low, encode_double(1).high},
                             {1, 3}, {2, encode_double(2).low, encode_double(2).high}, {201}});
  EXPECT_EQ(compile("@box2 1 2"), call);
  EXPECT_EQ(compile("call box2 1 2"), call);
  compile("sub init");
  compile("end sub");
  EXPECT_EQ(compile("@init"), (Words{52, 1, 1, 202}));
  EXPECT_EQ(compile("call init"), (Words{52, 1, 1, 202}));
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(ParserTest, RejectedExpressionsLeaveAStandInOfTheirType) {
  // The compiler has reported each of them; the record keeps the layout of its command.
  EXPECT_EQ(compile("box"), joined({{7}, packed(0), packed(0), zeros(7)}));
  // A missing name leaves an empty string constant, not a packed zero, since MOVE's operand is a
  // string.
  EXPECT_EQ(compile("move"), (Words{27, 1, 2, 5, 0}));
  // The WRITE item is marked with type 0 here, neither the 1 of a number nor the 2 of a string,
  // and is followed by a packed zero.
  EXPECT_EQ(compile("write hello+1"), (Words{49, 49, 0, 8, 0}));
  EXPECT_EQ(compile("x ="), (Words{51, 0, 8, 0}));
  // The NAME slot still points at its operand, 3 + 4 = 7, even though that operand is an empty
  // string.
  EXPECT_EQ(compile("box 1 1 name"), joined({{7}, num(1), num(1), {0, 0, 0, 4, 0, 0, 0},
                                             {1, 2, 5, 0}}));
  // The loop variable is number 1 because `x =` above had already made X number 0, although its
  // expression was rejected.
  EXPECT_EQ(dump_record(compile("for i=1 to")), "FOR 1 {1} {packed 0x00000000} Q[0]");
}

// ---------------------------------------------------------------------------------------
// Every verb's record follows its layout.

struct DumpCase {
  const char* line;
  const char* dump;
};

TEST_F(ParserTest, RecordsFollowTheirLayouts) {
  // Compiled first so that C$ is number 0 and is known as a string variable. The FILL, MARKER and
  // SET cases then show it wrapped in the conversion that fits each place.
  compile("c$ = \"red\"");
  const DumpCase cases[] = {
      {"aline 1 2 arrow both", "ALINE {1} {2} Q[3]"},
      {"narc 1 0 90", "NARC {1} {0} {90}"},
      {"begin path stroke fill (0.5)", "BEGIN 1 Q[1 2 0] 2:{{ 0.5 } CVTGREY}"},
      {"begin box add 0.1 name fred nobox", "BEGIN 2 Q[6 0 1 8 0 0] 1:{0.1} 4:{\"FRED\"}"},
      {"begin translate 1 2", "BEGIN 5 {1} {2}"},
      {"circle 1 fill grey20 just cc", "CIRCLE {1} Q[17 0 3 0 0] 3:{packed 0x01AFAFAF}"},
      {"box 1 1 fill c$", "BOX {1} {1} Q[0 0 5 0 0 0 0] 3:{{ str(0) } CVTCOLOR}"},
      {"box 1 1 fill 0.5", "BOX {1} {1} Q[0 0 5 0 0 0 0] 3:{{ 0.5 } CVTGREY}"},
      {"for i=1 to 10 step 2", "FOR 1 {1} {10} Q[1] 1:{2}"},
      {"fopen j = 2 to 3", "FOPEN 2 {2} {3} Q[0]"},
      {"if i>2 then", "IF {num(1) 2 >}"},
      {"marker 3", "MARKER {{ 3 } CVTINT} 0"},
      {"marker (m)", "MARKER {{ num(3) } CVTINT} 0"},
      {"marker c$ 2", "MARKER {{ str(0) } CVTMARKER} {2}"},
      {"fill", "FILL"},
      {"set font \"rm\"", "SET FONT {{ \"rm\" } CVTFONT}"},
      {"set font c$", "SET FONT {{ str(0) } CVTFONT}"},
      {"set color (0.2) dash 2 lstyle 3", "SET COLOR {{ 0.2 } CVTGREY} DASH {2} DASH {3}"},
      {"size 10 20", "SIZE {10} {20} Q[0]"},
      {"write 1 \"a\" i", "WRITE 49 1 {1} 49 2 {\"a\"} 49 1 {num(1)}"},
      {"bigfile x.vel", "BIGFILE {\"X.VEL\"}"},
      {"draw d", "DRAW {\"D\"}"},
      {"save s", "SAVE {\"S\"}"},
      {"print 1 2 3 4 5 6", "PRINT {1} {2} {3} {4} {5} {6}"},
      {"scale 1 2", "SCALE {1} {2}"},
      {"rmove 1 2", "RMOVE {1} {2}"},
      {"fclose", "FCLOSE"},
      {"gsave", "GSAVE"},
      {"newpath", "NEWPATH"},
      {"reverse", "REVERSE"},
      {"include inc.vel", "INCLUDE"},
  };
  // INCLUDE opens its file while the line is being compiled, so the file has to exist beforehand.
  sys.scratch.write("inc.vel", "");
  for (const DumpCase& c : cases) EXPECT_EQ(dumped(c.line), c.dump) << c.line;
  EXPECT_EQ(messages(), Lines{});
}

// What each verb does with a token left after its arguments: reported, or passed over (the
// verbs whose last operand takes the rest of the line, and AMOVE and RETURN, which do not
// look).
TEST_F(ParserTest, EachVerbReportsOrPassesOverATokenLeftAtTheEnd) {
  sys.scratch.write("inc.vel", "");
  // Every line ends in the token 9, which the check below looks for. None of them opens a block
  // that stores raw lines; after such a line the rest of the list would be stored instead of
  // compiled.
  const std::vector<std::string> reported = {
      "arc 1 2 3 9",        "narc 1 2 3 9",         "arcto 1 2 3 4 5 9",   "bezier 1 2 3 4 5 6 9",
      "rbezier 1 2 3 4 5 6 9", "print 1 2 3 4 5 6 9", "closepath 1 9",     "else 9",
      "fclose 9",           "fill 9",               "gsave 9",             "grestore 9",
      "newpath 9",          "reverse 9",            "stroke 9",            "icon 1 2 9",
      "if 1 then 9",        "move a 9",             "save a 9",            "draw a 9",
      "bigfile a 9",        "next i 9",             "plotter fonts 9",     "postscript a 1 2 9",
      "rmove 1 2 9",        "scale 1 2 9",          "tran 1 2 9",          "translate 1 2 9",
      "rot 1 9",            "rotate 1 9",           "include inc.vel 9",   "define marker m s 9",
      "begin scale 1 2 9",  "begin rotate 1 9",
  };
  // These may give other messages; what counts is that the trailing 9 is not the subject of the
  // last one.
  const std::vector<std::string> passed_over = {
      "amove 1 2 9", "return 1 9",  "join a -> b 9", "input a -> b 9", "marker circle 2 9",
      "dfont a 9",   "text a 9",    "textdef a 9",   "curve 1 2 9",    "write 1 9",
      "call f 1 9",  "begin name a 9",
  };
  auto reports_the_token = [this](const std::string& line) {
    // Messages are emptied before each line so that the last one can only come from the line just
    // compiled. It also keeps a long run clear of the message list's size limit.
    context.messages.clear_for_compile();
    compile(line);
    const Lines lines = messages();
    // Just the end of the last message is compared, which leaves out the line number, as it grows
    // with every line in the lists.
    return !lines.empty() && lines.back().ends_with("Unexpected text on end of command {9}");
  };
  for (const std::string& line : reported) EXPECT_TRUE(reports_the_token(line)) << line;
  for (const std::string& line : passed_over) EXPECT_FALSE(reports_the_token(line)) << line;
}

// An x y pair whose x or y is missing is announced; single operands are not.
TEST_F(ParserTest, MissingPairOperandsAreAnnouncedWhereverThePairStands) {
  const std::string x = "Expecting x expression on end of line";
  const std::string y = "Expecting y expression on end of line";
  // Where the pair stands differs by verb. In ARC and PIE it follows a single operand, so `arc 1`
  // lacks both halves and `pie 1 2` the second. `arcto 1 2 3` breaks off inside its second pair;
  // its fifth operand is missing too but stands alone, so it is not announced.
  const struct {
    const char* line;
    Lines announced;
  } cases[] = {
      {"arc 1", {x, y}},      {"pie 1 2", {y}},    {"arcto 1 2 3", {y}}, {"postscript a 1", {y}},
      {"bezier 1 2 3 4", {x, y}}, {"aline 1", {y}}, {"circle", {}},      {"rotate", {}},
  };
  // Other messages, such as the one for a zero-length expression, are skipped. The text up to the
  // first blank is dropped, so "3: Expecting y ..." is compared as "Expecting y ...", whatever the
  // line number.
  for (const auto& c : cases) {
    context.messages.clear_for_compile();
    compile(c.line);
    Lines announced;
    for (const std::string& line : messages())
      if (line.find("Expecting") != std::string::npos)
        announced.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(announced, c.announced) << c.line;
  }
}

// ---------------------------------------------------------------------------------------
// Qualifiers.

TEST_F(ParserTest, QualifierGivenTwiceIsReportedOnceAndTheSecondIsKept) {
  // Both colours are in the record, but the slot points at the later one: red takes words 7 and 8
  // of the area and blue starts at 9, so slot 2 holds 7. Red stays behind as words that no slot
  // refers to.
  Words record = compile("box 1 1 fill red fill blue");
  EXPECT_EQ(record, joined({{7}, num(1), num(1), {0, 0, 7, 0, 0, 0, 0}, packed(0x01FF0000),
                            packed(0x010000FF)}));
  EXPECT_EQ(messages(), Lines{"1: Duplicate or illegal combination of qualifiers "});
}

// A second spelling counts as the same qualifier: NOBOX with NOBORDER and JUST with JUSTIFY each
// give one report, just like STEP given twice.
TEST_F(ParserTest, DuplicateFlagsAndNumbersAreReported) {
  EXPECT_EQ(messages_of({"box 1 1 nobox noborder", "for i=1 to 2 step 1 step 2",
                         "circle 1 just cc justify bl"}),
            (Lines{"1: Duplicate or illegal combination of qualifiers ",
                   "2: Duplicate or illegal combination of qualifiers ",
                   "3: Duplicate or illegal combination of qualifiers "}));
}

TEST_F(ParserTest, DuplicateNameShowsTheSlotAndItsAddress) {
  compile("box 1 1 name a name b");
  // The area starts at word 11; NAME is slot 4 (word 14); the first name is at word 18.
  char expected[120];
  // The message prints the address of the slot inside the record, which is not known until run
  // time. The expected text is therefore built from the fixture's buffer with the same `%ld %p`
  // conversions, as the look of `%p` depends on the platform.
  std::snprintf(expected, sizeof expected,
                "1: Duplicate or illegal combination of qualifiers %ld %p ", 4L,
                static_cast<void*>(&buffer[14]));
  EXPECT_EQ(messages(), Lines{expected});
  EXPECT_EQ(buffer[14], 8u);  // the second name, at word 22
}

// The 4 in the message is the token's position in the line, counting the verb. Qualifier tables
// are listed one name to a line. The walk stops at the unknown word, so `fill red` leaves no
// operand and all seven slots stay 0.
TEST_F(ParserTest, UnknownQualifierListsTheTableAndIgnoresTheRest) {
  Words record = compile("box 1 1 wibble fill red");
  EXPECT_EQ(record, joined({{7}, num(1), num(1), zeros(7)}));
  EXPECT_EQ(messages(), (Lines{"1: Found {WIBBLE} (4) expecting one of: ", "1: \t\tJUSTIFY ",
                               "1: \t\tJUST ", "1: \t\tNOSTROKE ", "1: \t\tNOBORDER ",
                               "1: \t\tNOBOX ", "1: \t\tFILL ", "1: \t\tNAME "}));
}

// An unknown keyword leaves 0 where its value would go, and compiling goes on: `hei 1` after the
// bad JOIN is still in the record. This differs from an unknown qualifier, which ends the line.
TEST_F(ParserTest, UnknownKeywordsListTheirTableThreeToALine) {
  EXPECT_EQ(compile("aline 1 2 arrow sideways"), joined({{1}, num(1), num(2), {0}}));
  EXPECT_EQ(compile("input a => b"), joined({{24}, str("A"), {0}, str("B")}));
  EXPECT_EQ(compile("set join pointy hei 1"), joined({{41, 508, 0, 501}, num(1)}));
  EXPECT_EQ(messages(),
            (Lines{"1: Found {SIDEWAYS} expecting one of: ", "1: \t\tSTART, END, BOTH, ",
                   "2: Found {=>} expecting one of: ", "2: \t\t->, <-, <->, ", "2: \t\t-, ",
                   "3: Found {POINTY} expecting one of: ", "3: \t\tMITRE, ROUND, BEVEL, "}));
}

// The qualifier itself is known and just its value is not, so the keywords of the value are listed
// and slot 0 stays 0.
TEST_F(ParserTest, UnknownJustificationIsListedAndLeavesTheSlotEmpty) {
  EXPECT_EQ(compile("box 1 1 just qq"), joined({{7}, num(1), num(1), zeros(7)}));
  Lines lines = messages();
  ASSERT_EQ(lines.size(), 11u);  // the message and 30 keywords, three to a line
  EXPECT_EQ(lines[0], "1: Found {QQ} expecting one of: ");
  EXPECT_EQ(lines[1], "1: \t\tLEFT, CENT, CENTER, ");
  EXPECT_EQ(lines[10], "1: \t\tH, BOX, BO, ");
}

// The unknown subcommand is recorded as 500, one below HEI's 501, with nothing after it. The walk
// then continues with the next token, so `hei 1` is compiled as usual.
TEST_F(ParserTest, UnknownSetSubcommandGetsAWordWithoutOperand) {
  EXPECT_EQ(compile("set wibble hei 1"), joined({{41, 500, 501}, num(1)}));
  EXPECT_EQ(messages(), (Lines{"1: Found {WIBBLE} expecting one of: ",
                               "1: \t\tHEI, FONT, JUSTIFY, ", "1: \t\tJUST, COLOR, DASHLEN, ",
                               "1: \t\tLDIST, DASH, LSTYLE, ", "1: \t\tLWIDTH, JOIN, CAP, ",
                               "1: \t\tFONTLWIDTH, "}));
}

TEST_F(ParserTest, ListedKeywordsLeaveNoMessageLineOpen) {
  // A table of a multiple of three keywords ends its list with a full line; the next
  // message still starts a line of its own with its line number.
  compile("begin wibble");
  compile("rmove 1 2 3");
  Lines lines = messages();
  // One message, seven full lines for the 21 BEGIN types, and the message of the second line.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7], "1: \t\tORIGIN, TABLE, CLIP, ");
  EXPECT_EQ(lines[8], "2: Unexpected text on end of command {3}");
}

// ---------------------------------------------------------------------------------------
// Colour, marker and font operands.

TEST_F(ParserTest, ColourNamesResolveWhenCompiled) {
  struct ColourCase {
    const char* name;
    std::uint32_t value;
  };
  // The values span different top bytes: 0x01 stands before the red, green and blue bytes of plain
  // colours, the grid and shade entries carry 0x02, and CLEAR is 0xFF000000. A change to the
  // packing shows up in at least one of them.
  const ColourCase cases[] = {
      {"clear", 0xFF000000}, {"black", 0x01000000}, {"magenta", 0x01FF00FF}, {"yellow", 0x01FFFF00},
      {"grey1", 0x01FDFDFD}, {"grid5", 0x02206060}, {"rshade3", 0x02052000},
  };
  for (const ColourCase& c : cases) {
    // FILL is the one operand behind PIE's slots, so the packed colour is the last two words of
    // the record.
    Words record = compile(std::string("pie 1 2 3 fill ") + c.name);
    EXPECT_EQ(Words(record.end() - 2, record.end()), packed(c.value)) << c.name;
  }
  EXPECT_EQ(messages(), Lines{});
}

// The 38 names fill twelve lines of three and leave a last line of two, hence 1 + 13 lines. The
// run-time lookup further down lists the same names one to a line.
TEST_F(ParserTest, UnknownColourIsListedAndGivesZero) {
  Words record = compile("pie 1 2 3 fill purple");
  EXPECT_EQ(Words(record.end() - 2, record.end()), packed(0));
  Lines lines = messages();
  ASSERT_EQ(lines.size(), 14u);  // the message and 38 names, three to a line
  EXPECT_EQ(lines[0], "1: Found {PURPLE} expecting one of: ");
  EXPECT_EQ(lines[1], "1: \t\tCLEAR, BLACK, WHITE, ");
  EXPECT_EQ(lines[13], "1: \t\tRSHADE4, RSHADE5, ");
}

// An unknown name compiles to marker 0 with a message. Markers drawn by a subroutine get negative
// numbers, the first being -1, stored as the same bits in an unsigned word. Font markers continue
// after the 41 standard ones, so HH is 42 and II is 43.
TEST_F(ParserTest, MarkerNamesResolveWhenCompiled) {
  EXPECT_EQ(compile("marker zz"), (Words{26, 8, 0, 0}));
  compile("define marker ring ringsub");
  compile("defmarker hh texmi 65 1 0 0");
  compile("defmarker ii texmi 66 1 0 0");
  EXPECT_EQ(compile("marker ring"), (Words{26, 8, static_cast<std::uint32_t>(-1), 0}));
  EXPECT_EQ(compile("marker hh"), (Words{26, 8, 42, 0}));
  EXPECT_EQ(compile("marker ii"), (Words{26, 8, 43, 0}));
  EXPECT_EQ(messages(), Lines{"1: Invalid marker name {ZZ} "});
}

TEST_F(ParserTest, UnknownFontIsReportedAndFontOneUsed) {
  // The scratch directory has no font list, so every font name is unknown.
  EXPECT_EQ(compile("set font rm hei 1"), joined({{41, 502, 8, 1, 501}, num(1)}));
  // The missing list is reported first, then the name. No names follow the last message because
  // there is no list to take them from. The record goes on with font 1 and `hei 1`.
  EXPECT_EQ(messages(), (Lines{"1: Unable to open font.dat file {font/font.dat} ",
                               "1: Invalid font name {RM}, expecting one of: ", "\t1: "}));
}

// ---------------------------------------------------------------------------------------
// Block mode.

TEST_F(ParserTest, BlockLinesAreStoredRawUntilTheirEnd) {
  // Inside a block a line is stored as {5, type} and its raw text, leading blanks included. `end
  // if` and `end text` do not close a GRAPH block, and an empty line still gets a record, whose
  // text is the single zero word.
  EXPECT_EQ(compile("begin graph"), (Words{5, 10, 0}));
  EXPECT_EQ(compile("  size 10 10"), joined({{5, 10}, text("  size 10 10")}));
  EXPECT_EQ(compile("end if"), joined({{5, 10}, text("end if")}));
  EXPECT_EQ(compile("x = 1"), joined({{5, 10}, text("x = 1")}));
  EXPECT_EQ(compile(""), joined({{5, 10}, text("")}));
  EXPECT_EQ(compile("end text"), joined({{5, 10}, text("end text")}));
  // The end is recognised from the tokens, so neither letter case nor a trailing comment matters.
  // Its record is {5, 0}: type 0 tells that the block is over.
  EXPECT_EQ(compile("End Graph ! done"), (Words{5, 0}));
  EXPECT_EQ(compile("amove 1 2"), joined({{2}, num(1), num(2)}));
  EXPECT_EQ(context.variables.global_count(), 0);  // nothing inside the block was compiled
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(ParserTest, EveryBlockTypeEndsOnlyWithItsOwnEnd) {
  struct BlockCase {
    const char* begin;
    std::uint32_t type;
    const char* end;
  };
  // The numbers are the BeginType values the parser keeps as its state and writes into the
  // records, so both are checked against the same column.
  const BlockCase cases[] = {
      {"begin text", 9, "end text"},     {"begin graph", 10, "end graph"},
      {"begin xaxis", 11, "end xaxis"},  {"begin yaxis", 12, "end yaxis"},
      {"begin x2axis", 13, "end x2axis"}, {"begin y2axis", 14, "end y2axis"},
      {"begin key", 16, "end key"},      {"begin table", 18, "end table"},
  };
  for (const BlockCase& c : cases) {
    compile(c.begin);
    EXPECT_EQ(parser.state().block_mode, static_cast<BeginType>(c.type)) << c.begin;
    // The whole word has to match: GRAPH2 does not end a GRAPH block.
    EXPECT_EQ(compile("end graph2"), joined({{5, c.type}, text("end graph2")}));
    // Tries the end of some other block. `end graph` serves for every type but 10, where it would
    // close the block under test, so `end key` is used there. The second word of the record shows
    // that the block is still open.
    EXPECT_EQ(compile(c.type == 10 ? "end key" : "end graph")[1], c.type) << c.begin;
    EXPECT_EQ(compile(c.end), (Words{5, 0})) << c.end;
    EXPECT_EQ(parser.state().block_mode, BeginType::None);
  }
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(ParserTest, BlockLineKeepsTheFirstPhysicalLine) {
  compile("begin text");
  // The text comes from the first physical line, with its `&`, although the tokens handed over are
  // those of the joined line.
  EXPECT_EQ(compile("hello &", "hello world"), joined({{5, 9}, text("hello &")}));
}

TEST_F(ParserTest, EndOfInputInsideABlockIsReported) {
  compile("begin text");
  compile("some text");
  // The message carries the number of the last line compiled, 2. The call also closes the block,
  // so the second call below has nothing to report.
  parser.end_of_input();
  EXPECT_EQ(messages(), Lines{"2: END OF FILE while in block type 9 "});
  EXPECT_EQ(parser.state().block_mode, BeginType::None);
  parser.end_of_input();
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ParserTest, ResetLeavesNoBlockOpen) {
  // A compile stopped with Esc never reaches the end-of-input check.
  compile("begin key");
  // Without this reset the next line would be stored as raw text of the KEY block.
  parser.reset();
  EXPECT_EQ(compile("amove 1 2"), joined({{2}, num(1), num(2)}));
}

// ---------------------------------------------------------------------------------------
// Loop variables.

TEST_F(ParserTest, LoopVariableForms) {
  // The area of FOR and FOPEN has a single slot, for STEP. It is 0 when no step is given;
  // otherwise it holds 1, since the step's operand starts in the very next word.
  const Words expected = joined({{18, 0}, num(1), num(3), {0}});
  EXPECT_EQ(compile("for i = 1 to 3"), expected);
  EXPECT_EQ(compile("for i=1 to 3"), expected);
  EXPECT_EQ(compile("fopen i=1 to 3 step 0.5"), joined({{17, 0}, num(1), num(3), {1}, num(0.5)}));
  EXPECT_EQ(messages(), Lines{});
  EXPECT_EQ(context.variables.global_count(), 1);
}

TEST_F(ParserTest, LoopWithoutEqualsOrToIsReported) {
  // Without `=` the walk still takes the fourth token as "from" and the sixth as "to".
  EXPECT_EQ(compile("for i 1 to 3"), joined({{18, 0}, var(1), packed(0), {0}}));
  // `j=1` is one token, so TO is expected as the third token, where 2 stands, and nothing is left
  // for the limit. J is variable 2 because the line before took the word TO as its starting
  // expression and so made it variable 1.
  EXPECT_EQ(compile("for j=1 2"), joined({{18, 2}, num(1), packed(0), {0}}));
  EXPECT_EQ(messages(), (Lines{"1: Expecting {=} found {1} 3 ", "1: Expecting {TO} found {3} 5 ",
                               "1: Zero length expression", "2: Expecting {TO} found {2} 3 ",
                               "2: Zero length expression"}));
}

// ---------------------------------------------------------------------------------------
// Subroutine definitions.

TEST_F(ParserTest, SubroutineDefinitionRecordsItsParametersAndLines) {
  compile("amove 0 0");
  EXPECT_EQ(compile("sub f x n$"), (Words{44, 1}));
  // The body finds the parameters as locals; other new names become globals.
  EXPECT_EQ(compile("y = x"), joined({{51, 0}, var(200)}));
  // Locals are numbered from 200 in the order of the parameters, so X is 200 and N$ is 201. The
  // type word is 4 for a string variable, where a numeric one has 3.
  EXPECT_EQ(compile("write n$"), joined({{49, 49, 2}, {1, 2, 4, 201}}));
  EXPECT_EQ(compile("end sub"), joined({{14, 7}, zeros(20)}));
  EXPECT_EQ(messages(), Lines{});

  SubroutineSignature f = context.subroutines.find_subroutine("F");
  EXPECT_EQ(f.number, 1);
  EXPECT_EQ(f.parameter_count, 2);
  // Parameters are counted from 1 in the type and name arrays.
  EXPECT_EQ(f.parameter_types[1], kTypeNumber);
  EXPECT_EQ(f.parameter_types[2], kTypeString);
  // The range takes in both the SUB line and the END SUB line: 2 to 5 here.
  EXPECT_EQ(context.subroutines.subroutine_lines(1).start, 2);
  EXPECT_EQ(context.subroutines.subroutine_lines(1).end, 5);
  EXPECT_EQ(std::string(context.subroutines.record(1)->parameter_names[2]), "N$");
  // After END SUB the parameters are no longer visible.
  EXPECT_EQ(compile("z = x"), joined({{51, 1}, var(2)}));
}

TEST_F(ParserTest, SubroutineCannotBeDefinedInsideAnother) {
  compile("sub f");
  // A refused definition leaves the verb word alone, without a number. F stays open, the END SUB
  // below closes it, and H gets number 2, so G used up no number.
  EXPECT_EQ(compile("sub g a"), (Words{44}));
  compile("end sub");
  EXPECT_EQ(compile("sub h"), (Words{44, 2}));
  EXPECT_EQ(messages(), Lines{"2: Cannot define a subroutine within a sub "});
  EXPECT_EQ(context.subroutines.find_subroutine("G").number, 0);
}

// The earlier record keeps its number and its lines, and just its name is overwritten with "^" so
// that a lookup finds the newer one. Since calls are compiled to numbers, the numbers of existing
// records must not move.
TEST_F(ParserTest, SecondDefinitionHidesTheFirst) {
  compile("sub f");
  compile("end sub");
  compile("sub f a");
  compile("end sub");
  EXPECT_EQ(context.subroutines.find_subroutine("F").number, 2);
  EXPECT_EQ(std::string(context.subroutines.record(1)->name), "^");
  EXPECT_EQ(context.subroutines.subroutine_lines(1).end, 2);
  EXPECT_EQ(context.subroutines.subroutine_lines(2).start, 3);
}

TEST_F(ParserTest, ResetClosesAnOpenDefinition) {
  compile("sub f x");
  // Both resets are needed for a clean start: the parser forgets that it is inside a definition,
  // and the table starts numbering at 1 again. With the definition still open, `sub g` would be
  // refused.
  parser.reset();
  context.subroutines.reset_subroutines();
  EXPECT_EQ(compile("sub g"), (Words{44, 1}));
  EXPECT_EQ(compile("y = x"), joined({{51, 0}, var(1)}));  // X is no longer a parameter
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(ParserTest, EndSubOutsideADefinitionLeavesTheTableAlone) {
  compile("sub f");
  compile("end sub");
  compile("end sub");
  EXPECT_EQ(context.subroutines.subroutine_lines(1).end, 2);
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(ParserTest, ParametersBeyondTheLimitAreRefused) {
  std::string line = "sub many";
  // One parameter more than allowed. The refused one is P20, so 19 fit, and the subroutine is
  // still defined with those.
  for (int i = 1; i <= Subroutines::kMaxParameters + 1; ++i) line += " p" + std::to_string(i);
  EXPECT_EQ(compile(line), (Words{44, 1}));
  EXPECT_EQ(context.subroutines.find_subroutine("MANY").parameter_count,
            Subroutines::kMaxParameters);
  EXPECT_EQ(messages(), Lines{"1: Too many parameters in sub, {P20} not added "});
}

TEST_F(ParserTest, SubroutinesBeyondTheLimitAreRefused) {
  for (int i = 1; i <= Subroutines::kMaxSubroutines; ++i) {
    compile("sub s" + std::to_string(i));
    compile("end sub");
  }
  // A refused subroutine is recorded as number 0, which no stored subroutine has, since they count
  // from 1. No definition may be left open after its END SUB.
  EXPECT_EQ(compile("sub extra a"), (Words{44, 0}));
  compile("end sub");
  EXPECT_EQ(messages(), Lines{"199: Too many subroutines defined, {EXTRA} not added "});
  EXPECT_EQ(context.subroutines.count(), Subroutines::kMaxSubroutines);
  EXPECT_FALSE(parser.state().in_subroutine);
}

// ---------------------------------------------------------------------------------------
// Messages of faulty lines, with their line numbers.

struct MessageCase {
  const char* name;
  std::vector<const char*> lines;
  Lines messages;
};

class ParserMessageTest : public ParserTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ParserMessageTest, Reports) {
  const MessageCase& c = GetParam();
  // The records are ignored here; this suite is about the messages and their order.
  for (const char* l : c.lines) compile(l);
  EXPECT_EQ(messages(), c.messages);
}

// A missing operand gives two messages for a pair: the parser names the missing half, then the
// expression compiler reports the zero length. In `if x > 2 then` the blanks split the condition,
// so X alone is the expression, `>` stands third where THEN is due, and the 2 after it counts as
// extra text.
const MessageCase kMessageCases[] = {
    {"ExtraTokens", {"rmove 1 2 3"}, {"1: Unexpected text on end of command {3}"}},
    {"ExtraTokensAfterNoArguments", {"", "stroke now"},
     {"2: Unexpected text on end of command {NOW}"}},
    {"MissingY", {"amove 1"},
     {"1: Expecting y expression on end of line", "1: Zero length expression"}},
    {"MissingBoth", {"box"},
     {"1: Expecting x expression on end of line", "1: Zero length expression",
      "1: Expecting y expression on end of line", "1: Zero length expression"}},
    {"IfWithBlanks", {"if x > 2 then"},
     {"1: Expecting {THEN} found {>} 3 ", "1: Unexpected text on end of command {2}"}},
    {"IfWithTextAfterThen", {"if 1 then stroke"},
     {"1: Unexpected text on end of command {STROKE}"}},
    {"EndAlone", {"end"}, {"1: Type of END missing, e.g. end if, end sub"}},
    {"BeginSub", {"begin sub"}, {"1: Not a valid begin option"}},
    {"BeginScaleExtra", {"begin scale 1 2 3"}, {"1: Unexpected text on end of command {3}"}},
    {"DefineWithoutMarker", {"define mark a b"}, {"1: Expecting {MARKER} found {MARK} 2 "}},
    {"PlotterWithoutFonts", {"plotter font"}, {"1: Expecting {FONTS} found {FONT} 2 "}},
    {"PlotterExtra", {"plotter fonts now"}, {"1: Unexpected text on end of command {NOW}"}},
    {"Goto", {"goto 10"}, {"1: Goto IS NOT implemented "}},
    {"Region", {"region"}, {"1: Region IS NOT implemented, complain to your local MP   "}},
    {"Until", {"until x"}, {"1: Until IS NOT implemented, complain to your local MP  "}},
    {"While", {"while x"}, {"1: While IS NOT implemented, complain to your local MP   "}},
    {"UnknownVerb", {"amove 1 2", "wibble 1 2"}, {"2: Unrecognized command verb {WIBBLE}   0 "}},
    {"QuotedVerb", {"\"box\" 1 2"}, {"1: Unrecognized command verb {\"box\"}   0 "}},
    {"NestedSub", {"sub a", "sub b"}, {"2: Cannot define a subroutine within a sub "}},
    {"ArcExtra", {"arc 1 2 3 4"}, {"1: Unexpected text on end of command {4}"}},
    {"RotExtra", {"rotate 1 2"}, {"1: Unexpected text on end of command {2}"}},
    {"NextExtra", {"next i j"}, {"1: Unexpected text on end of command {J}"}},
    {"MoveExtra", {"move a b"}, {"1: Unexpected text on end of command {B}"}},
};

INSTANTIATE_TEST_SUITE_P(Parser, ParserMessageTest, ::testing::ValuesIn(kMessageCases),
                         [](const ::testing::TestParamInfo<MessageCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(ParserTest, MessagesCarryTheLineNumberGivenToPass) {
  // compile counts up first, so the line is passed as 41.
  line_number = 40;
  compile("rmove 1 2 3");
  EXPECT_EQ(context.messages.line(), 41);
  EXPECT_EQ(messages(), Lines{"41: Unexpected text on end of command {3}"});
}

TEST_F(ParserTest, EndWithUnknownTypeListsTheBeginTypes) {
  // The type word is 0, and the 20 words that follow any END are written all the same, which makes
  // 21 zeros after the verb.
  EXPECT_EQ(compile("end wibble"), joined({{14}, zeros(21)}));
  Lines lines = messages();
  // The first message, the 21 types one to a line, and the message about the missing type.
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "1: Found {WIBBLE} (2) expecting one of: ");
  EXPECT_EQ(lines[1], "1: \t\tPATH ");
  EXPECT_EQ(lines[21], "1: \t\tCLIP ");
  EXPECT_EQ(lines[22], "1: Type of END missing, e.g. end if, end sub");
}

TEST_F(ParserTest, TextWhoseLineDoesNotHoldTheVerb) {
  // A continued line whose first physical line does not hold the verb.
  EXPECT_EQ(compile("hello &", "text hello world"), (Words{45}));
  EXPECT_EQ(messages(), Lines{"1: what the shit "});
  // The dump marks a record that ends before its layout does with `<short>`. The size tests below
  // search for "<" to prove that a cut record still ends at a whole item.
  EXPECT_EQ(dump_record(Words{45}), "TEXT <short>");
}

TEST_F(ParserTest, TextOfAContinuedLineIsTheFirstPhysicalLine) {
  EXPECT_EQ(compile("text hello &", "text hello world"), joined({{45}, text("hello &")}));
}

TEST_F(ParserTest, IncludeOpensTheFileThroughTheDriver) {
  sys.scratch.write("part.vel", "amove 1 1\n");
  // The file is opened even though a token is left over, and the driver's next source line then
  // comes from it.
  EXPECT_EQ(compile("include part.vel extra"), (Words{23}));
  EXPECT_EQ(messages(), Lines{"1: Unexpected text on end of command {EXTRA}"});
  std::string line;
  int number = 0;
  ASSERT_TRUE(sys.context.driver.next_source_line(number, line));
  EXPECT_EQ(line, "amove 1 1");
}

// ---------------------------------------------------------------------------------------
// The run-time colour and marker lookups.

TEST_F(ParserTest, CvtcolorLooksNamesUpAndEvaluatesGreysAndExpressions) {
  // Greys are scaled to 0..255 and cut, not rounded: 0.5 * 255 = 127.5 gives 0x7F in each of the
  // three bytes, and 1 gives 0xFF. A value is taken as a grey with or without parentheses.
  EXPECT_EQ(parser.cvtcolor("RED"), 0x01FF0000u);
  EXPECT_EQ(parser.cvtcolor("(0.5)"), 0x017F7F7Fu);
  EXPECT_EQ(parser.cvtcolor(".5"), 0x017F7F7Fu);
  EXPECT_EQ(parser.cvtcolor("1"), 0x01FFFFFFu);
  compile("c$ = \"blue\"");
  // Compiling the assignment makes C$ known as variable 0 but does not carry it out, so the value
  // has to be set by hand.
  context.variables.set_string(0, "BLUE");
  EXPECT_EQ(parser.cvtcolor("C$"), 0x010000FFu);
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(ParserTest, CvtcolorOfAnUnknownNameListsEveryColour) {
  // No line has been compiled, so the messages carry line number 0. The names come one to a line:
  // 1 + 38 = 39.
  EXPECT_EQ(parser.cvtcolor("PURPLE"), 0u);
  Lines lines = messages();
  ASSERT_EQ(lines.size(), 39u);
  EXPECT_EQ(lines[1], "0: \t\tCLEAR ");
  EXPECT_EQ(lines[38], "0: \t\tRSHADE5 ");
}

TEST_F(ParserTest, CvtcolorDoesNotEvaluateItsOwnResultAgain) {
  // A string variable holding the text of a colour expression would call the lookup again and
  // again; the second level looks the text up as a name.
  compile("c$ = \"x\"");
  // C$ now holds its own name. The first level evaluates it and gets "C$" back; the second looks
  // that up as a colour name, finds none and returns 0, which ends the chain.
  context.variables.set_string(0, "C$");
  EXPECT_EQ(parser.cvtcolor("C$"), 0u);
  EXPECT_EQ(messages().front(), "1: Found {C$} expecting one of: ");
}

TEST_F(ParserTest, EvaluatorConvertsThroughTheParser) {
  // Both sides are compared in formatted form, so a named colour and the same colour given by its
  // parts must give the same value.
  EXPECT_EQ(context.expressions.evaluate_text("CVTCOLOR(\"green\")").formatted(),
            context.expressions.evaluate_text("CVTRGB(0,1,0)").formatted());
  EvalResult marker = context.expressions.evaluate_text("CVTMARKER(\"fsquare\")");
  ASSERT_TRUE(marker.ok);
  // The marker number travels as packed bits within the result's double, so it has to be unpacked
  // before it is compared.
  EXPECT_EQ(ExprValue::from_number(marker.number).packed(), 4);
  EXPECT_EQ(parser.cvtmarker("DIAMONDZ"), 27);
  EXPECT_EQ(parser.cvtmarker("NONE"), 0);
  EXPECT_EQ(messages(), Lines{"0: Invalid marker name {NONE} "});
}

// ---------------------------------------------------------------------------------------
// Lines at the limits of their record.

TEST_F(ParserTest, RecordThatJustFits) {
  // 1 verb word + 5 + 5 for the sizes + 7 slots + 2 for the packed colour = 20, exactly the room
  // given.
  record_words = 20;
  EXPECT_EQ(compile("box 2 3 fill red"),
            joined({{7}, num(2), num(3), {0, 0, 5, 0, 0, 0, 0}, packed(0x01FF0000)}));
  EXPECT_EQ(messages(), Lines{});
}

TEST_F(ParserTest, OperandThatDoesNotFitIsRefusedAndItsSlotLeftEmpty) {
  // One word less than the line needs. The colour is refused as a whole and its slot stays 0, so
  // no slot points at something absent. What follows on the line is dropped as well, and the
  // message comes once.
  record_words = 19;
  EXPECT_EQ(compile("box 2 3 fill red name a"), joined({{7}, num(2), num(3), zeros(7)}));
  EXPECT_EQ(messages(),
            Lines{"1: Line too long, its record is full at 19 words, the rest is ignored "});
}

TEST_F(ParserTest, LongSetListIsCutAfterItsLastWholeSubcommand) {
  std::string source = "set";
  // The expression is four constants of 3 words and three operators, 15 words; marker and count
  // make 17, and the subcommand word 501 makes 18.
  for (int i = 0; i < 40; ++i) source += " hei 1+2+3+4";  // 18 words each
  Words record = compile(source);
  // 1 + 18 * 27 = 487 words fit in 500; a 28th subcommand would need 505.
  ASSERT_EQ(record.size(), 1u + 18u * 27u);
  // The last 18 words begin with HEI's own word, so the record ends with a complete subcommand.
  EXPECT_EQ(record[record.size() - 18], 501u);
  EXPECT_EQ(dump_record(record).find("<"), std::string::npos);
  EXPECT_EQ(messages(),
            Lines{"1: Line too long, its record is full at 500 words, the rest is ignored "});
}

TEST_F(ParserTest, LongCurveInABigfileRecordKeepsItsEnd) {
  record_words = kBigfileRecordWords;
  std::string source = "curve";
  // A pair is the word 111 and two operands of 5 words.
  for (int i = 0; i < 40; ++i) source += " 1 2";  // 11 words a pair
  Words record = compile(source);
  // The verb, 27 whole pairs and the closing 999 make 299 words. The end word has to be there even
  // when pairs were dropped, as it is what tells a reader of the record where the list stops.
  ASSERT_EQ(record.size(), 1u + 11u * 27u + 1u);
  EXPECT_EQ(record.back(), 999u);
  EXPECT_EQ(dump_record(record).find("<"), std::string::npos);
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ParserTest, LongWriteAndAreasStayInsideTheirRecord) {
  record_words = 30;
  // An item is the word 49, its type and a 5-word constant, 7 in all. Four items and the verb take
  // 29 of the 30 words; the fifth is dropped.
  EXPECT_EQ(compile("write 1 2 3 4 5 6 7 8").size(), 1u + 7u * 4u);
  EXPECT_EQ(compile("end if").size(), 22u);
  record_words = 10;
  // WIDTH brings the record to 9 words, so the 5 words of DEPTH no longer fit and its slot stays
  // 0.
  EXPECT_EQ(compile("begin text width 1 depth 2"), joined({{5, 9, 2, 0}, num(1)}));
  // 40 characters and the zero byte need 11 words, more than the 8 left after {5, 9}. The text is
  // refused whole, but the two leading words still tell which block the line belongs to.
  EXPECT_EQ(compile("1234567890123456789012345678901234567890"), (Words{5, 9}));
  // The block can still be closed after an overlong line, as the refusal does not touch the block
  // state.
  EXPECT_EQ(compile("end text"), (Words{5, 0}));
  record_words = 3;
  // The 21 words after the verb are refused together, not filled in as far as they would go.
  EXPECT_EQ(compile("end if"), (Words{14}));
  EXPECT_EQ(messages(),
            (Lines{"1: Line too long, its record is full at 30 words, the rest is ignored ",
                   "3: Line too long, its record is full at 10 words, the rest is ignored ",
                   "4: Line too long, its record is full at 10 words, the rest is ignored ",
                   "6: Line too long, its record is full at 3 words, the rest is ignored "}));
}

TEST_F(ParserTest, TextThatDoesNotFitIsRefusedWhole) {
  // One word goes to the verb, which leaves 3 words, or 12 bytes, for the text and its zero byte.
  record_words = 4;
  EXPECT_EQ(compile("text a text of more than twelve bytes"), (Words{45}));
  EXPECT_EQ(messages().size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Markers.

TEST_F(ParserTest, MarkerTableStartsEachCompileWithTheStandardMarkers) {
  Markers& markers = context.markers;
  // With 41 standard markers the last one, FLOWER, is number 41, and the first DEFMARKER gets 42.
  EXPECT_EQ(markers.font_marker_count(), kStandardMarkerCount);
  EXPECT_EQ(markers.marker_number("FCIRCLE"), 3);
  EXPECT_EQ(markers.marker_number("DIAMONDZ"), 27);
  EXPECT_EQ(markers.marker_number("FLOWER"), 41);
  compile("defmarker a rm 65 2 0.1 0.2");
  compile("define marker s1 subone");
  compile("define marker s2 subtwo");
  // The replacement keeps the number of the old entry, so S1 stays -1 and S2 stays -2. Lines
  // compiled earlier hold the number and so reach the new subroutine.
  compile("define marker s1 subthree");  // replaces the first
  EXPECT_EQ(markers.marker_number("A"), 42);
  EXPECT_EQ(markers.marker_number("S1"), -1);
  EXPECT_EQ(markers.marker_number("S2"), -2);
  EXPECT_EQ(std::string(markers.sub_marker(-1)->subroutine_name), "SUBTHREE");
  // Read before the reset below, which drops this entry from the table.
  const Markers::FontMarker* a = markers.font_marker(42);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a->font_name), "RM");
  EXPECT_EQ(a->character, 65);
  EXPECT_EQ(a->scale, 2);
  EXPECT_EQ(a->dx, 0.1);
  EXPECT_EQ(a->dy, 0.2);
  EXPECT_EQ(a->font, Markers::kFontUnresolvedCentred);

  // Starting a compile removes the markers defined by the program but keeps the standard ones, so
  // the next DEFMARKER is 42 again.
  parser.reset();
  EXPECT_EQ(markers.font_marker_count(), kStandardMarkerCount);
  EXPECT_EQ(markers.sub_marker_count(), 0);
  compile("defmarker b rm 66 1 0 0");
  EXPECT_EQ(markers.marker_number("B"), 42);
  EXPECT_EQ(markers.font_marker(1)->font, Markers::kFontUnresolved);   // DOT: offsets given
  EXPECT_EQ(markers.font_marker(32)->font, Markers::kFontUnresolvedCentred);  // PLANE
}

TEST_F(ParserTest, MarkerTablesRefuseBeyondTheirSize) {
  for (int i = kStandardMarkerCount; i < Markers::kFontMarkerSlots; ++i)
    compile("defmarker m" + std::to_string(i) + " rm 65 1 0 0");
  compile("defmarker last rm 65 1 0 0");
  for (int i = 0; i < Markers::kSubMarkerSlots; ++i)
    compile("define marker s" + std::to_string(i) + " sub");
  compile("define marker extra sub");
  compile("define marker s0 other");  // replacing still works
  EXPECT_EQ(context.markers.font_marker_count(), Markers::kFontMarkerSlots);
  EXPECT_EQ(context.markers.sub_marker_count(), Markers::kSubMarkerSlots);
  EXPECT_EQ(messages(), (Lines{"21: Too many markers defined ", "52: Too many markers defined "}));
}

}  // namespace
}  // namespace kvel::testing
