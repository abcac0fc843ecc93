// The p-code interpreter, through whole scripts run by the driver onto a recording device:
// control flow, the default page, the drawing commands with their qualifiers, transforms and
// saved states, blocks, the messages of every guarded limit, and stopping a loop without end.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "device/recording_device.h"
#include "graphics/colors.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

// A system whose drawing goes to a recording device; scripts are compiled and run by the
// driver, as F10 does.
// Takes the texts the graphics core hands to the typesetter instead of setting them.
struct TextCatcher : TextPort {
  explicit TextCatcher(Typesetter& typesetter) : typesetter(typesetter) {}
  double draw_text(std::string_view text, double width, int, double height) override {
    texts.push_back(std::string(text) + (width != 0 ? " @" + std::to_string(width) : ""));
    return height;
  }
  void reset_chardefs() override { typesetter.reset_chardefs(); }
  Typesetter& typesetter;
  std::vector<std::string> texts;
};

struct ScriptRun {
  RecordingDevice rec;  // declared first so that it outlives the system
  TestSystem sys;
  Context& ctx = sys.context;
  TextCatcher catcher{ctx.typesetter};
  std::vector<std::string>& texts = catcher.texts;  // what was handed to the typesetter

  ScriptRun() {
    ctx.device = &rec;
    ctx.graphics.connect(GraphicsPorts{ctx.fonts, catcher, ctx.myfont});
  }

  // Replaces the script buffer by `lines` and compiles and runs it. When the compile reports
  // something, the question is answered with `answer`.
  void run(const std::vector<std::string>& lines, char answer = 'n') {
    while (ctx.buffer.count() > 0) ctx.buffer.delete_line(1);
    // Lines are numbered from 1 in the order appended, and the tests' expected messages begin with
    // these numbers.
    for (const std::string& line : lines) ctx.buffer.append_line(line);
    // The key has to wait in the queue before the driver starts, because compile_and_run returns
    // only after any question has been answered.
    sys.keyboard.push(platform::key_for_char(static_cast<std::uint8_t>(answer)));
    // Only the recorded calls and texts start afresh. The interpreter is the same one as before,
    // so FOR and path levels left open by one run are still there in the next, which the limit
    // tests below rely on.
    rec.clear();
    texts.clear();
    ctx.driver.compile_and_run();
    // The question's key is left over when nothing was asked.
    while (sys.keyboard.pending() > 0) sys.keyboard.read_key();
  }

  // The device calls, without the per-command comments and the message lines.
  std::vector<std::string> calls() const {
    // Comment and message lines depend on how commands are reported rather than on what is drawn,
    // so they are filtered out by prefix and the rest keeps its order.
    std::vector<std::string> out;
    for (const std::string& line : rec.lines())
      if (!line.starts_with("comment ") && !line.starts_with("message ")) out.push_back(line);
    return out;
  }
  // The drawing calls after the page has opened (open, clear_page, move 0 0) and before it
  // closes, without end_line calls.
  std::vector<std::string> drawing() const {
    // Works on the filtered calls: "open 10 10", "clear_page", "move 0 0", "move 1 1", "end_line",
    // "close" becomes just "move 1 1".
    std::vector<std::string> all = calls();
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < all.size() && !all[i].starts_with("open ")) ++i;
    // Steps over the three opening calls. When no page was opened, i is already at the end and the
    // step takes it past it, so the loop below does not start and the result is empty.
    i += 3;
    for (; i < all.size(); ++i)
      if (all[i] != "end_line" && all[i] != "close") out.push_back(all[i]);
    return out;
  }
  // The value of a variable (or any expression) after the run.
  std::string value(std::string_view expression) {
    // Variables outlive the run, so they can be read here afterwards. Numbers come back through
    // std::to_string with six decimals, so a test expects "0.000000" and not "0"; strings come
    // back unchanged.
    EvalResult result = ctx.expressions.evaluate_text(expression);
    return result.type == kTypeString ? result.text : std::to_string(result.number);
  }
  // The system gathers these and run() does not clear them, so a test with several runs compares
  // the messages of all of them together.
  std::vector<std::string> messages() const { return sys.messages(); }
};

// The lines of a script that opens its page and starts the trace text T$.
std::vector<std::string> traced(std::vector<std::string> body) {
  body.insert(body.begin(), {"size 10 10", "t$ = \"\""});
  return body;
}
// The line that appends the text `what` to the trace.
std::string trace(std::string_view what) { return "t$ = t$+" + std::string(what) + "+\" \""; }
// The lines of a script that opens its page and then runs `body`.
std::vector<std::string> on_page(std::vector<std::string> body) {
  body.insert(body.begin(), "size 10 10");
  return body;
}

// Runs every case of a table on a fresh system: the case's `body` made a script by `script`
// (by default opened on its page), then `check(run, case)` looks at the run. A failure names
// its case.
template <class Case, std::size_t N, class Check>
void run_each(const Case (&cases)[N], Check check,
              std::vector<std::string> (*script)(std::vector<std::string>) = on_page) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRun s;
    s.run(script(c.body));
    check(s, c);
  }
}

// --- Lines that run again ---

