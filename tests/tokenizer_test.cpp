// The tokenizer: both separator sets, quotes, comments, the token limits, and the graph
// splitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tokenizer.h"
#include "low_layers.h"

namespace kvel::testing {
namespace {

// Checks how the tokenizer cuts a line into upper-cased tokens, how it reports lines that exceed
// its limits, and how the separate word splitter behaves. Each test gets a fresh set of low
// layers. A test picks a separator set on the shared tokenizer, passes it a line and a table to
// fill, then reads back the table and the stored messages. Two parameterized suites run the tables
// of ordinary cases, and the single tests cover indices, the starting state and overflow.
struct TokenizerTest : ::testing::Test {
  LowLayers low;
  // Bound to a member of low, so low has to be declared before it.
  Tokenizer& tokenizer = low.tokenizer;
  // Default size: FullTextAreaStopsTheLine relies on its text area holding kCommandTokenText
  // bytes.
  TokenTable table;

  // The line number set here is the "3: " that starts the expected messages.
  void SetUp() override { low.messages.set_line(3); }

  // Tokens are numbered from 1 to count(); index 0 is not a token.
  std::vector<std::string> tokens_of(const TokenTable& t) {
    std::vector<std::string> out;
    for (int i = 1; i <= t.count(); ++i) out.emplace_back(t.token(i));
    return out;
  }
  std::vector<std::string> messages() const { return low.stored_messages(); }
};

struct TokenCase {
  const char* name;
  SeparatorSet separators;
  std::string_view line;
  std::vector<std::string> tokens;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class TokenizeCaseTest : public TokenizerTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenizeCaseTest, Tokens) {
  const TokenCase& c = GetParam();
  // The separator set is state of the tokenizer and not an argument of tokenize, so it must be
  // chosen before the call.
  if (c.separators == SeparatorSet::Command)
    tokenizer.use_command_separators();
  else
    tokenizer.use_expression_separators();
  EXPECT_TRUE(tokenizer.tokenize(c.line, table));
  EXPECT_EQ(tokens_of(table), c.tokens) << c.line;
  // None of these lines may leave a message, not even the one with an unclosed quote.
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

using S = SeparatorSet;
// The same text can give different tokens under the two sets: x=y+1 is one token for Command and
// five for Expression. Lines with a zero byte are given as a string_view with an explicit length,
// because a plain literal would end at that byte.
const TokenCase kTokenCases[] = {
    {"CommandWords", S::Command, "amove 2 3", {"AMOVE", "2", "3"}},
    {"DosLineEndIsABlank", S::Command, "box 2 2 fill red\r", {"BOX", "2", "2", "FILL", "RED"}},
    {"DosLineEndInAnExpression", S::Expression, "x+1\r", {"X", "+", "1"}},
    {"QuotedTextKeepsCaseAndBlanks", S::Command, "text \"Hello World\" !comment",
     {"TEXT", "\"Hello World\""}},
    {"CommandKeepsExpressionWhole", S::Command, "x=y+1", {"X=Y+1"}},
    {"ExpressionCutAtOperators", S::Expression, "x=y+1", {"X", "=", "Y", "+", "1"}},
    {"CommentWithoutBlank", S::Command, "set hei 0.3!comment", {"SET", "HEI", "0.3"}},
    {"QuotedPartInsideAWord", S::Command, "a\"bc d\"e", {"A\"bc d\"E"}},
    {"ExponentIsCut", S::Expression, "1e-5", {"1E", "-", "5"}},
    {"EmptyLine", S::Command, "", {}},
    {"BlanksOnly", S::Command, "   \t  ", {}},
    {"CommentOnly", S::Command, "! all comment", {}},
    {"TabsSeparate", S::Command, "\tbox\t1\t\t2 ", {"BOX", "1", "2"}},
    {"BangInsideQuotesStays", S::Command, "text \"a!b\" c", {"TEXT", "\"a!b\"", "C"}},
    {"UnclosedQuoteTakesTheRest", S::Command, "text \"open end  x", {"TEXT", "\"open end  x"}},
    {"SeparatorsAreTokensOfTheirOwn", S::Expression, "f(a,b)*-2",
     {"F", "(", "A", ",", "B", ")", "*", "-", "2"}},
    {"BlanksOnlySeparateExpressions", S::Expression, "1 + 2", {"1", "+", "2"}},
    {"QuotedStringIsOneExpressionToken", S::Expression, "\"a+b\"+c", {"\"a+b\"", "+", "C"}},
    {"DottedOperatorNeedsBlanks", S::Expression, "a .and. b", {"A", ".AND.", "B"}},
    {"HighBytesNeverSeparate", S::Expression, "a\xe9+b", {"A\xe9", "+", "B"}},
    {"TrailingNewlineRemoved", S::Command, "amove 1 2\n", {"AMOVE", "1", "2"}},
    {"NewlineTokenDropped", S::Command, "amove 1 2 \n", {"AMOVE", "1", "2"}},
    {"ZeroByteEndsTheText", S::Command, std::string_view("a b\0c", 5), {"A", "B"}},
    {"ZeroByteEndsAToken", S::Expression, std::string_view("ab\0+c", 5), {"AB"}},
    {"ZeroByteEndsAQuote", S::Command, std::string_view("t \"a b\0c\" d", 11), {"T", "\"a b"}},
    {"ZeroByteFirst", S::Command, std::string_view("\0amove", 6), {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TokenizeCaseTest, ::testing::ValuesIn(kTokenCases),
                         [](const ::testing::TestParamInfo<TokenCase>& param) {
                           // The name becomes part of the test's name, so googletest needs it
                           // unique and free of blanks and punctuation.
                           return std::string(param.param.name);
                         });

TEST_F(TokenizerTest, IndicesOutsideTheTokensGiveABlank) {
  tokenizer.use_command_separators();
  tokenizer.tokenize("amove 2 3", table);
  EXPECT_EQ(table.token(0), " ");
  EXPECT_EQ(table.token(4), " ");
  EXPECT_STREQ(table.c_str(5), " ");
  EXPECT_STREQ(table.c_str(1), "AMOVE");
  // Filling the table again drops the earlier tokens: index 1, AMOVE before, now gives the blank.
  tokenizer.tokenize("", table);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.token(1), " ");
}

TEST_F(TokenizerTest, StartsWithTheExpressionSet) {
  LowLayers fresh;
  EXPECT_EQ(fresh.tokenizer.current_separators(), SeparatorSet::Expression);
}

// Passing 280 tokens is reported but does not stop the line: 283 tokens give three messages, and
// all 283 are kept. The table is made large enough that its own limits don't come first.
TEST_F(TokenizerTest, MoreThan280TokensAreReportedOneByOne) {
  TokenTable roomy(500, 2000);
  std::string line;
  for (int i = 0; i < 283; ++i) line += "a ";
  tokenizer.use_command_separators();
  EXPECT_TRUE(tokenizer.tokenize(line, roomy));
  EXPECT_EQ(roomy.count(), 283);
  const std::string text = "3: Subscript out of range in tokenizer (use shorter lines) ";
  EXPECT_EQ(messages(), (std::vector<std::string>{text, text, text}));
}

// Here the table's text area runs out, which ends the line with a single message naming the first
// token that did not fit.
TEST_F(TokenizerTest, FullTextAreaStopsTheLine) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += "ab ";
  tokenizer.use_command_separators();
  EXPECT_FALSE(tokenizer.tokenize(line, table));
  EXPECT_EQ(table.count(), kCommandTokenText / 3);  // three bytes per token
  EXPECT_EQ(messages(),
            std::vector<std::string>{"3: Too many tokens in line, the rest is ignored {AB} "});
}

// With four slots, E and F are dropped. A single token too long for the table is left out whole,
// not cut, and its message shows just the first 30 characters.
TEST_F(TokenizerTest, FullSlotsStopTheLine) {
  TokenTable bigfile(kBigfileTokenSlots, kBigfileTokenText);
  TokenTable few(4, 100);
  tokenizer.use_command_separators();
  EXPECT_FALSE(tokenizer.tokenize("a b c d e f", few));
  EXPECT_EQ(tokens_of(few), (std::vector<std::string>{"A", "B", "C", "D"}));
  std::string line(400, 'x');
  EXPECT_FALSE(tokenizer.tokenize(line, bigfile));
  EXPECT_EQ(bigfile.count(), 0);
  EXPECT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages().back(), "3: Too many tokens in line, the rest is ignored {" + std::string(30, 'X') + "} ");
}

struct SplitCase {
  const char* name;
  const char* text;
  std::vector<std::string> words;
  int stop;  // offset of the word it stopped at, -1 for the end of the text
};

class SplitWordsTest : public TokenizerTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitWordsTest, Words) {
  const SplitCase& c = GetParam();
  std::optional<std::size_t> stop = tokenizer.split_words(c.text, table);
  EXPECT_EQ(tokens_of(table), c.words);
  // An offset of 0 is a real stop, so the end of the text is mapped to -1.
  EXPECT_EQ(stop ? static_cast<int>(*stop) : -1, c.stop);
}

// Offsets count from 0 and point at the stopping character itself: in the title case the five
// letters and a blank put the quote at 6.
const SplitCase kSplitCases[] = {
    {"AllSeparators", "xaxis min 0,max=10\tdticks 2\nlog", {"XAXIS", "MIN", "0", "MAX", "10",
                                                            "DTICKS", "2", "LOG"}, -1},
    {"RunsMakeNoEmptyWords", "  a ,, = b  ", {"A", "B"}, -1},
    {"StopsAtQuote", "title \"My Graph\" hei 2", {"TITLE"}, 6},
    {"StopsAtBang", "d1 line ! the data", {"D1", "LINE"}, 8},
    {"StopsAtSemicolon", "d1 marker dot ;x", {"D1", "MARKER", "DOT"}, 14},
    {"Empty", "", {}, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitWordsTest, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& param) {
                           return std::string(param.param.name);
                         });

// A full table also returns nullopt, just as reaching the end does, so only the message tells the
// two apart.
TEST_F(TokenizerTest, SplitterStaysWithinItsTable) {
  TokenTable few(3, 100);
  EXPECT_EQ(tokenizer.split_words("a b c d", few), std::nullopt);
  EXPECT_EQ(tokens_of(few), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(messages(),
            std::vector<std::string>{"3: Too many words in line, the rest is ignored {D} "});
}

}  // namespace
}  // namespace kvel::testing
