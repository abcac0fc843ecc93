// Subroutines at run time: parameter binding, the shared return cell, RETURN that does not
// leave the body, recursion, redefinition, user functions inside expressions, CALL and @name,
// and the limits of calls (missing arguments, unclosed definitions, recursion without end).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/recording_device.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

// Runs scripts through the driver onto a recording device and reads variables afterwards.
struct SubroutineRun {
  RecordingDevice rec;  // declared first so that it outlives the system
  TestSystem sys;
  Context& ctx = sys.context;

  SubroutineRun() { ctx.device = &rec; }

  // Replaces the script buffer by "size 10 10" and `lines`, compiles and runs it; a compile
  // that reports something is run all the same.
  void run(const std::vector<std::string>& lines) {
    while (ctx.buffer.count() > 0) ctx.buffer.delete_line(1);
    ctx.buffer.append_line("size 10 10");
    for (const std::string& line : lines) ctx.buffer.append_line(line);
    sys.keyboard.push(platform::key_for_char('n'));
    ctx.driver.compile_and_run();
    while (sys.keyboard.pending() > 0) sys.keyboard.read_key();
  }
  // The number or string an expression has after the run.
  std::string value(std::string_view expression) {
    EvalResult result = ctx.expressions.evaluate_text(expression);
    if (result.type == kTypeString) return result.text;
    char text[64];
    std::snprintf(text, sizeof text, "%g", result.number);
    return text;
  }
  std::vector<std::string> messages() const { return sys.messages(); }
};

TEST(SubroutineCalls, Values) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    const char* expression;  // read after the run
    const char* value;
  };
  const Case cases[] = {
      {"a parameter and its result",
       {"sub twice x", "return x*2", "end sub", "y = twice(4)"}, "y", "8"},
      {"numeric and string parameters in order",
       {"sub f x n$", "r$ = n$+num1$(x)", "return x", "end sub", "y = f(2,\"a\")"}, "r$", "a2"},
      {"the last RETURN run gives the result",
       {"sub f", "return 1", "return 2", "end sub", "y = f()"}, "y", "2"},
      {"RETURN does not leave the body",
       {"sub f", "return 1", "z = 5", "end sub", "y = f()"}, "z", "5"},
      {"a user function inside an expression",
       {"sub sq x", "return x*x", "end sub", "y = 2*sq(3)+sq(2)"}, "y", "22"},
      {"nested calls",
       {"sub inc x", "return x+1", "end sub", "y = inc(inc(inc(0)))"}, "y", "3"},
      {"a call inside a body",
       {"sub inc x", "return x+1", "end sub", "sub two x", "return inc(inc(x))", "end sub",
        "y = two(5)"},
       "y", "7"},
      {"recursion: each level has its own parameter",
       {"sub fact n", "if n<=1 then", "return 1", "else", "return n*fact(n-1)", "end if",
        "end sub", "y = fact(6)"},
       "y", "720"},
      {"recursion that reads its parameter after the inner call",
       {"sub down n", "if n>0 then", "q = down(n-1)", "t$ = t$+num1$(n)", "end if", "end sub",
        "t$ = \"\"", "q = down(3)"},
       "t$", "123"},
      {"a string assignment whose expression calls a body that assigns a string",
       {"sub f x", "u$ = \"inner\"", "return x", "end sub", "w$ = \"out\"+num1$(f(5))"},
       "w$+u$", "out5inner"},
      {"parameters are local: the caller's variable of that name is untouched",
       {"x = 7", "sub f x", "return x", "end sub", "y = f(1)"}, "x", "7"},
      {"a loop inside a body",
       {"sub sum n", "s = 0", "for i = 1 to n", "s = s+i", "next i", "return s", "end sub",
        "y = sum(4)"},
       "y", "10"},
      {"CALL runs the subroutine and drops the result",
       {"sub f x", "g = x", "return 99", "end sub", "call f(3)"}, "g", "3"},
      {"@name args", {"sub f x y", "g = x+y", "end sub", "@f 3 4"}, "g", "7"},
      {"a later definition of a name is the one called after it",
       {"sub f", "return 1", "end sub", "a = f()", "sub f", "return 2", "end sub", "b = f()"},
       "a*10+b", "12"},
      {"the subroutine's lines are passed over by the run",
       {"g = 1", "sub f", "g = 2", "end sub", "h = g"}, "h", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubroutineRun s;
    s.run(c.script);
    EXPECT_EQ(s.messages(), std::vector<std::string>{});
    EXPECT_EQ(s.value(c.expression), c.value);
    EXPECT_EQ(s.ctx.variables.frame_depth(), 0);
    EXPECT_FALSE(s.ctx.variables.frame_active());
  }
}

TEST(SubroutineCalls, TheReturnCellIsGivenBackToTheCaller) {
  SubroutineRun s;
  s.run({"sub seven", "return 7", "end sub", "sub none", "end sub", "a = seven()",
         "b = none()", "return 3", "c = none()", "d = seven()", "e = none()"});
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
  // A call without RETURN gives what the cell held when it began: 0 at first, since the
  // call that returned 7 put its caller's value back; then the 3 of the top-level RETURN.
  EXPECT_EQ(s.value("a"), "7");
  EXPECT_EQ(s.value("b"), "0");
  EXPECT_EQ(s.value("c"), "3");
  EXPECT_EQ(s.value("d"), "7");
  EXPECT_EQ(s.value("e"), "3");
  EXPECT_EQ(s.ctx.subroutines.return_value(), 3);
}

TEST(SubroutineCalls, TheReturnCellOutlivesTheRun) {
  SubroutineRun s;
  s.run({"return 4"});
  s.run({"sub none", "end sub", "y = none()"});
  EXPECT_EQ(s.value("y"), "4");
}