// A line that runs again runs what was decoded of it: a FOR's start and bound, number
// programs (with the subroutine calls among their steps), the line at which the skip of a
// false IF or a reached ELSE ends. Each script gives the same drawing (with the comment of
// every record passed over), variables, messages and count of records run as when every line
// reads its words every time.
TEST(InterpreterDecodedLines, RunAsTheirWords) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
  };
  const std::string i = trace("num1$(i)");
  const Case cases[] = {
      {"non-integer step", {"s = 0", "for i = 1 to 10 step 0.3", "s = s+i*0.5", i, "next i",
                            trace("num1$(s)")}},
      {"negative step", {"for i = 10 to 1 step -2.5", i, "next i", trace("num1$(i)")}},
      {"bound changed in the body", {"n = 3", "for i = 1 to n", "if i<6 then", "n = n+1",
                                     "end if", i, "next i", trace("num1$(n)")}},
      {"start with a call and a division", {"sub one", "return 1", "end sub", "x = 0",
                                            "for i = one()+x/x to 4", i, "next i"}},
      {"a loop variable changed in the body", {"for i = 1 to 9", "i = i*2", i, "next i"}},
      {"NEXT of another variable", {"for i = 1 to 3", "for j = 1 to 2", trace("num1$(i*10+j)"),
                                    "next i", "next j", trace("num1$(i)+num1$(j)")}},
      {"nested loops", {"for a = 1 to 3", "for b = a to 3", trace("num1$(a*10+b)"), "next b",
                        "next a"}},
      {"a local bound", {"sub f n", "s = 0", "for k = n to n*3 step n", "s = s+k", "next k",
                         "return s", "end sub", "for i = 1 to 4", trace("num1$(f(i))"),
                         "next i"}},
      {"number and string arguments",
       {"sub greet t$ n", "r$ = t$+num1$(n*2)", "return n+1", "end sub", "for i = 1 to 3",
        "x = greet(\"a\"+num1$(i),i/2)+greet(\"b\",x)", trace("r$+num1$(x)"), "next i"}},
      {"recursion", {"sub fib n", "if n<2 then", "return n", "else",
                     "return fib(n-1)+fib(n-2)", "end if", "end sub",
                     "for i = 1 to 12", trace("num1$(fib(i))"), "next i"}},
      {"a call without enough arguments", {"sub two a b", "return a*10+b", "end sub",
                                           "for i = 1 to 3", "x = 5+two(i)", "next i",
                                           trace("num1$(x)")}},
      {"recursion past the frames", {"sub deep n", "return deep(n+1)+1", "end sub",
                                     "for i = 1 to 2", "z = deep(i)", "next i",
                                     trace("num1$(z)")}},
      {"IF and ELSE passed over at once", {"for i = 1 to 4", "if i>2 then", "if i=3 then",
                                            trace("\"a\""), "else", trace("\"b\""), "end if",
                                            "else", "if i=1 then", trace("\"c\""), "end if",
                                            trace("\"d\""), "end if", "next i"}},
      {"IF without ELSE, empty and comment lines in the skip",
       {"for i = 1 to 3", "if i=2 then", "", "! a note", "amove i i", "end if", i, "next i"}},
      {"a wrong END in a skipped ELSE part", {"for i = 1 to 3", "if i<9 then", i, "else",
                                              "end path", "end if", "next i"}},
      {"a NEXT inside a false IF", {"for i = 1 to 3", i, "if i<0 then", "next i", "end if",
                                    trace("\"x\"")}},
      {"a SUB inside a skipped part", {"for i = 1 to 2", "if i>5 then", "sub g", "return 1",
                                       "end sub", "end if", i, "next i"}},
      {"an IF with no END IF", {"for i = 1 to 2", i, "next i", "if i>5 then", trace("\"y\"")}},
      {"division by zero in a loop", {"for i = 1 to 3", "x = i/(i-i)", "if x/0 then", i,
                                      "end if", "next i"}},
      // Bodies of plain assignments, which run pass after pass without the line by line run.
      {"a body of assignments", {"s = 0", "for i = 1 to 20", "s = s+i*0.5", "", "! a note",
                                 "x = s-i", "next i", trace("num1$(s)+num1$(x)")}},
      {"an empty body", {"for i = 5 to 9 step 2", "next i", "s = i"}},
      {"a global bound changed in a body of assignments",
       {"n = 3", "for i = 1 to n", "n = n+0.5", "next i", "s = n"}},
      {"a bound that is an expression", {"n = 2", "for i = 1 to n*3-1", "n = n+0.25",
                                         "next i"}},
      {"a start that is an expression", {"x = 1", "for i = x*2 to 7", "x = x+1", "next i"}},
      {"the loop variable changed in a body of assignments",
       {"for i = 1 to 40", "i = i*2", "s = s+i", "next i", "n = i"}},
      {"a negative step over assignments", {"for i = 3 to -3 step -0.75", "s = s-i*i", "next i"}},
      {"a division by zero in a body of assignments",
       {"for i = 1 to 3", "x = i/(i-2)", "s = s+x/0", "next i"}},
      {"an inner loop of assignments", {"for i = 1 to 4", "for j = i to 4", "s = s*2+j-i",
                                        "next j", "next i", "n = j"}},
      {"a loop of assignments in a subroutine",
       {"sub f n", "s = 0", "for k = n to n*3 step n", "s = s+k*n", "next k", "return s",
        "end sub", "for i = 1 to 4", "x = x+f(i)", "next i"}},
      {"a call in the body", {"sub one", "return 1", "end sub", "for i = 1 to 3",
                              "s = s+one()", "next i"}},
      {"a string assignment in the body", {"for i = 1 to 3", "s = s+i", "r$ = num1$(s)",
                                           "next i", "x = val(r$)"}},
      {"a loop of a NEXT only passed over", {"for i = 4 to 1", "s = s+1", "next i", "n = i"}},
      // Subroutine bodies of assignments, IF, ELSE, END IF and RETURN lines, which run from
      // their second call on without the line by line run.
      {"a body of every kind of line",
       {"sub g n", "", "! a note", "y = n*2", "if y>4 then", "y = y-1", "else", "y = y+1",
        "end if", "return y", "end sub", "for i = 1 to 5", "x = x+g(i)", "s = y", "next i"}},
      {"nested IF and ELSE in a body",
       {"sub h n", "if n<3 then", "if n=1 then", "y = 10", "else", "y = 20", "end if", "else",
        "y = n", "end if", "return y", "end sub", "for i = 1 to 5", "x = x*10+h(i)",
        "next i"}},
      {"a division by zero in a body", {"sub d n", "return n/(n-2)", "end sub",
                                        "for i = 1 to 3", "x = x+d(i)", "next i"}},
      {"a call that leaves a skip on",
       {"sub open n", "if n<3 then", "return 1", "end sub", "sub outer n", "y = open(n)+1",
        "y = y*2", "return y", "end sub", "for i = 1 to 4", "x = x+outer(i)", "next i",
        "end if", "s = y"}},
      {"a string parameter given a number",
       {"sub st t$ n", "r$ = t$+\"!\"", "return n*2", "end sub", "for i = 1 to 4",
        "x = x+st(i,i)", "next i", trace("r$")}},
      {"a lone call of no arguments", {"sub one", "s = s+1", "return s*2", "end sub",
                                       "for i = 1 to 4", "x = one()", "next i"}},
      {"calls of no arguments among values",
       {"sub one", "return 1", "end sub", "for i = 1 to 3", "x = i*2+one()*3-one()", "next i"}},
  };
  // A called line that takes the same place among the decoded lines as the line whose call
  // runs it (64 lines apart): the running line keeps its place.
  // The called line runs only from the third pass on, when the calling line is decoded.
  std::vector<std::string> apart = {"sub f n", "if n>2 then", "y = y+n*2", "end if",
                                    "return y+1", "end sub"};
  apart.insert(apart.end(), 58, "w = 0");
  apart.insert(apart.end(), {"y = 0", "for i = 1 to 4", "x = f(i)*2+f(i)-f(i)", "y = y*2",
                             trace("num1$(x)"), "next i"});
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"lines 64 apart", apart});
  // Bodies of assignments as long as the lines kept for them and one longer.
  for (int length : {16, 17}) {
    std::vector<std::string> long_body = {"for i = 1 to 5"};
    long_body.insert(long_body.end(), static_cast<std::size_t>(length), "s = s+i");
    long_body.push_back("next i");
    all.push_back({length == 16 ? "a body of 16 lines" : "a body of 17 lines", long_body});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    ScriptRun words;
    words.ctx.interpreter.use_decoded(false);
    words.run(traced(c.body));
    ScriptRun decoded;
    decoded.run(traced(c.body));
    EXPECT_EQ(decoded.value("t$"), words.value("t$"));
    EXPECT_EQ(decoded.messages(), words.messages());
    EXPECT_EQ(decoded.rec.lines(), words.rec.lines());
    EXPECT_EQ(decoded.ctx.interpreter.records_run(), words.ctx.interpreter.records_run());
    EXPECT_EQ(decoded.ctx.interpreter.skipping(), words.ctx.interpreter.skipping());
    for (const char* name : {"i", "j", "s", "x", "z", "n"})
      EXPECT_EQ(decoded.value(name), words.value(name)) << name;
  }
}

// --- Control flow ---

