// The expression compiler and evaluator: the code each text compiles to, the values of the
// operators and built-in functions, the messages of faulty texts, and texts at the limits.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "expr/expr_code.h"
#include "expr/expr_dump.h"
#include "expr/function_table.h"
#include "expr/polish.h"
#include "low_layers.h"

namespace kvel::testing {
namespace {

// The expected texts in this file spell the number out as their "7: " prefix, so changing it means
// changing them all.
constexpr int kLine = 7;  // the script line the messages are reported for

// Shared ground for the compiler and evaluator tests. compile() appends code words to the record,
// code() turns them back into readable text and eval_record() runs them, while value() takes the
// whole way from text to result without touching the record. The record keeps its length between
// calls, so a test that compiles twice sets it back to 0 first, and messages pile up until they
// are cleared.
struct ExpressionTest : ::testing::Test {
  LowLayers context;
  // The storage the record writes into; declared before it, because the record is built over it.
  std::array<std::uint32_t, kCommandRecordWords> words{};
  RecordBuffer record{words};

  void SetUp() override { context.messages.set_line(kLine); }

  // Compiles `text` at the current end of the record; returns the type handed back.
  int compile(std::string_view text, int expected = kTypeNothing) {
    // Goes in as the type wanted and comes back as the type found.
    int type = expected;
    context.expressions.compiler.polish(text, record, type);
    return type;
  }
  // The readable code of the expression starting at word `at`.
  std::string code(int at = 0) {
    return dump_expression(std::span<const std::uint32_t>(words.data(), words.size()), at);
  }
  // Compiles into an empty record and returns the readable code.
  std::string compiled(std::string_view text, int expected = kTypeNothing) {
    // Without this the new code would be appended, and code() would show the older expression at
    // word 0.
    record.length = 0;
    compile(text, expected);
    return record.length == 0 ? "<aborted>" : code();
  }
  // Compiles and evaluates in one go.
  std::string value(std::string_view text) {
    // The result is written with its type in front, as in "number 10" or "string \"AB\""; a text
    // that cannot be compiled gives "error".
    return context.expressions.evaluate_text(text).formatted();
  }
  // The message lines stored so far, without the echoes of the source line.
  std::vector<std::string> messages() const { return context.stored_messages(); }
  // Evaluates the expression at word 0 of the record.
  ExprValue eval_record(std::string* text = nullptr, int* type = nullptr) {
    // The evaluator moves this past the expression; it is not handed back. Just the words up to
    // the record's length are passed, so leftovers of a longer earlier expression are out of
    // reach.
    int position = 0;
    ExprValue value;
    std::string out;
    int out_type = 0;
    context.expressions.evaluator.eval(
        std::span<const std::uint32_t>(words.data(), static_cast<std::size_t>(record.length)),
        position, value, out, out_type);
    if (text) *text = out;
    if (type) *type = out_type;
    return value;
  }
};

// ---------------------------------------------------------------------------------------
// The code texts compile to.

struct CodeCase {
  const char* name;
  const char* text;
  int expected;
  const char* code;
};

class ExpressionCodeTest : public ExpressionTest, public ::testing::WithParamInterface<CodeCase> {};

// The messages are checked too, since a text may compile after a complaint; the cases here have to
// pass without one.
TEST_P(ExpressionCodeTest, CompilesTo) {
  const CodeCase& c = GetParam();
  EXPECT_EQ(compiled(c.text, c.expected), c.code) << c.text;
  EXPECT_EQ(messages(), std::vector<std::string>{}) << c.text;
}

// The code is in postfix order: operands first, then the operator that takes them. Equal
// priorities group to the left, so 8-3-2 becomes "8 3 - 2 -", that is (8-3)-2, and 2^3^2 is
// (2^3)^2. A prefix minus binds tighter than a power, so -2^2 squares -2. Braces in the dump
// enclose a function's argument, which is a complete expression of its own, while ABS appears as a
// prefix operator without them. num(0) and str(2) are variables shown by their index.
const CodeCase kCodeCases[] = {
    {"MultiplyBeforeAdd", "2*3+4", 1, "2 3 * 4 +"},
    {"BracketsFirst", "2*(3+4)", 1, "2 3 4 + *"},
    {"AddThenMultiply", "2+3*4", 1, "2 3 4 * +"},
    {"EqualPriorityToTheLeft", "8-3-2", 1, "8 3 - 2 -"},
    {"PowerToTheLeft", "2^3^2", 1, "2 3 ^ 2 ^"},
    {"PowerBeforeMultiply", "2*3^2", 1, "2 3 2 ^ *"},
    {"ComparisonLast", "1+2<4", 1, "1 2 + 4 <"},
    {"PrefixMinusBeforePower", "-2^2", 1, "2 neg 2 ^"},
    {"PrefixMinusAfterPower", "2^-1", 1, "2 1 neg ^"},
    {"PrefixPlus", "+3", 1, "3 plus"},
    {"DoublePrefixMinus", "--2", 1, "2 neg neg"},
    {"AbsWithBrackets", "ABS(-3)*2", 1, "3 neg ABS 2 *"},
    {"AbsWithoutBrackets", "abs 3", 1, "3 ABS"},
    {"ExponentWithMinus", "1.5E-3", 1, "0.0015"},
    {"ExponentWithPlus", "2E+2", 1, "200"},
    {"ExponentInSum", "1e-5+1", 1, "1e-05 1 +"},
    {"LoneENotNumber", "E", 1, "num(0)"},
    {"NameOfDigitsAndE", "E5", 1, "0"},
    {"SecondDotIgnored", "1.2.3", 1, "1.2"},
    {"LessEqual", "1<=2", 1, "1 2 <="},
    {"NotEqual", "1<>2", 1, "1 2 <>"},
    {"GreaterEqual", "1>=2", 1, "1 2 >="},
    {"AndOr", "1 .AND. 0 .OR. 1", 1, "1 0 .AND. 1 .OR."},
    {"StringConstant", "\"Hello World\"", 2, "\"Hello World\""},
    {"StringConcatenation", "\"AB\"+\"CD\"", 2, "\"AB\" \"CD\" $+"},
    {"StringEquality", "\"AB\"=\"AB\"", 0, "\"AB\" \"AB\" $="},
    {"UnquotedWordIsString", "hello", 0, "\"HELLO\""},
    {"UnknownNameIsVariable", "x+1", 1, "num(0) 1 +"},
    {"StringFunctionArguments", "LEFT$(\"ABC\",2)", 2, "{ \"ABC\" } { 2 } LEFT$"},
    {"EmptyArgumentList", "TIME$()", 2, "TIME$"},
    {"NestedFunctions", "SIN(COS(0))", 1, "{ { 0 } COS } SIN"},
    {"FunctionBindsTightest", "2*SQR(3)^2", 1, "2 { 3 } SQR 2 ^ *"},
    {"PlaceholderArgumentDropped", "XPOS(1)", 1, "XPOS"},
    {"TrailingTextIgnored", "2 3", 1, "2"},
    {"EndsAtComma", "2,3", 1, "2"},
    {"EndsAtRightBracket", "1+2)", 1, "1 2 +"},
    {"CommentEndsText", "1+2 ! three", 1, "1 2 +"},
};

// The name field becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExpressionCodeTest, ::testing::ValuesIn(kCodeCases),
                         [](const ::testing::TestParamInfo<CodeCase>& param) {
                           return std::string(param.param.name);
                         });

// An expression is the word 1, the length of its body, then the body. A constant takes three
// words: code 2 and the two halves of the double. Here the body has 3 + 3 + 1 + 3 + 1 = 11 words;
// the 11 at the end is a different thing, the code of the plus, and 13 is the multiplication.
TEST_F(ExpressionTest, CodeWordsOfASum) {
  EXPECT_EQ(compile("2*3+4", kTypeNumber), kTypeNumber);
  DoubleWords two = encode_double(2), three = encode_double(3), four = encode_double(4);
  std::vector<std::uint32_t> expected = {1, 11, 2, two.low, two.high, 2, three.low, three.high,
                                         13, 2, four.low, four.high, 11};
  EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + record.length), expected);
}