TEST(SubroutineCalls, ArgumentsAreBoundToLocals200Up) {
  SubroutineRun s;
  // The body's MARKER line looks at the locals while the call's frame is active.
  std::vector<std::pair<double, std::string>> seen;
  MarkerSpy spy([&](int, double) {
    std::string text;
    s.ctx.variables.get_string(Variables::kLocalBase + 1, text);
    seen.emplace_back(s.ctx.variables.get_number(Variables::kLocalBase).number(), text);
  });
  s.ctx.interpreter.connect({.commands = &spy});
  s.run({"sub f x n$", "marker dot", "end sub", "call f(2,\"a\")"});
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
  EXPECT_EQ(seen, (std::vector<std::pair<double, std::string>>{{2, "a"}}));

  // The same call made from the evaluator's stack: the two arguments become one result.
  seen.clear();
  s.ctx.driver.compile_pass();
  s.ctx.interpreter.mark_size_seen();
  s.ctx.subroutines.set_return_value(0.5);
  ValueStack& stack = s.ctx.expressions.evaluator.stack();
  ASSERT_TRUE(stack.push_number(ExprValue::from_number(2)));
  ASSERT_TRUE(stack.push_string("a"));
  const SubroutineSignature f = s.ctx.subroutines.find_subroutine("F");
  ASSERT_EQ(f.number, 1);
  s.ctx.subroutines.sub_call(f.number, stack);
  EXPECT_EQ(seen, (std::vector<std::pair<double, std::string>>{{2, "a"}}));
  ASSERT_EQ(stack.top(), 1);
  EXPECT_EQ(stack.number(1).number(), 0.5);
  s.ctx.driver.release_records();
  stack.set_top(0);
}

TEST(SubroutineLimits, FewerArgumentsThanParameters) {
  SubroutineRun s;
  s.run({"sub g a b", "r = a*10+b", "return r", "end sub", "y = g(5)"});
  EXPECT_EQ(s.messages(), (std::vector<std::string>{
                              "6: parameters in sub_call, not enough **"}));
  // The one argument goes to the last parameter; the missing one is 0.
  EXPECT_EQ(s.value("r"), "5");
  EXPECT_EQ(s.value("y"), "5");
  EXPECT_EQ(s.ctx.expressions.evaluator.stack().top(), 0);
}

TEST(SubroutineLimits, AnUnclosedDefinitionSkipsTheRestOfTheScript) {
  SubroutineRun s;
  s.run({"g = 1", "sub f", "g = 2", "h = 3"});
  EXPECT_EQ(s.messages(), (std::vector<std::string>{
                              "3: SUB {F} has no END SUB, the rest of the script is skipped "}));
  EXPECT_EQ(s.value("g"), "1");
  EXPECT_EQ(s.ctx.interpreter.records_run(), 3);  // SIZE, g = 1 and the SUB line
}

TEST(SubroutineLimits, RecursionWithoutEndStopsAtTheFrameLimit) {
  SubroutineRun s;
  s.run({"sub f x", "d = x", "return f(x+1)", "end sub", "y = f(1)", "after = 1"});
  std::vector<std::string> messages = s.messages();
  // One message: the refused call leaves the stack as the expression expects it.
  EXPECT_EQ(messages, std::vector<std::string>{"4: Too many nested local frames (99) "});
  EXPECT_EQ(s.value("d"), "99");  // the 99th call in a row was the last one made
  EXPECT_EQ(s.value("after"), "1");  // the run went on
  EXPECT_EQ(s.ctx.variables.frame_depth(), 0);
  EXPECT_FALSE(s.ctx.variables.frame_active());
}

TEST(SubroutineLimits, CallOfAnUndefinedNumber) {
  SubroutineRun s;
  ValueStack& stack = s.ctx.expressions.evaluator.stack();
  s.ctx.subroutines.set_return_value(6);
  s.ctx.subroutines.sub_call(42, stack);
  EXPECT_EQ(s.messages(), (std::vector<std::string>{"0: Subroutine 42 is not defined "}));
  ASSERT_EQ(stack.top(), 1);
  EXPECT_EQ(stack.number(1).number(), 6);
  stack.set_top(0);
}

TEST(SubroutineLimits, ResetKeepsTheReturnCell) {
  SubroutineRun s;
  s.ctx.subroutines.set_return_value(2.5);
  s.ctx.subroutines.reset_subroutines();
  EXPECT_EQ(s.ctx.subroutines.return_value(), 2.5);
  EXPECT_EQ(s.ctx.subroutines.count(), 0);
}

}  // namespace
}  // namespace kvel::testing

namespace kvel::testing {
namespace {

// The frames of a run's calls, kept for reuse while it runs, are all given back at its end:
// a deep recursion leaves as much memory in use as a shallow one.
TEST(SubroutineCalls, RunEndsWithTheFramesGivenBack) {
  const std::vector<std::string> body = {"sub f n", "if n>0 then", "q = f(n-1)", "end if",
                                         "return n", "end sub"};
  SubroutineRun s;
  std::vector<std::string> shallow = body, deep = body;
  shallow.push_back("y = f(1)");
  deep.push_back("y = f(9)");
  s.run(shallow);
  s.run(shallow);
  std::int32_t after_shallow = s.ctx.memory.mem_in_use();
  s.run(deep);
  EXPECT_EQ(s.value("y"), "9");
  EXPECT_EQ(s.ctx.memory.mem_in_use(), after_shallow);
  EXPECT_EQ(s.ctx.variables.frame_depth(), 0);
}

}  // namespace
}  // namespace kvel::testing