TEST(InterpreterControlFlow, LoopsAndConditions) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
    const char* trace;
  };
  const std::string i = trace("num1$(i)");
  const Case cases[] = {
      {"for counts up", {"for i = 1 to 3", i, "next i"}, "1 2 3 "},
      {"for runs its body once when the bound is passed", {"for i = 1 to 0", i, "next i"}, "1 "},
      {"negative step", {"for i = 3 to 1 step -1", i, "next i"}, "3 2 1 "},
      {"step of 2 stops before passing the bound", {"for i = 1 to 6 step 2", i, "next i"},
       "1 3 5 "},
      {"zero step below the bound ends after one pass", {"for i = 1 to 5 step 0", i, "next i"},
       "1 "},
      {"fractional step", {"for i = 0 to 1 step 0.5", i, "next i"}, "0 0.5 1 "},
      {"the bound moves with its variable",
       {"n = 2", "for i = 1 to n", i, "if i=1 then", "n = 4", "end if", "next i"}, "1 2 3 4 "},
      {"the step is taken once", {"s = 1", "for i = 1 to 4 step s", i, "s = 3", "next i"},
       "1 2 3 4 "},
      {"nested loops",
       {"for i = 1 to 2", "for j = 1 to 2", trace("num1$(i*10+j)"), "next j", "next i"},
       "11 12 21 22 "},
      {"a NEXT inside a false IF is skipped with the IF's body",
       {"for i = 1 to 3", i, "if 0 then", "next i", "end if", trace("\"end\"")}, "1 end "},
      {"true IF runs up to ELSE", {"if 1 then", trace("\"a\""), "else", trace("\"b\""), "end if"},
       "a "},
      {"false IF runs the ELSE part", {"if 0 then", trace("\"a\""), "else", trace("\"b\""),
                                        "end if", trace("\"c\"")},
       "b c "},
      {"IF without ELSE", {"if 0 then", trace("\"a\""), "end if", trace("\"c\"")}, "c "},
      {"nested IFs inside a skipped part are counted",
       {"if 0 then", "if 1 then", trace("\"a\""), "else", trace("\"b\""), "end if",
        trace("\"c\""), "else", trace("\"d\""), "end if"},
       "d "},
      {"nested IFs inside an ELSE that is skipped",
       {"if 1 then", trace("\"a\""), "else", "if 1 then", trace("\"b\""), "end if",
        trace("\"c\""), "end if", trace("\"e\"")},
       "a e "},
      {"IF inside a running ELSE part",
       {"if 0 then", trace("\"a\""), "else", "if 0 then", trace("\"b\""), "else", trace("\"c\""),
        "end if", trace("\"d\""), "end if"},
       "c d "},
      {"a loop inside an IF", {"if 1 then", "for i = 1 to 2", i, "next i", "end if"}, "1 2 "},
      {"an IF skipped inside a loop pass",
       {"for i = 1 to 3", "if i=2 then", i, "end if", "next i"}, "2 "},
      {"a loop in a false IF does not run", {"if 0 then", "for i = 1 to 2", i, "next i",
                                             "end if", trace("\"x\"")},
       "x "},
      {"string assignment and comparison",
       {"a$ = \"x\"", "if a$=\"x\" then", trace("a$+\"y\""), "end if"}, "xy "},
  };
  run_each(cases, [](ScriptRun& s, const Case& c) {
    EXPECT_EQ(s.messages(), std::vector<std::string>{});
    EXPECT_EQ(s.value("t$"), c.trace);
    EXPECT_FALSE(s.ctx.interpreter.skipping());
  }, traced);
}

// A line that runs again and again (a loop's FOR, IF and assignment lines) is read from its
// decoded operands after its first passes: each pass must still give what the line's words
// give, with the same messages, also where the stack has no room left and for lines that
// share one record buffer.
TEST(InterpreterControlFlow, LinesRunAgainGiveWhatTheirWordsGive) {
  // The bigfile lines, when given, are written to b.vel before the run; the default of an empty
  // list lets the other cases leave them out.
  struct Case {
    const char* name;
    std::vector<std::string> body;
    const char* trace;
    std::vector<std::string> messages;
    std::vector<std::string> bigfile = {};  // lines of B.VEL
  };
  const std::string i = trace("num1$(i)");
  const std::string x = trace("num1$(x)");
  // Worked values: x = i/0 reports and leaves x equal to i. f(4) is 2+4+6+8 = 20 and f(3) is 12,
  // so the second call must not reuse the first one's locals or bound. The BIGFILE lines take x
  // from 0 to (0+1)*2+5 = 7, then 21, then 49; running one line's decoded operands for another of
  // the file would give a different number.
  const Case cases[] = {
      {"a message of the expression on every pass",
       {"for i = 1 to 3", "x = i/0", x, "next i"},
       "1 2 3 ",
       {"4: Divide by zero 1 0 ", "4: Divide by zero 2 0 ", "4: Divide by zero 3 0 "}},
      {"a bound and a condition that change during the loop",
       {"n = 2", "for i = 1 to n*1", i, "if i<3 then", "n = n+1", "end if", "next i"},
       "1 2 3 4 ",
       {}},
      {"string assignments in a loop", {"a$ = \"\"", "for i = 1 to 3", "a$ = a$+num1$(i)",
                                        "next i", trace("a$")},
       "123 ", {}},
      {"locals of a subroutine's loop",
       {"sub f n", "s = 0", "for k = 1 to n", "s = s+k*2", "next k", "return s", "end sub",
        "x = f(4)", x, "x = f(3)", x},
       "20 12 ", {}},
      {"a loop at every depth of a recursion, until the stack has no room",
       {"sub g n", "u = 0", "for k = 1 to 2+0*n", "u = u+k*2-1", "if k*u*2>100 then", "u = 0",
        "end if", "next k", "return 1+g(n-1)", "end sub", "x = g(1)", x},
       "82 ",
       {"5: Expression stack full, more than 84 values ",
        "6: Expression stack full, more than 84 values ",
        "5: Expression stack full, more than 84 values ",
        "11: Expression stack full, more than 84 values "}},
      {"the lines of a BIGFILE file share one record",
       {"x = 0", "for i = 1 to 3", "bigfile b.vel", "next i", x},
       "49 ", {}, {"x = x+1", "x = x*2", "x = x+5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRun s;
    std::string file;
    // Every line gets its newline, the last one too. A case without such lines leaves the string
    // empty and no file is written.
    for (const std::string& line : c.bigfile) file += line + "\n";
    if (!file.empty()) s.sys.scratch.write("b.vel", file);
    s.run(traced(c.body));
    // The messages are compared whole, so a pass that reports once too often or not at all fails,
    // even when its value is right.
    EXPECT_EQ(s.messages(), c.messages);
    EXPECT_EQ(s.value("t$"), c.trace);
  }
}

// A loop longer than the lines kept decoded at once: lines whose numbers share a place in the
// cache take it from each other on every pass, and each still runs its own words.
TEST(InterpreterControlFlow, ALoopLongerThanTheCacheRunsEveryLineAsWritten) {
  // The length of the loop follows from the cache size, so it stays too long to fit when that size
  // changes.
  ScriptRun s;
  std::vector<std::string> body = {"x = 0", "for i = 1 to 3"};
  // Neighbouring lines do different things, adding k or taking 1, so a line run with the operands
  // of another changes the sum.
  for (int k = 1; k <= RunCache::kEntries + 6; ++k)
    body.push_back(k % 2 ? "x = x+" + std::to_string(k) : "x = x-1");
  body.insert(body.end(), {"next i", trace("num1$(x)")});
  s.run(traced(body));
  // Per pass: the odd k of 1..69 add 35 * 35, the 35 even ones take 1 each.
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
  // One pass adds 1+3+...+69 = 1225 and takes away 35, which leaves 1190, and three passes give
  // 3570. The 35s are written out for a loop of 70 lines, so they need new values when kEntries
  // changes.
  EXPECT_EQ(s.value("t$"), std::to_string(3 * (35 * 35 - 35)) + " ");
}

// The same lines compiled again hold other words: the second run gives the new ones.
TEST(InterpreterControlFlow, ARecompiledLoopRunsItsNewWords) {
  ScriptRun s;
  s.run(traced({"for i = 1 to 3", "x = i*2", "next i", trace("num1$(x)")}));
  EXPECT_EQ(s.value("t$"), "6 ");
  s.run(traced({"for i = 1 to 4", "x = i*3", "next i", trace("num1$(x)")}));
  EXPECT_EQ(s.value("t$"), "12 ");
}

// The variable is stepped before it is tested against the bound: 3, 2, 1, then 0 is past the bound
// 1 and ends the loop, and that 0 stays in i.
TEST(InterpreterControlFlow, LoopVariableKeepsTheValueThatEndedTheLoop) {
  ScriptRun s;
  s.run(traced({"for i = 3 to 1 step -1", "next i"}));
  EXPECT_EQ(s.value("i"), "0.000000");
  // The level is given back when the loop ends.
  EXPECT_EQ(s.ctx.interpreter.for_depth(), 0);
}

// A level is taken by FOR and given back by the NEXT that ends the loop. Here the NEXT lies in a
// skipped part, so the first run finishes with one level still taken.
TEST(InterpreterControlFlow, ALoopLeftOpenKeepsItsLevelForTheNextRun) {
  ScriptRun s;
  s.run(traced({"for i = 1 to 3", "if 0 then", "next i", "end if"}));
  EXPECT_EQ(s.ctx.interpreter.for_depth(), 1);
  // This loop takes a second level and gives it back, so its trace is right and the depth returns
  // to 1, not 0.
  s.run(traced({"for i = 1 to 2", trace("num1$(i)"), "next i"}));
  EXPECT_EQ(s.value("t$"), "1 2 ");
  EXPECT_EQ(s.ctx.interpreter.for_depth(), 1);
}

TEST(InterpreterControlFlow, SkippedEndsOfOtherBlocks) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"END PATH while skipping to END IF is wrong",
       {"if 1 then", "else", "end path", "end if"}, {"5: Wrong end 1 "}},
      {"END PATH while skipping to ELSE is ignored", {"if 0 then", "end path", "end if"}, {}},
      {"ELSE inside a nested IF does not end the skip",
       {"if 0 then", "if 1 then", "else", trace("\"a\""), "end if", "end if"}, {}},
  };
  run_each(cases, [](ScriptRun& s, const Case& c) {
    EXPECT_EQ(s.messages(), c.messages);
    EXPECT_EQ(s.value("t$"), "");
  }, traced);
}