// Each argument carries its own header: {1, 2, 4, 0} is string variable 0 and {1, 3, 2, low, high}
// the constant 2. With the function's code 71 behind them the body has 4 + 5 + 1 = 10 words.
TEST_F(ExpressionTest, CodeWordsOfLeftWithNestedHeaders) {
  // Created first in an empty table, so it has index 0, the word expected after code 4. The text
  // writes it in lower case and still finds it.
  context.variables.create_variable("A$");
  EXPECT_EQ(compile("LEFT$(a$,2)", kTypeString), kTypeString);
  DoubleWords two = encode_double(2);
  std::vector<std::uint32_t> expected = {1, 10, 1, 2, 4, 0, 1, 3, 2, two.low, two.high, 71};
  EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + record.length), expected);
}

TEST_F(ExpressionTest, StringConstantIsPaddedToWholeWords) {
  compile("\"ABCD\"", kTypeString);
  // code 5, "ABCD" in one word, then a word holding the terminating zero.
  std::vector<std::uint32_t> expected = {1, 3, 5, 0x44434241u, 0};
  EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + record.length), expected);
}

// Expressions are embedded in command records, so the compiler must not start at word 0. One word
// is there already, the header adds 2 and the constant 3, and the dump starts at word 1.
TEST_F(ExpressionTest, AppendsAtTheRecordsLengthAndAdvancesIt) {
  record.append(42);
  compile("1", kTypeNumber);
  EXPECT_EQ(words[0], 42u);
  EXPECT_EQ(record.length, 1 + 2 + 3);
  EXPECT_EQ(code(1), "1");
}

// A plain number (digits and points alone) compiles as the walk over its one token compiles
// it: the same words, type and messages as the same text with a blank after it, which takes
// the walk; also where a string is expected, at the length limit and in a record without
// room.
TEST_F(ExpressionTest, APlainNumberCompilesAsItsWalkDoes) {
  const std::string texts[] = {"1", "0", "007", "1.5", ".5", "5.", "1.2.3", ".", "..",
                               "123456789012345", "1234567890123456789012345", "0.1",
                               std::string(49, '9'), std::string(50, '9')};
  for (const std::string& text : texts) {
    for (int expected : {kTypeNothing, kTypeNumber, kTypeString}) {
      // A room of 4 words cannot take a constant, which needs 2 for its header and 3 for itself,
      // so this run compares how the two ways refuse.
      for (int room : {kCommandRecordWords, 4}) {
        SCOPED_TRACE(text + " expecting " + std::to_string(expected) + ", room " +
                     std::to_string(room));
        // Each compilation gets a zeroed buffer of its own, so neither run can see words left by
        // the other.
        auto compiled_words = [&](const std::string& input, int& type) {
          std::array<std::uint32_t, kCommandRecordWords> out{};
          RecordBuffer buffer{std::span<std::uint32_t>(out.data(), static_cast<std::size_t>(room))};
          type = expected;
          // Selected on purpose before each call: the check after polish() would prove nothing if
          // the command separators were already in use.
          context.tokenizer.use_expression_separators();
          context.expressions.compiler.polish(input, buffer, type);
          EXPECT_EQ(context.tokenizer.current_separators(), SeparatorSet::Command);
          return std::vector<std::uint32_t>(out.begin(), out.begin() + buffer.length);
        };
        int plain_type = 0, walked_type = 0;
        // Cleared before both runs, so that their messages can be compared as whole lists.
        context.messages.clear_for_compile();
        const std::vector<std::uint32_t> plain = compiled_words(text, plain_type);
        const std::vector<std::string> plain_messages = messages();
        context.messages.clear_for_compile();
        // The blank changes nothing in the meaning, but sends the text through the token walk.
        const std::vector<std::uint32_t> walked = compiled_words(text + " ", walked_type);
        EXPECT_EQ(plain, walked);
        EXPECT_EQ(plain_type, walked_type);
        EXPECT_EQ(plain_messages, messages());
      }
    }
  }
}

struct TypeCase {
  const char* text;
  int expected;
  int type;
};

// The type is that of an operand, not of the result: a$ = "x" hands back string, although the
// comparison evaluates to a number. A dollar sign also outweighs the type asked for, as z$ shows.
TEST_F(ExpressionTest, TypeHandedBackIsThatOfTheLastOperand) {
  // Has to exist before the loop, so that a$ is found as a variable and not met as an unknown
  // name.
  context.variables.create_variable("A$");
  const TypeCase cases[] = {
      {"1+2", 0, 1},       {"\"x\"", 0, 2},        {"a$ = \"x\"", 0, 2},
      {"LEN(a$)", 0, 1},   {"NUM$(2)", 0, 2},      {"hello", 0, 2},
      {"y", 1, 1},         {"z$", 1, 2},           {"DATE$()", 2, 2},
  };
  for (const TypeCase& c : cases) {
    record.length = 0;
    EXPECT_EQ(compile(c.text, c.expected), c.type) << c.text;
  }
}

// Compiling is enough to create the variables, and they are numbered in the order in which the
// text names them: WIDTH1 gets 0, HEIGHT1 gets 1 and NAME$, although a number was asked for,
// becomes string variable 2.
TEST_F(ExpressionTest, UnknownNamesInANumberContextBecomeVariables) {
  compile("width1+height1", kTypeNumber);
  EXPECT_EQ(context.variables.find_variable("WIDTH1").index, 0);
  EXPECT_EQ(context.variables.find_variable("HEIGHT1").index, 1);
  record.length = 0;
  compile("name$", kTypeNumber);
  EXPECT_EQ(context.variables.find_variable("NAME$").type, kTypeString);
  EXPECT_EQ(code(), "str(2)");
}

// ---------------------------------------------------------------------------------------
// Faulty texts: messages and the abort rule.

struct FailureCase {
  const char* name;
  const char* text;
  int expected;
  std::vector<std::string> messages;
  bool aborted;
};

class ExpressionFailureTest : public ExpressionTest,
                              public ::testing::WithParamInterface<FailureCase> {};

// Giving up means taking back what was written: the record returns to the length it had before the
// call and the type becomes kTypeNothing. A text that is merely complained about still leaves code
// behind.
TEST_P(ExpressionFailureTest, ReportsAndAborts) {
  const FailureCase& c = GetParam();
  // Stands in front of the expression so that a rollback to 0, instead of to the old length, would
  // be caught.
  record.append(99);  // a word of the command before the expression
  int type = compile(c.text, c.expected);
  EXPECT_EQ(messages(), c.messages) << c.text;
  if (c.aborted) {
    EXPECT_EQ(record.length, 1) << c.text;
    EXPECT_EQ(type, kTypeNothing) << c.text;
  } else {
    EXPECT_GT(record.length, 1) << c.text;
  }
  // Holds in both outcomes: words before the expression belong to the command and are not the
  // compiler's to change.
  EXPECT_EQ(words[0], 99u);
  EXPECT_FALSE(record.overflowed);
}

// Has to stay above the table that copies it, because objects at namespace scope in one source
// file are initialised from top to bottom.
const std::string kAbort = "7: Aborting expression parsing. ";