// --- The default page ---

TEST(InterpreterPage, AScriptWithoutSizeGetsTheDefaultPage) {
  // The first drawing command opens the page in place of SIZE and is used up by that, so "move 1
  // 1" is absent from the calls below.
  ScriptRun s;
  s.run({"amove 1 1", "amove 2 2"});
  EXPECT_EQ(s.messages(), (std::vector<std::string>{
                              "1: No SIZE command at top of graph, assuming 10cm by 10cm"}));
  // The command that opened the page is not run; the next one is.
  EXPECT_EQ(s.calls(), (std::vector<std::string>{"open 10 10", "clear_page", "move 0 0",
                                                 "move 2 2", "end_line", "close"}));
  // The default page counts as a SIZE, so the second command does not open another page or report
  // again.
  EXPECT_TRUE(s.ctx.interpreter.size_seen());
}

TEST(InterpreterPage, EmptyLinesAndCommentsDoNotOpenThePage) {
  ScriptRun s;
  s.run({"", "! a comment", "size 4 3 box"});
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
  EXPECT_EQ(s.calls(), (std::vector<std::string>{"open 4 3", "clear_page", "move 0 0",
                                                 "box 0 0 4 3", "move 0 0", "end_line",
                                                 "close"}));
}

// The comment is passed before it is decided whether the command runs: AMOVE inside the false IF
// appears with its number and name, though it draws nothing.
TEST(InterpreterPage, EveryCommandPassesItsComment) {
  ScriptRun s;
  s.run({"size 10 10", "amove 1 1", "if 0 then", "amove 2 2", "end if"});
  std::vector<std::string> comments;
  // Read from the device's own lines, because calls() leaves the comments out.
  for (const std::string& line : s.rec.lines())
    if (line.starts_with("comment ")) comments.push_back(line);
  // Skipped commands pass theirs too.
  EXPECT_EQ(comments, (std::vector<std::string>{
                          "comment \"Command 42 {SIZE} \\n\"", "comment \"Command 2 {AMOVE} \\n\"",
                          "comment \"Command 22 {IF} \\n\"", "comment \"Command 2 {AMOVE} \\n\"",
                          "comment \"Command 14 {END} \\n\""}));
}

// A device that keeps no comments (the screen) is not handed them; every other call is the
// same as on a device that keeps them.
TEST(InterpreterPage, ADeviceWithoutCommentsGetsNone) {
  // Differs from the recording device only in its answer to this one question, so any other
  // difference between the two runs comes from the interpreter.
  struct NoComments : RecordingDevice {
    bool device_keeps_comments() const override { return false; }
  };
  // Covers the ways a command can go: run once, run again in a loop, skipped in a false IF, and
  // ending in a message, which GRESTORE gives with no state saved.
  const std::vector<std::string> script = {"size 10 10", "for i = 1 to 3", "amove i 1",
                                           "aline i 2", "next i", "if 0 then", "box 1 1",
                                           "end if", "grestore"};
  ScriptRun keeps;
  keeps.run(script);
  NoComments quiet;  // declared first so that it outlives the system
  ScriptRun drops;
  // Replaces the device that the constructor set, so this run is recorded in quiet and not in
  // drops.rec.
  drops.ctx.device = &quiet;
  drops.run(script);
  std::vector<std::string> quiet_calls;
  for (const std::string& line : quiet.lines()) {
    // Checked before the filter, since calls() would hide a comment that should not have been
    // passed.
    EXPECT_FALSE(line.starts_with("comment ")) << line;
    if (!line.starts_with("message ")) quiet_calls.push_back(line);
  }
  EXPECT_EQ(quiet_calls, keeps.calls());
  EXPECT_NE(keeps.rec.lines().size(), keeps.calls().size());  // the keeping device got them
}

// --- Drawing commands ---