// The texts are compared letter for letter, spelling and trailing blanks included. A failure
// inside an argument is passed outwards and each level given up adds its own abort line, so
// SIN(COS(1,2)) ends with two. Missing or surplus right brackets, a number where a string is
// wanted and an unfinished exponent are tolerated: the code is kept, and the last of these does
// not even give a message.
const FailureCase kFailureCases[] = {
    {"NoLeftBracket", "SIN 1", 1,
     {"7: Expecting left bracket after functsion nameAborting expression parsing. "}, true},
    {"TooManyParameters", "SIN(1,2)", 1, {"7: Too many paramters got=2 want=1 ", kAbort}, true},
    {"TooFewParameters", "LEFT$(\"ABC\")", 2, {"7: Too few paramters got=1 want=2 ", kAbort},
     true},
    {"NoArgumentForSin", "SIN()", 1, {"7: Too few paramters got=0 want=1 ", kAbort}, true},
    {"WrongFunctionType", "\"A\"+LEN(\"B\")", 2,
     {"7: Function of wrong type Expecting {Number} ", kAbort}, true},
    {"StringFunctionInNumber", "1+NUM$(2)", 1,
     {"7: Function of wrong type Expecting {String} ", kAbort}, true},
    {"NumberWhereStringExpected", "12", 2, {"7: Expecting string {12} "}, false},
    {"UnquotedStringThenOperator", "hello+1", 0,
     {"7: Expression contained unquoted string", kAbort}, true},
    {"MissingRightBracket", "(1+2", 1, {"7: Missing right brackets"}, false},
    {"TooManyRightBrackets", "1+)", 1, {"7: Too many right brackets found in exp "}, false},
    {"TrailingOperator", "1+", 1,
     {"7: Expression ends where an operand is expected ", kAbort}, true},
    {"TrailingOpenBracket", "2*(", 1,
     {"7: Expression ends where an operand is expected ", kAbort}, true},
    {"UnclosedArgumentList", "SIN(1", 1,
     {"7: Expecting right bracket after function arguments ", kAbort}, true},
    {"UnclosedArgumentAfterOperator", "SIN(1+", 1,
     {"7: Expression ends where an operand is expected ", kAbort, kAbort}, true},
    {"NestedFailureAbortsEveryLevel", "SIN(COS(1,2))", 1,
     {"7: Too many paramters got=2 want=1 ", kAbort, kAbort}, true},
    {"LessAtTheEnd", "1<", 1, {"7: Expression ends where an operand is expected ", kAbort},
     true},
    {"ExponentAtTheEnd", "1E-", 1, {}, false},
    {"NumberTooLong", "1234567890123456789012345678901234567890123456789E-1", 1,
     {"7: Number too long {1234567890123456789012345678901234567890123456789E-1} ", kAbort},
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpressionFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& param) {
                           return std::string(param.param.name);
                         });

// An empty text is not an abort: it is reported, but the type asked for stays as it was and no
// header is written.
TEST_F(ExpressionTest, ZeroLengthLeavesTheTypeUnchanged) {
  EXPECT_EQ(compile("", kTypeString), kTypeString);
  EXPECT_EQ(compile("   ", kTypeNumber), kTypeNumber);
  EXPECT_EQ(record.length, 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{"7: Zero length expression",
                                                   "7: Zero length expression"}));
}

TEST_F(ExpressionTest, CompilerLeavesTheCommandSeparatorsSelected) {
  // Begins with the other set, so that the check below shows the compiler itself switching back.
  context.tokenizer.use_expression_separators();
  compile("1+2", kTypeNumber);
  EXPECT_EQ(context.tokenizer.current_separators(), SeparatorSet::Command);
}

// ---------------------------------------------------------------------------------------
// Values.

struct ValueCase {
  const char* text;
  const char* value;
};

class ExpressionValueTest : public ExpressionTest,
                            public ::testing::WithParamInterface<ValueCase> {};

// Besides value and messages, the depth of the evaluator's stack is compared before and after. The
// stack is shared between calls, so an operator that left a value behind would upset later
// expressions.
TEST_P(ExpressionValueTest, Evaluates) {
  const ValueCase& c = GetParam();
  int top = context.expressions.evaluator.stack().top();
  EXPECT_EQ(value(c.text), c.value) << c.text;
  EXPECT_EQ(messages(), std::vector<std::string>{}) << c.text;
  EXPECT_EQ(context.expressions.evaluator.stack().top(), top) << c.text;
}

// Some results are easy to misread. FIX rounds down (-2.7 gives -3) while INT cuts towards zero
// (-2). RIGHT$ takes a starting position, not a count, so RIGHT$("ABCDE",2) is "BCDE". POS counts
// from the start of the string even when it begins searching later, hence 6 for the second C of
// ABCABC. NUM$ adds a blank, which makes LEN(NUM$(1)) 2; NUM1$ does not. Logical operators and
// comparisons give exactly 1 or 0, whatever their operands. Positions and counts outside a string
// give a shorter or empty result without a message.
const ValueCase kValueCases[] = {
    // Operators.
    {"2*3+4", "number 10"},
    {"2*(3+4)", "number 14"},
    {"8-3-2", "number 3"},
    {"7/2", "number 3.5"},
    {"-2^2", "number 4"},
    {"2^3^2", "number 64"},
    {"2^-1", "number 0.5"},
    {"--2", "number 2"},
    {"ABS(-3)*2", "number 6"},
    {"abs -3", "number 3"},
    {"1.5E-3", "number 0.0015"},
    {"2E+2", "number 200"},
    {"1<2", "number 1"},
    {"2<1", "number 0"},
    {"2<=2", "number 1"},
    {"3>2", "number 1"},
    {"2>=3", "number 0"},
    {"2<>2", "number 0"},
    {"2=2", "number 1"},
    {"0 .OR. 3", "number 1"},
    {"0 .OR. 0", "number 0"},
    {"2 .AND. 0", "number 0"},
    {"2 .AND. 5", "number 1"},
    {"\"AB\"+\"CD\"", "string \"ABCD\""},
    {"\"AB\"=\"AB\"", "number 1"},
    {"\"AB\"=\"AC\"", "number 0"},
    {"\"AB\"<\"AC\"", "number 1"},
    {"\"B\">=\"A\"", "number 1"},
    {"\"AB\"<>\"AB\"", "number 0"},
    {"hello", "string \"HELLO\""},
    {"\"unclosed", "string \"unclosed\""},
    // Built-in functions.
    {"ATN(1)*4", "number 3.1415926535897931"},
    {"COS(0)", "number 1"},
    {"SIN(0)", "number 0"},
    {"TAN(0)", "number 0"},
    {"EXP(0)", "number 1"},
    {"LOG(EXP(2))", "number 2"},
    {"LOG10(1000)", "number 3"},
    {"FIX(2.7)", "number 2"},
    {"FIX(-2.7)", "number -3"},
    {"FIX(-1.5)", "number -2"},
    {"INT(2.7)", "number 2"},
    {"INT(-2.7)", "number -2"},
    {"SQR(3)", "number 9"},
    {"SQRT(16)", "number 4"},
    {"NOT(0)", "number 1"},
    {"NOT(3)", "number 0"},
    {"SGN(-4)", "number -1"},
    {"SGN(0)", "number 0"},
    {"SGN(2)", "number 1"},
    {"VAL(\"2.5\")", "number 2.5"},
    {"VAL(\"x\")", "number 0"},
    {"LEN(\"ABC\")", "number 3"},
    {"LEN(NUM$(1))", "number 2"},
    {"LEFT$(\"ABCDE\",2)", "string \"AB\""},
    {"LEFT$(\"ABC\",9)", "string \"ABC\""},
    {"LEFT$(\"ABC\",-1)", "string \"\""},
    {"RIGHT$(\"ABCDE\",2)", "string \"BCDE\""},
    {"RIGHT$(\"ABCDE\",0)", "string \"ABCDE\""},
    {"RIGHT$(\"ABCDE\",9)", "string \"\""},
    {"SEG$(\"ABCDE\",2,4)", "string \"BCD\""},
    {"SEG$(\"ABCDE\",2.5,4)", "string \"BC\""},
    {"SEG$(\"ABCDE\",0,2)", "string \"AB\""},
    {"SEG$(\"ABCDE\",4,9)", "string \"DE\""},
    {"SEG$(\"ABCDE\",4,2)", "string \"\""},
    {"SEG$(\"ABCDE\",9,12)", "string \"\""},
    {"POS(\"ABCABC\",\"C\",4)", "number 6"},
    {"POS(\"ABC\",\"X\",1)", "number 0"},
    {"POS(\"ABC\",\"B\",0)", "number 2"},
    {"POS(\"ABC\",\"B\",9)", "number 0"},
    {"NUM$(2.5)", "string \"2.5 \""},
    {"NUM1$(2.5)", "string \"2.5\""},
    {"NUM1$(1E6)", "string \"1e+06\""},
    {"CHR$(65)", "string \"A\""},
    {"CHR$(66.9)", "string \"B\""},
    {"CHR$(0)", "string \"\""},
    {"LEN(TIME$())", "number 9"},
    {"RIGHT$(TIME$(),9)", "string \" \""},
    {"LEN(DATE$())", "number 15"},
    {"DEVICE$()", "string \"INTERACTIVE, PC\""},
    {"RND(1)<1", "number 1"},
    {"RND(1)>=0", "number 1"},
    {"XPOS()+YPOS()", "number 0"},
};

// No name function is passed, so these tests are told apart by their position in the table, and
// inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, ExpressionValueTest, ::testing::ValuesIn(kValueCases));

struct PackedCase {
  const char* text;
  std::uint32_t packed;
};

// Some built-ins return a packed 32-bit integer in the bits of the value instead of a double.
// CVTGREY(0.5) takes 0.5 * 255 = 127.5 down to 127, or 7F, in each of the three low bytes under a
// top byte of 01. CVTINT rounds down, so -2.5 becomes -3, or FFFFFFFD.
TEST_F(ExpressionTest, PackedIntegerResults) {
  const PackedCase cases[] = {
      {"CVTGREY(0.5)", 0x017F7F7Fu}, {"CVTGREY(1)", 0x01FFFFFFu}, {"CVTGREY(0)", 0x01000000u},
      {"CVTINT(2.7)", 2u},           {"CVTINT(-2.5)", 0xFFFFFFFDu},
      {"CVTRGB(1,0,0.5)", 0x01FF007Fu},
  };
  for (const PackedCase& c : cases) {
    record.length = 0;
    compile(c.text, kTypeNumber);
    ExprValue value = eval_record();
    // The whole 64 bits are compared, so a negative integer must not be sign-extended into the
    // upper half.
    EXPECT_EQ(value.bits, std::uint64_t{c.packed}) << c.text;  // upper four bytes zero
    // The same value has to survive the direct way from text to result.
    EXPECT_EQ(context.expressions.evaluate_text(c.text).value.bits, std::uint64_t{c.packed});
  }
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

// This form is two words long, the code and a ready value, with no body to run. The position moves
// from 0 to 2, the 77 behind it is not touched, and text and type keep whatever the caller had in
// them.
TEST_F(ExpressionTest, PreconvertedConstantIsReturnedAsItIs) {
  record.append(expr_code::kPreconverted);
  record.append(0x01FF0000u);
  record.append(77);
  int position = 0;
  ExprValue value;
  std::string text = "kept";
  int type = 2;
  context.expressions.evaluator.eval(std::span<const std::uint32_t>(words.data(), 3), position,
                                     value, text, type);
  EXPECT_EQ(value.bits, 0x01FF0000u);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(type, 2);
}

// Reported, but evaluation goes on with the left operand as the result, so a script is not stopped
// by it.
TEST_F(ExpressionTest, DivideByZeroGivesTheDividend) {
  EXPECT_EQ(value("7/0"), "number 7");
  EXPECT_EQ(messages(), std::vector<std::string>{"7: Divide by zero 7 0 "});
}

struct MathErrorCase {
  const char* text;
  const char* value;
  const char* message;
};

TEST_F(ExpressionTest, MathErrorsReportedWithASubstitute) {
  const MathErrorCase cases[] = {
      {"LOG(-1)", "number 0", "7: log: DOMAIN error"},
      {"LOG(0)", "number -1.7976931348623157e+308", "7: log: SING error"},
      {"LOG10(0)", "number -1.7976931348623157e+308", "7: log10: SING error"},
      {"SQRT(-4)", "number 0", "7: sqrt: DOMAIN error"},
      {"(-8)^0.5", "number 0", "7: pow: DOMAIN error"},
      {"0^-1", "number 1.7976931348623157e+308", "7: pow: SING error"},
      {"10^400", "number 1.7976931348623157e+308", "7: pow: OVERFLOW error"},
      {"EXP(1000)", "number 1.7976931348623157e+308", "7: exp: OVERFLOW error"},
  };
  for (const MathErrorCase& c : cases) {
    int before = context.messages.stored_count();
    EXPECT_EQ(value(c.text), c.value) << c.text;
    // The messages of earlier cases are still stored, so a new one must have arrived before the
    // last is compared.
    ASSERT_GT(context.messages.stored_count(), before) << c.text;
    EXPECT_EQ(messages().back(), c.message) << c.text;
  }
}

TEST_F(ExpressionTest, VariablesInExpressions) {
  VariableRef x = context.variables.create_variable("X");
  VariableRef s = context.variables.create_variable("S$");
  context.variables.set_number(x.index, ExprValue::from_number(2.5));
  context.variables.set_string(s.index, "abc");
  EXPECT_EQ(value("x*2"), "number 5");
  EXPECT_EQ(value("s$+\"d\""), "string \"abcd\"");
  EXPECT_EQ(value("LEN(s$)"), "number 3");
}

// The number is reported where a string is expected, and the concatenation leaves the left string
// as it was.
TEST_F(ExpressionTest, NumberAddedToAStringAddsNothing) {
  EXPECT_EQ(value("\"AB\"+1"), "string \"AB\"");
  EXPECT_EQ(messages(), std::vector<std::string>{"7: Expecting string {1} "});
}

// The minus has no meaning for strings, so it is reported and its right operand dropped.
TEST_F(ExpressionTest, StringOperatorsWithoutMeaningKeepTheLeftString) {
  EXPECT_EQ(value("\"AB\"-\"B\""), "string \"AB\"");
  EXPECT_EQ(messages(), std::vector<std::string>{"7: Operator {-} is not valid for strings "});
}

// 400 + 400 characters would make 800; the result is cut to 511 and the cut is reported, not
// silent.
TEST_F(ExpressionTest, StringResultsAreCutAtTheirLongestLength) {
  VariableRef s = context.variables.create_variable("S$");
  context.variables.set_string(s.index, std::string(400, 'a'));
  EvalResult result = context.expressions.evaluate_text("s$+s$");
  EXPECT_EQ(result.text.size(), 511u);
  EXPECT_EQ(messages(), std::vector<std::string>{"7: String too long, cut to 511 characters "});
}

// ---------------------------------------------------------------------------------------
// Ports to other subsystems.

// Fakes of every port but the user functions, which note what they were asked.
struct FakePorts final : DrawingQueries, TextMeasures, GraphScales, NameConversions {
  Point current_point() override { return {1.5, 2.5}; }
  Point page_size() override { return {10, 20}; }
  std::string device_name() override { return "FAKE"; }
  std::optional<NamedRect> find_name(std::string_view name) override {
    // Names reach the port in upper case: the expressions below say box1. From (1, 2) to (4, 8)
    // the rectangle is 3 wide and 6 high.
    return name == "BOX1" ? std::optional<NamedRect>(NamedRect{1, 2, 4, 8}) : std::nullopt;
  }
  Box measure_text(std::string_view text) override {
    measured = text;
    // TWIDTH has to give 5 - (-1) = 6. THEIGHT is the top edge, 2, measured from the baseline and
    // not the full 2.5, and TDEPTH is the bottom edge, -0.5.
    return Box{-1, -0.5, 5, 2};
  }
  Point text_end_point() override { return {3, 4}; }
  double graph_xg(double x) override { return x * 10; }
  double graph_yg(double y) override { return y + 100; }
  std::int32_t cvtcolor(std::string_view name) override {
    colour = name;
    return 0x01FF0000;
  }
  std::int32_t cvtmarker(std::string_view name) override { return name == "DOT" ? -1 : 7; }
  std::int32_t cvtfont(std::string_view name) override { return name == "RM" ? 3 : 0; }
  std::string measured;
  std::string colour;
};

TEST_F(ExpressionTest, BuiltinsReachOtherSubsystemsThroughTheirPorts) {
  FakePorts fake;
  // The port left null is the one for user functions, which this test does not call.
  context.expressions.connect({nullptr, &fake, &fake, &fake, &fake});

  // An unknown name gives a width of 0 without a message, as the empty message list at the end
  // confirms.
  const ValueCase cases[] = {
      {"XPOS()", "number 1.5"},         {"YPOS()", "number 2.5"},
      {"XEND()", "number 3"},           {"YEND()", "number 4"},
      {"PAGEWIDTH()", "number 10"},     {"PAGEHEIGHT()", "number 20"},
      {"TWIDTH(\"ab\")", "number 6"},   {"THEIGHT(\"ab\")", "number 2"},
      {"TDEPTH(\"ab\")", "number -0.5"}, {"XG(2)", "number 20"},
      {"XGRAPH(3)", "number 30"},       {"YG(1)", "number 101"},
      {"YGRAPH(2)", "number 102"},      {"WIDTH(box1)", "number 3"},
      {"HEIGHT(box1)", "number 6"},     {"XMIN(box1)", "number 1"},
      {"XMAX(box1)", "number 4"},       {"YMIN(box1)", "number 2"},
      {"YMAX(box1)", "number 8"},       {"WIDTH(other)", "number 0"},
      {"DEVICE$()", "string \"FAKE\""},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(value(c.text), c.value) << c.text;
  // A quoted text to be measured arrives with its case kept, while the colour name checked further
  // down arrives in upper case.
  EXPECT_EQ(fake.measured, "ab");

  // These built-ins return the port's integer as packed bits: the marker value -1 fills the low 32
  // bits and leaves the upper half zero.
  const PackedCase packed[] = {
      {"CVTCOLOR(\"red\")", 0x01FF0000u},
      {"CVTMARKER(\"dot\")", 0xFFFFFFFFu},
      {"CVTMARKER(\"x\")", 7u},
      {"CVTFONT(\"rm\")", 3u},
  };
  for (const PackedCase& c : packed) {
    record.length = 0;
    compile(c.text, kTypeNumber);
    EXPECT_EQ(eval_record().bits, std::uint64_t{c.packed}) << c.text;
  }
  EXPECT_EQ(fake.colour, "RED");
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(ExpressionTest, UserFunctionsCompileAndCallThroughTheSubroutineTable) {
  // TWICE(x), subroutine 3.
  struct Twice final : UserFunctions {
    // A signature left at its defaults tells the compiler that there is no such function.
    // Parameter types are stored from index 1, not 0.
    SubroutineSignature find_subroutine(std::string_view name) const override {
      SubroutineSignature s;
      if (name == "TWICE") {
        s.number = 3;
        s.parameter_count = 1;
        s.parameter_types[1] = kTypeNumber;
      }
      return s;
    }
    // The contract of a call: the evaluated argument is on top of the shared stack, and the
    // function has to take it off and leave one result in its place.
    void sub_call(int number, ValueStack& stack) override {
      calls.push_back(number);
      double x = stack.number(stack.top()).number();
      stack.pop();
      stack.push_number(ExprValue::from_number(2 * x));
    }
    std::vector<int> calls;
  } twice;
  context.expressions.connect({.functions = &twice});
  // Compiling needs just the signature, and the code refers to the function by its number, not its
  // name.
  EXPECT_EQ(compiled("1+twice(4)", kTypeNumber), "1 { 4 } sub#3 +");
  EXPECT_EQ(value("1+twice(4)"), "number 9");
  // One entry, from the evaluation; the compilation before it did not call the function.
  EXPECT_EQ(twice.calls, (std::vector<int>{3}));
  // A wrong argument count and a missing bracket abort as they do for built-ins, though with
  // slightly different texts.
  EXPECT_EQ(compiled("twice(1,2)", kTypeNumber), "<aborted>");
  EXPECT_EQ(compiled("twice 1", kTypeNumber), "<aborted>");
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "7: Too many U paramters got=2 want=1 ", kAbort,
                            "7: Expecting left bracket after function nameAborting expression "
                            "parsing. "}));
}