TEST(InterpreterDrawing, Commands) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
    std::vector<std::string> drawing;
  };
  const std::string red = std::to_string(0x01FF0000u);
  const Case cases[] = {
      {"amove and rmove", {"amove 1 2", "rmove 1 1"}, {"move 1 2", "move 2 3"}},
      {"aline and rline", {"amove 1 1", "aline 2 1", "rline 0 1"},
       {"move 1 1", "line_to 2 1", "line_to 2 2"}},
      {"box from the current point, which stays", {"amove 1 1", "box 2 3", "rline 1 0"},
       {"move 1 1", "box 1 1 3 4", "move 1 1", "line_to 2 1"}},
      {"box justified at its centre", {"amove 5 5", "box 2 2 justify cc"},
       {"move 5 5", "box 4 4 6 6", "move 5 5"}},
      {"box justified at its top right", {"amove 5 5", "box 2 1 just tr"},
       {"move 5 5", "box 3 4 5 5", "move 5 5"}},
      {"box justified at its bottom centre", {"amove 5 5", "box 2 1 justify bc"},
       {"move 5 5", "box 4 5 6 6", "move 5 5"}},
      {"filled box", {"amove 1 1", "box 1 1 fill red"},
       {"move 1 1", "set_fill " + red, "fill_box 1 1 2 2", "move 1 1", "box 1 1 2 2",
        "move 1 1"}},
      {"filled box without outline", {"amove 1 1", "box 1 1 fill red nostroke"},
       {"move 1 1", "set_fill " + red, "fill_box 1 1 2 2", "move 1 1"}},
      {"circle about the current point", {"amove 5 5", "circle 1"},
       {"move 5 5", "move 5 5", "circle 1", "move 5 5"}},
      {"circle justified cc: half a radius left and down", {"amove 5 5", "circle 1 justify cc"},
       {"move 5 5", "move 4.5 4.5", "circle 1", "move 5 5"}},
      {"circle justified tr", {"amove 5 5", "circle 2 justify tr"},
       {"move 5 5", "move 3 3", "circle 2", "move 5 5"}},
      {"filled circle without outline", {"amove 5 5", "circle 1 fill red nostroke"},
       {"move 5 5", "move 5 5", "set_fill " + red, "fill_circle 1", "move 5 5"}},
      {"arc and narc about the current point", {"amove 2 2", "arc 1 0 90", "narc 1 90 0"},
       {"move 2 2", "arc 1 0 90 2 2", "narc 1 90 0 2 2"}},
      {"bezier from the current point", {"amove 1 1", "bezier 1 2 3 2 4 1"},
       {"move 1 1", "curve 1 2 3 2 4 1"}},
      {"rbezier relative to the current point", {"amove 1 1", "rbezier 0 1 2 1 3 0"},
       {"move 1 1", "curve 1 2 3 2 4 1"}},
      {"arcto: the corner from the current point, the end from the corner",
       {"amove 0 0", "arcto 2 0 0 2 0.5"},
       {"move 0 0", "line_to 1.5 0", "curve 1.78284 0 2 0.217157 2 0.5", "line_to 2 2"}},
      {"closepath, newpath, stroke, fill", {"amove 1 1", "rline 1 0", "closepath", "newpath",
                                            "stroke", "fill", "reverse"},
       {"move 1 1", "line_to 2 1", "line_to 1 1", "new_path", "stroke_path", "fill_path",
        "reverse_path"}},
      {"write keeps the current point", {"amove 1 1", "write 1 \"a\"", "rline 1 0"},
       {"move 1 1", "move 1 1", "line_to 2 1"}},
      {"set", {"set color red lwidth 0.1 dash 12 dashlen 0.2 cap round join bevel"},
       {"set_color " + red, "set_line_width 0.1", "set_line_style \"12\"",
        "set_dash_length 0.2", "set_cap 1", "set_join 2"}},
      {"dfont hands its line to the device", {"dfont abc"}, {"dfont \"dfont abc\""}},
  };
  run_each(cases, [](ScriptRun& s, const Case& c) {
    EXPECT_EQ(s.messages(), std::vector<std::string>{});
    EXPECT_EQ(s.drawing(), c.drawing);
  });
}

// SET changes these settings without a drawing call to show for it, so they are read from the
// graphics state after the run.
TEST(InterpreterDrawing, SetChangesTheTextSettings) {
  ScriptRun s;
  s.run({"size 10 10", "set hei 0.4 just tr fontlwidth 0.02"});
  GraphicsState& g = s.ctx.graphics;
  // Compared exactly, so the number must come through the compiled record with full double
  // precision; a detour through float would fail here.
  EXPECT_EQ(g.get_text_height(), 0.4);
  EXPECT_EQ(g.get_justify(), 0x22);
  EXPECT_EQ(g.get_font_line_width(), 0.02);
}

// The hook set by ScriptRun stands in for the typesetter, so the texts are seen as they are handed
// over. WRITE joins its arguments into one text, with the number 1 giving "1 " before "ab". In a
// text block every line keeps its newline, the last one included.
TEST(InterpreterDrawing, TextAndWriteGoToTheTypesetter) {
  ScriptRun s;
  s.run({"size 10 10", "text Hello world", "x = 1", "write x \"a\" \"b\"", "begin text",
         "first line", "second", "end text", "begin text width 3", "one", "end text",
         "amove 1 1"});
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
  EXPECT_EQ(s.texts, (std::vector<std::string>{"Hello world", "1 ab", "first line\nsecond\n",
                                               "one\n @3.000000"}));
  // The run goes on after the text block's end line.
  EXPECT_EQ(s.drawing().back(), "move 1 1");
}

// With no hook set for a block, its BEGIN and END lines are passed without a message and the run
// goes on behind them.
TEST(InterpreterDrawing, BlocksWithoutTheirModuleArePassedOver) {
  ScriptRun s;
  // (Graph and key blocks have their module: graph_test.cpp.)
  s.run({"size 10 10", "begin xaxis", "end xaxis", "amove 1 1"});
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
  EXPECT_EQ(s.drawing(), std::vector<std::string>{"move 1 1"});
}

TEST(InterpreterDrawing, BlockReadersGetTheBlock) {
  ScriptRun s;
  struct Owner final : GraphBlockOwner {
    void graph_block(BlockPosition& position) override {
      begin_line = position.line;
      read_index = position.index;
      EXPECT_EQ(position.record[1], 10u);
      position.line += 2;  // the block's end line
    }
    void key_block(BlockPosition&) override { ADD_FAILURE() << "no key block here"; }
    int begin_line = 0, read_index = 0;
  } owner;
  s.ctx.interpreter.connect({.graph = &owner});
  s.run({"size 10 10", "begin graph", "xaxis min 0", "end graph", "amove 1 1"});
  EXPECT_EQ(owner.begin_line, 2);
  EXPECT_EQ(owner.read_index, 2);
  EXPECT_EQ(s.drawing(), std::vector<std::string>{"move 1 1"});
}

TEST(InterpreterDrawing, MarkerGoesToItsPortWithTheSize) {
  ScriptRun s;
  std::vector<std::pair<int, double>> drawn;
  MarkerSpy spy([&](int number, double size) { drawn.emplace_back(number, size); });
  s.ctx.interpreter.connect({.commands = &spy});
  s.run({"size 10 10", "set hei 0.5", "marker fcircle", "marker square 2"});
  EXPECT_EQ(drawn, (std::vector<std::pair<int, double>>{{3, 0.5}, {8, 1.0}}));
}

// MOVE goes to a saved point, or to the lower left corner of a named box: "move a" returns to 1 1.
// An unknown name is reported and leaves the current point alone, so the last RLINE continues from
// 6 5 to 7 5.
TEST(InterpreterDrawing, NamedBoxesSaveAndMove) {
  ScriptRun s;
  s.run({"size 10 10", "amove 1 1", "box 2 2 name a", "amove 5 5", "save p", "move a",
         "rline 1 0", "move p", "rline 1 0", "move nothere", "rline 1 0"});
  EXPECT_EQ(s.messages(), (std::vector<std::string>{"10: Name not defined {NOTHERE} "}));
  EXPECT_EQ(s.drawing(), (std::vector<std::string>{"move 1 1", "box 1 1 3 3", "move 1 1",
                                                   "move 5 5", "move 1 1", "line_to 2 1",
                                                   "move 5 5", "line_to 6 5", "line_to 7 5"}));
  // Names are kept in upper case, as the message above shows too, so the box named a is looked up
  // as "A". Its right edge is 1 + 2 = 3.
  EXPECT_EQ(s.value("xmax(\"A\")"), "3.000000");
}