// ---------------------------------------------------------------------------------------
// The evaluator's own checks on code it is given.

TEST_F(ExpressionTest, EvaluatorRejectsCodeThatIsNotAnExpression) {
  record.append(5);
  int position = 0;
  ExprValue value = ExprValue::from_number(3);
  std::string text;
  int type = 0;
  context.expressions.evaluator.eval(std::span<const std::uint32_t>(words.data(), 1), position,
                                     value, text, type);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(value.number(), 3);
  EXPECT_EQ(messages(), std::vector<std::string>{"7: PCODE, Expecting expression, v=5 cp=0 "});
}

// The header announces 7 words of body, but with just 4 words handed over only 2 remain. The
// evaluator does not run the fragment; it reports it and moves to the end of what it was given.
TEST_F(ExpressionTest, EvaluatorStaysInsideACutShortRecord) {
  compile("\"ABCDEFGH\"+\"IJ\"", kTypeString);
  // Give the evaluator the record without its last words: the length word then points past it.
  int position = 0;
  ExprValue value;
  std::string text;
  int type = 0;
  context.expressions.evaluator.eval(std::span<const std::uint32_t>(words.data(), 4), position,
                                     value, text, type);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"7: Expression runs past the end of its record 0 "});
}

// After a header announcing two words come the unknown code 150 and a plus with no operands. The
// first is reported and skipped, the second is reported too, and the stack ends at the height it
// had.
TEST_F(ExpressionTest, EvaluatorReportsUnknownCodesAndMissingOperands) {
  const std::vector<std::uint32_t> code = {1, 2, 150, 11};
  int position = 0;
  ExprValue value;
  std::string text;
  int type = 0;
  int top = context.expressions.evaluator.stack().top();
  context.expressions.evaluator.eval(code, position, value, text, type);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(context.expressions.evaluator.stack().top(), top);
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "7: Unrecognezed pcode exp prim 150 at position=2 ",
                            "7: Expression stack underflow at code 11 "}));
}

// An empty body leaves no result on the stack. Taking one anyway would remove the 5 that belongs
// to the caller, so the evaluator has to compare with the height at which it started.
TEST_F(ExpressionTest, EvaluatorNeverTakesItsCallersValues) {
  ValueStack& stack = context.expressions.evaluator.stack();
  stack.push_number(ExprValue::from_number(5));  // a caller's item
  const std::vector<std::uint32_t> empty_body = {1, 0};
  int position = 0;
  ExprValue value;
  std::string text;
  int type = 0;
  context.expressions.evaluator.eval(empty_body, position, value, text, type);
  EXPECT_EQ(stack.top(), 1);
  EXPECT_EQ(stack.number(1).number(), 5);
  EXPECT_EQ(messages(), std::vector<std::string>{"7: Stack stuffed up in EVAL -1 "});
  stack.pop();
}

TEST_F(ExpressionTest, LongExpressionsAreReported) {
  // The body has 1001 words: a constant of three, written over the first of the pluses, and 998
  // pluses that remain. The length is only reported; the expression is still run and gives 1.
  std::vector<std::uint32_t> code = {1, 1001};
  for (int i = 0; i < 1001; ++i) code.push_back(61);  // prefix plus does nothing
  code[2] = 2;
  DoubleWords one = encode_double(1);
  code[3] = one.low;
  code[4] = one.high;
  int position = 0;
  ExprValue value;
  std::string text;
  int type = 0;
  context.expressions.evaluator.eval(code, position, value, text, type);
  EXPECT_EQ(value.number(), 1);
  EXPECT_EQ(messages(), std::vector<std::string>{"7: Expession is suspiciously long 1001 "});
}

// ---------------------------------------------------------------------------------------
// Limits: nothing is read or written past a buffer, whatever the text.

TEST_F(ExpressionTest, ManyPendingOperatorsAreRefused) {
  std::string text = "1";
  for (int i = 0; i < 60; ++i) text += "+(1";
  compile(text, kTypeNumber);
  EXPECT_EQ(record.length, 0);
  EXPECT_EQ(messages().front(), "7: Expression too complex, more than 49 operators pending ");
}

// Prefix operators wait for the operand that follows them all, so 80 in a row overfill the same
// list without a bracket in sight.
TEST_F(ExpressionTest, ManyPendingPrefixOperatorsAreRefused) {
  compile(std::string(80, '-') + "1", kTypeNumber);
  EXPECT_EQ(record.length, 0);
  EXPECT_EQ(messages().front(), "7: Expression too complex, more than 49 operators pending ");
}