TEST(InterpreterDrawing, PathBlocks) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
    std::vector<std::string> drawing;
  };
  const std::string red = std::to_string(0x01FF0000u);
  const Case cases[] = {
      {"stroke and back to the start", {"amove 1 1", "begin path stroke", "rline 1 0",
                                        "end path", "rline 0 1"},
       {"move 1 1", "path_mode 1", "new_path", "line_to 2 1", "stroke_path", "move 1 1",
        "path_mode 0", "line_to 1 2"}},
      {"fill and clip", {"begin path fill red clip", "end path"},
       {"path_mode 1", "new_path", "set_fill " + red, "fill_path", "clip_path", "move 0 0",
        "path_mode 0"}},
      {"begin clip", {"begin clip", "end clip"}, {"begin_clip", "end_clip"}},
  };
  run_each(cases, [](ScriptRun& s, const Case& c) {
    EXPECT_EQ(s.messages(), std::vector<std::string>{});
    EXPECT_EQ(s.drawing(), c.drawing);
    EXPECT_EQ(s.ctx.interpreter.path_depth(), 0);
  });
}

// --- Transforms and saved states ---

TEST(InterpreterTransforms, BlocksAndCommands) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
    std::vector<std::string> moves;  // only the move and line_to calls
  };
  const Case cases[] = {
      {"begin translate shifts the origin until its end",
       {"begin translate 1 2", "amove 0 0", "end translate", "amove 0 0"},
       {"move 1 2", "move 1 2", "move 0 0"}},
      {"begin scale about the current point",
       {"amove 1 1", "begin scale 2 2", "aline 2 1", "end scale", "aline 2 1"},
       {"move 1 1", "line_to 3 1", "line_to 2 1"}},
      {"begin rotate about the current point",
       {"amove 1 1", "begin rotate 90", "aline 2 1", "end rotate", "aline 2 1"},
       {"move 1 1", "line_to 1 2", "line_to 2 1"}},
      {"begin origin at the current point",
       {"amove 2 3", "begin origin", "aline 1 0", "end origin", "amove 0 0"},
       {"move 2 3", "move 2 3", "line_to 3 3", "move 0 0"}},
      {"translate and gsave / grestore",
       {"gsave", "translate 1 1", "amove 0 0", "grestore", "amove 0 0"},
       {"move 1 1", "move 0 0"}},
      {"nested blocks", {"begin translate 1 0", "begin translate 0 1", "amove 0 0",
                         "end translate", "amove 0 0", "end translate", "amove 0 0"},
       {"move 1 0", "move 1 1", "move 1 1", "move 1 0", "move 0 0"}},
  };
  run_each(cases, [](ScriptRun& s, const Case& c) {
    EXPECT_EQ(s.messages(), std::vector<std::string>{});
    std::vector<std::string> moves;
    for (const std::string& call : s.drawing())
      if (call.starts_with("move ") || call.starts_with("line_to ")) moves.push_back(call);
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(s.ctx.graphics.gsave_depth(), 0);
    EXPECT_TRUE(s.ctx.graphics.is_identity());
  });
}

// --- Messages ---

TEST(InterpreterMessages, RunTimeMessages) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"next without for", {"next i"}, {"2: Next without for"}},
      {"too many end paths", {"end path"}, {"2: Too many end path's "}},
      {"begin if", {"begin if"}, {"2: odd begin 6"}},
      {"begin curve", {"begin curve"}, {"2: Error, illegal begin option 15 "}},
      {"end of a block not closed here", {"end graph"}, {"2: Not a valid end 10 "}},
      {"end sub outside a definition", {"end sub"}, {"2: Not a valid end 7 "}},
      {"draw", {"draw \"x\""}, {"2: Not a recognized command "}},
      {"grestore at the top", {"grestore"}, {"2: Attempt to GRESTORE at top of stack"}},
      {"end box without a block", {"end box"}, {"2: Too many end boxes "}},
  };
  run_each(cases, [](ScriptRun& s, const Case& c) { EXPECT_EQ(s.messages(), c.messages); });
}

// The unknown word draws reports from the compile as well, yet the script still runs with the
// question answered 'n'. Only the last message, the one from the run, is compared.
TEST(InterpreterMessages, SetWithoutAValidSubcommand) {
  ScriptRun s;
  s.run({"size 10 10", "set foo hei 0.5"}, 'n');
  std::vector<std::string> messages = s.messages();
  // Calling back() on an empty vector is undefined, so the test has to stop here when nothing was
  // reported.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "2: Not a valid set sub command {500} i=1 ");
}

// Records are built by hand and given straight to the interpreter. The script with only SIZE runs
// first so that the page counts as opened and the commands below are really carried out.
TEST(InterpreterMessages, BadRecordsAreReadWithoutRunningPastThem) {
  ScriptRun s;
  s.run({"size 10 10"});
  Interpreter& interpreter = s.ctx.interpreter;
  // Each call takes the line by reference; 5 is just a number to recognise in the messages.
  int line = 5, stop = 0;
  // WRITE with a wrong marker word: reported, the argument is read anyway.
  const std::vector<std::uint32_t> write = {49, 48, 1, 8, 0};
  // Word 0 is the command, and WRITE expects its own number 49 again in word 1. Finding 48 there
  // gives the message with position 1 and the record's length of 5.
  interpreter.do_pcode(line, write, stop);
  // WRITE whose argument is no expression: the loop ends there.
  const std::vector<std::uint32_t> broken = {49, 49, 1, 77, 77};
  // The word 77 at position 3 starts no expression. Without an end of the argument loop at this
  // point, the same word would be read over and over.
  interpreter.do_pcode(line, broken, stop);
  // Records cut short and command numbers beyond the table.
  const std::vector<std::uint32_t> box = {7};
  // The record ends after the command word, so both sizes are missing. A read past the end gives
  // 0, which is why v=0 at position 1 is reported twice.
  interpreter.do_pcode(line, box, stop);
  const std::vector<std::uint32_t> beyond = {61};
  interpreter.do_pcode(line, beyond, stop);
  const std::vector<std::uint32_t> begin = {5, 99};
  interpreter.do_pcode(line, begin, stop);
  const std::vector<std::uint32_t> end = {14, 99};
  interpreter.do_pcode(line, end, stop);
  const std::vector<std::uint32_t> set = {41, 503};
  // SET with a subcommand but no value adds no message: the seven expected below all come from the
  // records before it.
  interpreter.do_pcode(line, set, stop);
  std::vector<std::string> messages = s.messages();
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "5: WRITE, PCODE ERROR, 48  cp 1 plen 5",
                          "5: PCODE, Expecting expression, v=77 cp=3 ",
                          "5: PCODE, Expecting expression, v=0 cp=1 ",
                          "5: PCODE, Expecting expression, v=0 cp=1 ",
                          "5: Not a recognized command ",
                          "5: Error, illegal begin option 99 ",
                          "5: Not a valid end 99 ",
                      }));
  // None of these records may move the run to another line.
  EXPECT_EQ(line, 5);
}