// Two separate limits. The first text is stopped by the number of tokens a line may have, before
// its code is written. The second has few tokens but needs 2 + 12 * 3 + 11 = 49 words in a record
// of 40.
TEST_F(ExpressionTest, ExpressionLongerThanTheRecordIsRefused) {
  std::string text = "1";
  for (int i = 0; i < 200; ++i) text += "+1";  // 201 constants of 3 words
  compile(text, kTypeNumber);
  EXPECT_EQ(record.length, 0);
  EXPECT_FALSE(record.overflowed);
  EXPECT_EQ(messages().front(), "7: Too many tokens in line, the rest is ignored {1} ");
  messages();

  std::array<std::uint32_t, 40> small{};
  RecordBuffer short_record{small};
  int type = kTypeNumber;
  context.expressions.compiler.polish("1+2+3+4+5+6+7+8+9+10+11+12", short_record, type);
  EXPECT_EQ(short_record.length, 0);
  // A failure for lack of room counts as an abort like the others: length back to 0, type cleared,
  // and the abort line last.
  EXPECT_EQ(type, kTypeNothing);
  EXPECT_EQ(messages().back(), kAbort);
  EXPECT_EQ(messages()[messages().size() - 2],
            "7: Expression too long, no room in its buffer of 40 words ");
}

// An argument is compiled in a buffer of its own with 100 words. The 41 constants alone need 123,
// so it is refused whatever room the record has.
TEST_F(ExpressionTest, LongFunctionArgumentIsRefused) {
  std::string text = "SIN(1";
  for (int i = 0; i < 40; ++i) text += "+1";  // more than 100 words in one argument
  text += ")";
  compile(text, kTypeNumber);
  EXPECT_EQ(record.length, 0);
  EXPECT_EQ(messages().front(), "7: Expression too long, no room in its buffer of 100 words ");
}

TEST_F(ExpressionTest, DeepNestingNeverCrashes) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "SIN(";
  text += "0";
  text += std::string(120, ')');
  compile(text, kTypeNumber);  // too long for the token area, refused
  EXPECT_EQ(record.length, 0);
  messages();

  // The innermost argument takes 5 words, and each SIN adds its code and a new two-word header: 5
  // + 40 * 3 = 125, more than an argument's buffer holds.
  text.clear();
  for (int i = 0; i < 40; ++i) text += "SIN(";
  text += "1";
  text += std::string(40, ')');
  EXPECT_EQ(value(text), "error");  // the nested arguments outgrow their buffers
  text.clear();
  // ABS is a prefix operator of one word and SQRT adds three, so ten pairs come to 5 + 10 * 4 = 45
  // words, which fits.
  for (int i = 0; i < 10; ++i) text += "ABS(SQRT(";
  text += "1";
  text += std::string(20, ')');
  EXPECT_EQ(value(text), "number 1");
}