// The typesetter's measures counted (and each text checked against `expected`, when given).
struct CountedMeasures final : TextMeasures {
  explicit CountedMeasures(const char* expected_text = nullptr) : expected(expected_text) {}
  Box measure_text(std::string_view text) override {
    if (expected) {
      EXPECT_EQ(text, expected);
    }
    ++count;
    return Box{};
  }
  Point text_end_point() override { return {}; }
  const char* expected;
  int count = 0;
};

TEST(InterpreterMessages, FopenMeasuresThenLoopsLikeFor) {
  ScriptRun s;
  CountedMeasures measures("test string");
  s.ctx.expressions.connect({.text = &measures});
  int& measured = measures.count;
  for (const std::string& line : traced({"fopen i = 1 to 2", trace("num1$(i)"), "next i"}))
    s.ctx.buffer.append_line(line);
  // Each pass over the FOPEN line reads three lines from the console: the first, then one
  // after each NEXT (the last of them ends the loop).
  s.sys.keyboard.type("a\r\rb\r\r\r\r\r\r\r");
  s.ctx.driver.compile_and_run();
  const std::vector<std::string> pass = {"3: FOPEN TEST MEASURE ",
                                         "3: Fopen test completed **********"};
  std::vector<std::string> three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), pass.begin(), pass.end());
  EXPECT_EQ(s.messages(), three);
  EXPECT_EQ(measured, 3 * Interpreter::kFopenMeasures);
  EXPECT_EQ(s.sys.keyboard.pending(), 0u);
  // The NEXT comes back to the FOPEN line, which then runs as a FOR.
  EXPECT_EQ(s.value("t$"), "1 2 ");
}

// An abort key typed into FOPEN's console line ends the line and stops the run under the one
// rule of the abort keys: Ctrl-C also says "Abort key", as the break does everywhere else.
TEST(InterpreterMessages, AbortKeyInAConsoleLineStopsTheRun) {
  struct Case {
    const char* name;
    const char* keys;
    const char* console;
  };
  const Case cases[] = {
      {"Esc", "ab\x1b\r\r", "ab\n\n\n"},
      {"Ctrl-C", "ab\x03\r\r", "abAbort key\n\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRun s;
    CountedMeasures measures;
    s.ctx.expressions.connect({.text = &measures});
    int& measured = measures.count;
    for (const std::string& line : traced({"fopen i = 1 to 2", trace("num1$(i)"), "next i"}))
      s.ctx.buffer.append_line(line);
    s.sys.keyboard.type(c.keys);
    s.ctx.driver.compile_and_run();
    EXPECT_EQ(s.sys.console, c.console);
    EXPECT_EQ(s.ctx.abort.abort_flag(), 1);
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(s.sys.keyboard.pending(), 0u);
    EXPECT_EQ(s.value("t$"), "");
  }
}

// --- Guarded limits ---

TEST(InterpreterLimits, ForLoopsNestUpTo29) {
  ScriptRun s;
  std::vector<std::string> body;
  for (int level = 1; level <= Interpreter::kForLevels + 1; ++level)
    body.push_back("for i" + std::to_string(level) + " = 1 to 1");
  body.push_back(trace("\"in\""));
  // Closed from the inside out, with a NEXT for the refused loop too, because the skip needs one
  // to stop at.
  for (int level = Interpreter::kForLevels + 1; level >= 1; --level)
    body.push_back("next i" + std::to_string(level));
  s.run(traced(body));
  // The 30th loop is refused: the run skips to its NEXT, so its body does not run.
  std::vector<std::string> messages = s.messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "32: Too many nested FOR loops (more than 29), this loop is skipped ");
  EXPECT_EQ(s.value("t$"), "");
  // The refused loop took no level, and the 29 others gave theirs back.
  EXPECT_EQ(s.ctx.interpreter.for_depth(), 0);
}

// Levels left over from earlier runs count towards the limit just as nested loops do.
TEST(InterpreterLimits, ForLevelsLeftOpenAcrossRunsAreRefusedAtTheLimit) {
  ScriptRun s;
  const std::vector<std::string> leaves_open =
      traced({"for i = 1 to 3", "if 0 then", "next i", "end if"});
  // Each run has its NEXT in a skipped part and so leaves one level taken; after 29 runs none is
  // free.
  for (int run = 1; run <= Interpreter::kForLevels; ++run) s.run(leaves_open);
  EXPECT_EQ(s.ctx.interpreter.for_depth(), Interpreter::kForLevels);
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
  s.run(traced({"for i = 1 to 2", trace("num1$(i)"), "next i", trace("\"after\"")}));
  EXPECT_EQ(s.messages(), (std::vector<std::string>{
                              "3: Too many nested FOR loops (more than 29), this loop is skipped "}));
  // The refused loop is skipped as a whole and the run goes on behind its NEXT.
  EXPECT_EQ(s.value("t$"), "after ");
  // Neither the refusal nor the skipped NEXT changed the levels already taken.
  EXPECT_EQ(s.ctx.interpreter.for_depth(), Interpreter::kForLevels);
}

// A level remembers the line of its FOR. After another script has been compiled, that line can
// hold something else, and a NEXT must not loop back to it.
TEST(InterpreterLimits, ANextBackToAStaleLevelDropsIt) {
  ScriptRun s;
  s.run(traced({"for i = 1 to 3", "if 0 then", "next i", "end if"}));
  ASSERT_EQ(s.ctx.interpreter.for_depth(), 1);
  // Line 3 of this script is no FOR line: the NEXT reports and the run goes on.
  s.run(traced({"amove 1 1", trace("\"a\""), "next i", trace("\"b\"")}));
  EXPECT_EQ(s.messages(), (std::vector<std::string>{"5: Next without for"}));
  EXPECT_EQ(s.value("t$"), "a b ");
  // The stale level is given back, so it cannot catch the next NEXT as well.
  EXPECT_EQ(s.ctx.interpreter.for_depth(), 0);
}

// The fourth block is refused but its END PATH still has to be matched: four ENDs give no "Too
// many end path's" message, and the three real levels are all closed.
TEST(InterpreterLimits, PathBlocksNestUpTo3) {
  ScriptRun s;
  s.run({"size 10 10", "begin path", "begin path", "begin path", "begin path stroke",
         "end path", "end path", "end path", "end path"});
  EXPECT_EQ(s.messages(), (std::vector<std::string>{
                              "5: Too many nested begin path's (more than 3), this one is ignored "}));
  EXPECT_EQ(s.ctx.interpreter.path_depth(), 0);
  // The refused level's END PATH did nothing: no stroke.
  for (const std::string& call : s.calls()) EXPECT_NE(call, "stroke_path");
}

TEST(InterpreterLimits, PathLevelsLeftOpenAcrossRuns) {
  ScriptRun s;
  // A path block without its END keeps its level after the run, so three runs use up all three.
  for (int run = 1; run <= Interpreter::kPathLevels; ++run)
    s.run({"size 10 10", "begin path"});
  EXPECT_EQ(s.ctx.interpreter.path_depth(), Interpreter::kPathLevels);
  s.run({"size 10 10", "begin path"});
  EXPECT_EQ(s.messages(), (std::vector<std::string>{
                              "2: Too many nested begin path's (more than 3), this one is ignored "}));
  // The refused block did not add to the depth.
  EXPECT_EQ(s.ctx.interpreter.path_depth(), Interpreter::kPathLevels);
}

TEST(InterpreterLimits, SavedStatesStopAt98AndRefusedBlocksRestoreNothing) {
  ScriptRun s;
  std::vector<std::string> lines = {"size 10 10"};
  for (int i = 0; i < GraphicsState::kSavedStates; ++i) lines.push_back("gsave");
  lines.push_back("gsave");
  // The block has to save the state before it changes the transform. With no room to save, it must
  // not shift anything, since its END could not undo it.
  lines.push_back("begin translate 1 1");
  lines.push_back("amove 0 0");
  lines.push_back("end translate");
  s.run(lines);
  const std::string over = "Over 99 GSAVE's, probably a loop in you're code";
  EXPECT_EQ(s.messages(), (std::vector<std::string>{"100: " + over, "101: " + over}));
  // Still full: the END TRANSLATE of the refused block took no state from the scripts' own GSAVEs.
  EXPECT_EQ(s.ctx.graphics.gsave_depth(), GraphicsState::kSavedStates);
  EXPECT_EQ(s.drawing(), std::vector<std::string>{"move 0 0"});  // not translated
}

// A box block collects the extent of what is drawn inside. The box 0 0 to 1 1 with add 0.1 gives a
// frame from -0.1 to 1.1 both ways.
TEST(InterpreterDrawing, BoxBlockFramesTheBoxesInside) {
  ScriptRun s;
  s.run({"size 10 10", "begin box add 0.1", "box 1 1", "end box", "begin name a", "amove 2 2",
         "box 1 2", "end name"});
  std::vector<std::string> drawing = s.drawing();
  // Searched for rather than compared by position, because the calls of the boxes inside surround
  // the frame.
  EXPECT_NE(std::find(drawing.begin(), drawing.end(), "box -0.1 -0.1 1.1 1.1"), drawing.end());
  // The named block holds a 1 by 2 box at 2 2, so it reaches from 2 2 to 3 4.
  EXPECT_EQ(s.value("xmin(\"A\")"), std::to_string(2.0));
  EXPECT_EQ(s.value("ymax(\"A\")"), std::to_string(4.0));
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
}

TEST(InterpreterLimits, BoxBlocksNestUpTo9) {
  ScriptRun s;
  std::vector<std::string> lines = {"size 10 10"};
  for (int i = 0; i < 10; ++i) lines.push_back("begin box");
  lines.push_back("box 1 1");
  for (int i = 0; i < 10; ++i) lines.push_back("end box");
  s.run(lines);
  // A single message: the END BOX of the refused block is matched silently, although there are ten
  // ENDs for nine levels.
  EXPECT_EQ(s.messages(),
            (std::vector<std::string>{"11: Too many nested begin box's, at most 9 "}));
  EXPECT_EQ(s.ctx.boxes.depth(), 0);
}

// A file that names itself would nest without end. The limit stops it, and the message appears
// once, not again for each level on the way back.
TEST(InterpreterLimits, BigfileThatRunsItselfStops) {
  ScriptRun s;
  s.sys.scratch.write("self.vel", "bigfile \"self.vel\"\n");
  s.run({"size 10 10", "bigfile \"self.vel\""});
  EXPECT_EQ(s.messages(), (std::vector<std::string>{
                              "2: Too many nested BIGFILE files (at most 9) {self.vel} "}));
}

TEST(InterpreterLimits, BigfileLinesRun) {
  ScriptRun s;
  s.sys.scratch.write("big.vel", "amove 1 1\nrline 1 0\n");
  // The RLINE behind the file continues from 2 1, so the file's lines share the current point with
  // the script that runs them.
  s.run({"size 10 10", "bigfile \"big.vel\"", "rline 0 1"});
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
  EXPECT_EQ(s.drawing(), (std::vector<std::string>{"move 1 1", "line_to 2 1", "line_to 2 2"}));
}

// --- Stopping ---

// A run whose loop never ends by itself. The user presses Esc once `commands` commands have
// been run (each passes its comment to the device); the device throws far later, so a missing
// poll fails the test instead of hanging it.
struct RunawayLoop {
  struct Runaway {};
  // Counts the commands run (each passes its comment to the device).
  struct Counter : RecordingObserver {
    Counter(RunawayLoop& loop, long commands) : loop(loop), commands(commands) {}
    void recorded(std::string_view line) override {
      if (!line.starts_with("comment ")) return;
      if (++loop.comments == commands) loop.sys.keyboard.push(platform::key_for_char(27));
      if (loop.comments > commands + 100000) throw Runaway{};
    }
    RunawayLoop& loop;
    long commands;
  };
  explicit RunawayLoop(long commands) : counter(*this, commands) {
    ctx.device = &rec;
    rec.observe(&counter);
  }
  void run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ctx.buffer.append_line(line);
    EXPECT_NO_THROW(ctx.driver.compile_and_run());
  }

  RecordingDevice rec;
  TestSystem sys;
  Context& ctx = sys.context;
  long comments = 0;
  Counter counter;
};

TEST(InterpreterStopping, EscStopsALoopWithoutEnd) {
  constexpr int kCommands = 500;
  // A zero step that sits on its bound never ends; with a body or without, and with the lines
  // run from what was decoded of them or read every time, which stop at the same line.
  const std::vector<std::vector<std::string>> scripts = {
      {"size 10 10", "for i = 1 to 1 step 0", "next i"},
      {"size 10 10", "for i = 1 to 1 step 0", "x = x+1", "y = x*2", "next i"},
  };
  for (const std::vector<std::string>& script : scripts) {
    SCOPED_TRACE(script.size());
    int records[2] = {0, 0};
    std::string x[2];
    for (bool decoded : {false, true}) {
      RunawayLoop loop(kCommands);
      loop.ctx.interpreter.use_decoded(decoded);
      loop.run(script);
      EXPECT_EQ(loop.ctx.abort.abort_flag(), 1);
      // The driver asks the keyboard every few lines: the run stops within that many lines
      // of the command that saw Esc.
      EXPECT_GE(loop.ctx.interpreter.records_run(), kCommands);
      EXPECT_LE(loop.ctx.interpreter.records_run(), kCommands + AbortControl::kLinesPerPoll);
      EXPECT_EQ(loop.sys.keyboard.pending(), 0u);
      EXPECT_EQ(loop.ctx.graphics.pages_closed, 1);
      records[decoded] = loop.ctx.interpreter.records_run();
      x[decoded] = std::to_string(loop.ctx.expressions.evaluate_text("x*1000+y").number);
    }
    EXPECT_EQ(records[0], records[1]);
    EXPECT_EQ(x[0], x[1]);
  }
}

TEST(InterpreterStopping, EscStopsALoopWithoutEndInsideASubroutine) {
  constexpr int kCommands = 500;
  RunawayLoop loop(kCommands);
  loop.run({"size 10 10", "sub forever", "for i = 1 to 1 step 0", "next i", "end sub",
            "call forever()", "amove 1 1"});
  EXPECT_EQ(loop.ctx.abort.abort_flag(), 1);
  // The call polls between the lines of the body as the driver does, and the run does not
  // go on after it.
  EXPECT_GE(loop.ctx.interpreter.records_run(), kCommands);
  EXPECT_LE(loop.ctx.interpreter.records_run(), kCommands + AbortControl::kLinesPerPoll);
  EXPECT_EQ(loop.ctx.graphics.pages_closed, 1);
  EXPECT_EQ(loop.ctx.variables.frame_depth(), 0);
  EXPECT_FALSE(loop.ctx.variables.frame_active());
}

}  // namespace
}  // namespace kvel::testing