// Open brackets with no operator in front of them do not use up the allowance of 49 pending
// operators, so 60 of them are accepted.
TEST_F(ExpressionTest, DeepBracketsEvaluate) {
  std::string text = std::string(60, '(') + "2" + std::string(60, ')') + "*3";
  EXPECT_EQ(value(text), "number 6");
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

// With 90 constants and no operator, nothing is ever taken off the stack. Evaluation stops at the
// first value that does not fit, with a single message, yet the position still moves past the
// expression and the stack is emptied, so the caller can go on.
TEST_F(ExpressionTest, ValueStackFullIsRefused) {
  // More operands than the stack holds; the compiler cannot keep that many pending, so the
  // code is built by hand.
  std::vector<std::uint32_t> code = {1, 0};
  DoubleWords one = encode_double(1);
  for (int i = 0; i < 90; ++i) {
    code.push_back(2);
    code.push_back(one.low);
    code.push_back(one.high);
  }
  // Filled in last: the length counts the words after the two of the header, here 90 * 3 = 270.
  code[1] = static_cast<std::uint32_t>(code.size() - 2);
  int position = 0;
  ExprValue value;
  std::string out;
  int type = 0;
  context.expressions.evaluator.eval(code, position, value, out, type);
  EXPECT_EQ(context.expressions.evaluator.stack().top(), 0);
  EXPECT_EQ(position, static_cast<int>(code.size()));
  EXPECT_EQ(messages(), std::vector<std::string>{"7: Expression stack full, more than 84 values "});
}

TEST_F(ExpressionTest, AnyTextCompilesWithinItsBuffers) {
  // A mixture of awkward pieces; each must compile or be refused without touching memory
  // outside the buffers (the sanitizers watch).
  const char* pieces[] = {"(", ")", "+", "-", "E", "1E", "\"", ",", "SIN", "LEFT$", "<", ">",
                          "=", "^", ".AND.", "@", "x$", "2", "TIME$", "ABS", " "};
  std::string text;
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  unsigned seed = 12345;
  for (int round = 0; round < 300; ++round) {
    text.clear();
    int count = 1 + static_cast<int>(seed % 40);
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Takes the upper half of the number, because the low bits of this kind of generator repeat
      // after a short period.
      text += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
    }
    record.length = 0;
    // Cycles through the three types a caller can ask for: 0, 1 or 2.
    int type = static_cast<int>(seed % 3);
    context.expressions.compiler.polish(text, record, type);
    ASSERT_LE(record.length, static_cast<int>(words.size()));
    // A length of 0 means that the text was refused, so there is nothing to run.
    if (record.length > 0) {
      int position = 0;
      ExprValue value;
      std::string out;
      int out_type = 0;
      context.expressions.evaluator.eval(
          std::span<const std::uint32_t>(words.data(), static_cast<std::size_t>(record.length)),
          position, value, out, out_type);
      // Even when evaluation reports errors, it has to consume exactly the words the compiler
      // wrote and leave the stack empty; a command's later operands would otherwise be read from
      // the wrong place.
      EXPECT_EQ(position, record.length) << text;
      EXPECT_EQ(context.expressions.evaluator.stack().top(), 0) << text;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The reader every walk over expression code goes through.

struct OperandCase {
  const char* name;
  std::vector<std::uint32_t> words;
  int at;
  ExprOperand::Form form;
  int word_count;
};

// The length of a compiled operand includes its two header words, so {1, 2, 3, 5} counts 4 and the
// 99 behind it belongs to something else. The faulty forms are told apart by what is missing: the
// start lies outside, the word does not begin an expression, the header is incomplete, or the body
// is.
TEST(ExprReaderTest, OperandFormsAndTheirLengths) {
  const OperandCase cases[] = {
      {"compiled", {1, 2, 3, 5, 99}, 0, ExprOperand::Form::Compiled, 4},
      {"compiled at its record's end", {7, 1, 2, 3, 5}, 1, ExprOperand::Form::Compiled, 4},
      {"empty body", {1, 0}, 0, ExprOperand::Form::Compiled, 2},
      {"pre-converted", {8, 0x01FF0000u}, 0, ExprOperand::Form::Preconverted, 2},
      {"outside the record", {1, 0}, 2, ExprOperand::Form::Missing, 0},
      {"before the record", {1, 0}, -1, ExprOperand::Form::Missing, 0},
      {"no expression", {42, 0}, 0, ExprOperand::Form::NotExpression, 0},
      {"length word cut off", {1}, 0, ExprOperand::Form::HeaderCut, 0},
      {"value word cut off", {8}, 0, ExprOperand::Form::HeaderCut, 0},
      {"body past the record", {1, 5, 3, 5}, 0, ExprOperand::Form::Overrun, 0},
  };
  for (const OperandCase& c : cases) {
    const ExprOperand operand = read_operand(c.words, c.at);
    EXPECT_EQ(operand.form, c.form) << c.name;
    EXPECT_EQ(operand.word_count(), c.word_count) << c.name;
    // The end is held at the end of the record, so a caller can step past the damaged operand
    // without leaving the words.
    if (c.form == ExprOperand::Form::Overrun) {
      EXPECT_EQ(operand.end, static_cast<int>(c.words.size())) << c.name;
    }
  }
}

TEST(ExprReaderTest, BodyItemsInOrderWithTheirOperands) {
  const DoubleWords half = encode_double(0.5);
  // num(4) 0.5 * { "AB" } LEN sub#3 ?7 $<
  std::vector<std::uint32_t> words = {1, 0, 3, 4, 2, half.low, half.high, 13, 1, 2, 5, 0, 80,
                                      203, 7, 37};
  // The two upper bytes stay zero and end the string, so two characters need no further word.
  words[11] = 'A' | ('B' << 8);
  words[12] = builtin_code(static_cast<int>(Builtin::Len));
  // Set once the list is complete: 16 words less the two of the header.
  words[1] = static_cast<std::uint32_t>(words.size() - 2);
  const ExprOperand operand = read_operand(words, 0);
  ASSERT_EQ(operand.form, ExprOperand::Form::Compiled);
  using K = ExprItem::Kind;
  // Nine items come out, because a nested header is an item by itself and the reader then goes on
  // into its body, giving "AB" as the next one. An unknown code is handed over as an item too and
  // does not end the walk.
  std::vector<ExprItem> items;
  for (ExprBodyReader reader(words, operand); reader.more();) items.push_back(reader.next());
  ASSERT_EQ(items.size(), 9u);
  const K kinds[] = {K::NumberVariable, K::Number, K::NumberOperator, K::Nested, K::String,
                     K::Builtin, K::Subroutine, K::Unknown, K::StringOperator};
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].kind, kinds[i]) << i;
  EXPECT_EQ(items[0].index, 4);
  EXPECT_EQ(items[1].number, 0.5);
  EXPECT_EQ(items[2].op, Operator::Multiply);
  EXPECT_EQ(items[3].at, 8);
  // The nested header stands at word 8 and announces 2 words, so its argument ends before word 12,
  // where the function's code stands.
  EXPECT_EQ(items[3].nested_end, 12);
  EXPECT_EQ(items[4].text, "AB");
  EXPECT_EQ(items[5].index, static_cast<int>(Builtin::Len));
  EXPECT_EQ(items[6].index, 3);
  // Subroutine codes start at 200, so 203 is number 3.
  EXPECT_EQ(items[7].code, 7u);
  EXPECT_EQ(items[8].op, Operator::Less);
}

// The missing words do exist in the record but belong to whatever follows the body, so they must
// not be read as part of the item. After the cut item the reader is finished.
TEST(ExprReaderTest, OperandWordsPastTheBodyEndAreCutShort) {
  const DoubleWords one = encode_double(1);
  // The length leaves the constant's high word and the variable's index outside the body.
  const std::vector<std::uint32_t> constant = {1, 2, 2, one.low, one.high};
  const std::vector<std::uint32_t> variable = {1, 1, 3, 0};
  for (const auto& words : {constant, variable}) {
    ExprBodyReader reader(words, read_operand(words, 0));
    ASSERT_TRUE(reader.more());
    EXPECT_EQ(reader.next().kind, ExprItem::Kind::CutShort);
    EXPECT_FALSE(reader.more());
  }
}

struct LoneCase {
  const char* name;
  std::vector<std::uint32_t> words;
  int at;
  LoneNumber::Kind kind;
  int end;
};

// A lone number is a body holding a single constant (length 3) or a single numeric variable
// (length 2) and nothing else. Both the length word and the real size of the record have to allow
// it; in any doubtful case the answer is None and the caller takes the ordinary way.
TEST(ExprReaderTest, LoneNumbersAreToldFromTheirFirstWords) {
  const DoubleWords two = encode_double(2.5);
  using K = LoneNumber::Kind;
  const LoneCase cases[] = {
      {"constant", {1, 3, 2, two.low, two.high}, 0, K::Constant, 5},
      {"constant after other words", {9, 9, 1, 3, 2, two.low, two.high, 7}, 2, K::Constant, 7},
      {"variable", {1, 2, 3, 4}, 0, K::Variable, 4},
      {"variable and an operator", {1, 3, 3, 4, 13}, 0, K::None, 0},
      {"constant and a variable", {1, 5, 2, two.low, two.high, 3, 4}, 0, K::None, 0},
      {"constant cut short by its length", {1, 2, 2, two.low, two.high}, 0, K::None, 0},
      {"variable cut short by its length", {1, 1, 3, 4}, 0, K::None, 0},
      {"constant past the record", {1, 3, 2, two.low}, 0, K::None, 0},
      {"variable past the record", {1, 2, 3}, 0, K::None, 0},
      {"string variable", {1, 2, 4, 4}, 0, K::None, 0},
      {"pre-converted", {8, 5, 0, 0}, 0, K::None, 0},
      {"before the record", {1, 2, 3, 4}, -1, K::None, 0},
      {"outside the record", {1, 2, 3, 4}, 4, K::None, 0},
  };
  for (const LoneCase& c : cases) {
    const LoneNumber lone = read_lone_number(c.words, c.at);
    EXPECT_EQ(lone.kind, c.kind) << c.name;
    // With no lone number found, the remaining fields are not compared.
    if (c.kind == K::None) continue;
    EXPECT_EQ(lone.end, c.end) << c.name;
    if (c.kind == K::Constant) {
      EXPECT_EQ(lone.number, 2.5) << c.name;
    } else {
      EXPECT_EQ(lone.index, 4) << c.name;
    }
  }
}

TEST_F(ExpressionTest, LoneNumbersGiveWhatTheirBodyWould) {
  // A lone constant or variable is read straight off; with the stack full it runs as a body,
  // which refuses it.
  const DoubleWords two = encode_double(2.5);
  // Stored by index, matching the 4 in the variable's code; no name is needed because the code is
  // built by hand.
  context.variables.set_number(4, ExprValue::from_number(-7));
  const std::vector<std::uint32_t> constant = {1, 3, 2, two.low, two.high};
  const std::vector<std::uint32_t> variable = {1, 2, 3, 4};
  Evaluator& evaluator = context.expressions.evaluator;
  for (const auto& code : {constant, variable}) {
    const double expected = code == constant ? 2.5 : -7;
    int position = 0;
    EXPECT_EQ(evaluator.eval_number(code, position), expected);
    EXPECT_EQ(position, static_cast<int>(code.size()));
    position = 0;
    ExprValue value;
    // Text and type begin with values of another kind, to show that a lone number resets both,
    // unlike a pre-converted value, which leaves them as they are.
    std::string text = "old";
    int type = kTypeString;
    evaluator.eval(code, position, value, text, type);
    EXPECT_EQ(value.number(), expected);
    EXPECT_EQ(text, "");
    EXPECT_EQ(type, kTypeNumber);
  }
  EXPECT_EQ(messages(), std::vector<std::string>{});

  ValueStack& stack = evaluator.stack();
  while (!stack.full()) stack.push_number(ExprValue::from_number(9));
  const int full = stack.top();
  for (const auto& code : {constant, variable}) {
    int position = 0;
    // A refused number counts as 0, but the position still moves past its words, and the caller's
    // values on the stack are untouched.
    EXPECT_EQ(evaluator.eval_number(code, position), 0);
    EXPECT_EQ(position, static_cast<int>(code.size()));
    EXPECT_EQ(stack.top(), full);
  }
  // One message for each of the two forms, the same text as an ordinary body gives.
  EXPECT_EQ(messages(),
            std::vector<std::string>(2, "7: Expression stack full, more than 84 values "));
  // The values pushed by the test itself have to be taken off again.
  stack.set_top(0);
}

// An operand of numbers, numeric variables and number operators decodes into a number
// program whose run gives what the evaluation of its words gives (the same bits, the same
// messages); anything else is not decoded.
TEST_F(ExpressionTest, NumberProgramsRunAsTheirWords) {
  struct Case {
    const char* text;
    bool decodes;
  };
  // The step counts follow from fusing an operand with the operator after it. In a*a the first a
  // is one step and the multiplication by the second a another, so six products and five additions
  // make 6 * 2 + 5 = 17, while five products and four additions make 14.
  const Case cases[] = {
      {"7", true},
      {"a", true},
      {"a+b*2-(c-a)/4", true},
      {"-a", false},          // a prefix operator is a built-in
      {"a/0", true},          // reports on every run
      {"a^2.5", true},
      {"a>b .and. b<>c", true},
      {"abs(a)", false},
      {"len(\"xy\")+1", false},
      {"\"text\"", false},
      {"a*a+a*a+a*a+a*a+a*a+a*a", false},  // 17 steps: longer than a program holds
      {"a*a+a*a+a*a+a*a+a*a", true},       // 14 steps
      {"a+b+c+a+b+c+a+b+c+a+b+c+a+b+c", true},  // each variable after the first fused
      {"(a-b)*(c-2)-(a*b)+3-b*2", true},         // every operator after every operand kind
      {"a-2*b+(a^b)/(b-a)-(a/2)", true},
      {"2-a", true},
      {"b*0.5", true},        // a product alone
      {"c-b*2.5+a*3", true},  // products taken by the operator below them
      {"a*b*2-(2*b)", true},
      {"z+1", true},  // a variable never set
      {"a-(b-1)*(c<2)", true},    // a variable and a constant pushed as one
      {"(a/0)+(b^0.5)", true},
  };
  for (const char* set : {"a = 3", "b = -1.5", "c = 1e300"}) value(set);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    record.length = 0;
    compile(c.text, kTypeNumber);
    const std::span<const std::uint32_t> code(words.data(),
                                              static_cast<std::size_t>(record.length));
    // Decoded with the global numbers the variables are read in place; without, through
    // the variables' checks: both run as the words do.
    for (const ExprValue* globals :
         {static_cast<const ExprValue*>(nullptr), context.variables.global_numbers()}) {
      NumberProgram program;
      ASSERT_EQ(program.decode(code, 0, globals), c.decodes);
      if (!c.decodes) continue;
      EXPECT_EQ(program.end(), record.length);
      // The messages from `first` on.
      auto since = [this](std::size_t first) {
        // Messages are not cleared between runs, so each run is judged by what was added after its
        // own starting count.
        std::vector<std::string> all = messages();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(first),
                                        all.end());
      };
      const std::size_t before_words = messages().size();
      const ExprValue expected = eval_record();
      const std::vector<std::string> expected_messages = since(before_words);
      const std::size_t before_program = messages().size();
      ExprValue ran;
      ASSERT_TRUE(context.expressions.evaluator.run_number_program(program, ran));
      // Compared as bits, because a NaN would not equal itself as a double and zeros of different
      // sign would look the same.
      EXPECT_EQ(ran.bits, expected.bits);
      EXPECT_EQ(since(before_program), expected_messages);
    }
  }
  // A nested argument header belongs to a function call: a body with one is not decoded, also
  // when it holds nothing else (the words' run reports such a body when it is long).
  const DoubleWords two = encode_double(2);
  const std::vector<std::uint32_t> nested = {1, 5, 2, two.low, two.high, 1, 0};
  NumberProgram with_header;
  EXPECT_FALSE(with_header.decode(nested, 0));
  // A program is never run on a stack without room for it: the words are run and report.
  NumberProgram program;
  record.length = 0;
  // As words this holds a, b and 2 on the stack at the same time, one more than the two places
  // left free below.
  compile("a+b*2", kTypeNumber);
  ASSERT_TRUE(program.decode(
      std::span<const std::uint32_t>(words.data(), static_cast<std::size_t>(record.length)), 0));
  ValueStack& stack = context.expressions.evaluator.stack();
  while (stack.top() < ValueStack::kCapacity - 2) stack.push_number(ExprValue{});
  ExprValue ran;
  // Declining is an answer, not an error: the caller is expected to run the words instead, and
  // they give the message about the full stack.
  EXPECT_FALSE(context.expressions.evaluator.run_number_program(program, ran));
  stack.push_number(ExprValue{});
  stack.push_number(ExprValue{});
  EXPECT_FALSE(context.expressions.evaluator.run_number_program(program, ran));
  stack.set_top(0);
}

// Each take function moves the reader only when the next item is of its kind and complete.
// Otherwise it returns false and the position stays, so a caller can try one kind after another
// and fall back to next().
TEST(ExprReaderTest, NumberItemsAreTakenOnlyWhenWhole) {
  const DoubleWords half = encode_double(0.5);
  // i 0.5 * "A", then a variable whose index lies past the body's end.
  std::vector<std::uint32_t> words = {1, 0, 3, 4, 2, half.low, half.high, 13, 5, 'A', 3, 9};
  // One less than the true body, which leaves the last variable's index outside it.
  words[1] = static_cast<std::uint32_t>(words.size() - 3);
  ExprBodyReader reader(words, read_operand(words, 0));
  int index = 0;
  double number = 0;
  Operator op = Operator::Add;
  EXPECT_FALSE(reader.take_number_constant(number));
  EXPECT_FALSE(reader.take_number_operator(op));
  ASSERT_TRUE(reader.take_number_variable(index));
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(reader.take_number_variable(index));
  ASSERT_TRUE(reader.take_number_constant(number));
  EXPECT_EQ(number, 0.5);
  ASSERT_TRUE(reader.take_number_operator(op));
  EXPECT_EQ(op, Operator::Multiply);
  // A string constant is no number item: nothing moves, and next() reads it.
  EXPECT_FALSE(reader.take_number_operator(op));
  EXPECT_FALSE(reader.take_number_constant(number));
  EXPECT_EQ(reader.next().kind, ExprItem::Kind::String);
  EXPECT_FALSE(reader.take_number_variable(index));
  EXPECT_EQ(reader.next().kind, ExprItem::Kind::CutShort);
  EXPECT_FALSE(reader.more());
}

// Worked by hand: 10 - 6 + 4 - 1 = 7; 8 - 2 * 3 = 2; and SEG$ takes characters 2 to 3 of a12345,
// so 3 + 12 = 15. A number lost or swapped at the change between the two stacks would alter the
// subtraction results.
TEST_F(ExpressionTest, NumbersHandedOverToTheSharedStackKeepTheirOrder) {
  // Numbers first, then what only the shared stack runs (strings, built-ins), then numbers.
  EXPECT_EQ(value("10-2*3+LEN(\"abcd\")-1"), "number 7");
  EXPECT_EQ(value("2^3-LEN(LEFT$(\"abcdef\", 1+1))*3"), "number 2");
  EXPECT_EQ(value("1+2+VAL(SEG$(\"a12345\", 2, 1+2))"), "number 15");
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(ExpressionTest, NumberRunNearAFullStackIsRefusedAsBefore) {
  // A caller holds all but two places: a third number fills nothing and is refused.
  ValueStack& stack = context.expressions.evaluator.stack();
  while (stack.top() < ValueStack::kCapacity - 2) stack.push_number(ExprValue::from_number(9));
  const int caller_top = stack.top();
  // Needs exactly the two free places, so it still works.
  EXPECT_EQ(value("1+2"), "number 3");
  record.length = 0;
  // The brackets keep 1, 2, 3 and 4 waiting together, which is more than fits. The result is 0
  // with one message, and the caller's height is kept.
  compile("1+(2+(3+4))");
  EXPECT_EQ(eval_record().number(), 0);
  EXPECT_EQ(stack.top(), caller_top);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"7: Expression stack full, more than 84 values "});
  stack.set_top(0);
}

TEST(FunctionTableTest, LooksUpEveryRowByItsName) {
  for (const BuiltinFunction& row : builtin_functions())
    EXPECT_EQ(&find_builtin(row.name), &row) << row.name;
  EXPECT_EQ(find_builtin("SINE").id, Builtin::None);
  EXPECT_EQ(find_builtin("sin").id, Builtin::None);  // names arrive upper-cased
  // Two spellings of one function are separate rows that share an id.
  EXPECT_EQ(find_builtin("XG").id, find_builtin("XGRAPH").id);
  // Ties the table to the number expected in the code words of LEFT$ above.
  EXPECT_EQ(builtin_code(find_builtin("LEFT$").id_number()), 71u);
  // Parameter types are counted from 1, so this is the first argument of POS.
  EXPECT_EQ(find_builtin("POS").parameter_types[1], kTypeString);
}

}  // namespace
}  // namespace kvel::testing
