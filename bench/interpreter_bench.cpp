// The per-record costs of the language, in process: a loop per iteration, a recursive fib per
// call, and compiling per line with the memory each compiled line keeps. The scripts run on the
// screen device with no display, as velrun runs them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "main/batch_session.h"
#include "main/context.h"
#include "platform/graphics_presenter.h"

namespace {

// A context on the real system with no display; RETURN ends each drawing.
struct BenchContext {
  kvel::platform::System system;
  kvel::platform::FileSystem files;
  kvel::platform::TextScreen screen;
  kvel::platform::ScriptedKeyboard keyboard{kvel::platform::ScriptedKeyboard::WhenEmpty::Enter};
  kvel::platform::NullPresenter presenter;
  kvel::BatchDrawingSession batch_session;
  kvel::Context context{{system, files, screen, keyboard, presenter, &batch_session}};

  explicit BenchContext(const std::vector<std::string>& lines) {
    context.memory.allocate_reserve();
    // As in velrun: the end of a drawing does not wait in the drawing mode.
    context.buffer.size_line_table(static_cast<int>(lines.size()) + 10);
    for (const std::string& line : lines) context.buffer.append_line(line);
  }
};

constexpr int kLoopIterations = 200000;
constexpr int kFibArgument = 18;

void BM_LoopPerIteration(benchmark::State& state) {
  BenchContext bench({"size 10 10", "s = 0", "for i = 1 to " + std::to_string(kLoopIterations),
                      "s = s+i*0.5", "next i"});
  for (auto _ : state) bench.context.driver.compile_and_run();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLoopIterations);
}
BENCHMARK(BM_LoopPerIteration)->Unit(benchmark::kMillisecond);

void BM_FibPerCall(benchmark::State& state) {
  BenchContext bench({"size 10 10", "sub fib n", "if n<2 then", "return n", "else",
                      "return fib(n-1)+fib(n-2)", "end if", "end sub",
                      "y = fib(" + std::to_string(kFibArgument) + ")"});
  // fib(n) makes 2 fib(n+1) - 1 calls.
  std::int64_t a = 1, b = 1;
  for (int i = 2; i <= kFibArgument + 1; ++i) {
    std::int64_t c = a + b;
    a = b;
    b = c;
  }
  const std::int64_t calls = 2 * a - 1;
  for (auto _ : state) bench.context.driver.compile_and_run();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * calls);
}
BENCHMARK(BM_FibPerCall)->Unit(benchmark::kMillisecond);

// Literal `aline` lines compiled (and released), as many as the argument; "bytes/line" is what
// the allocator holds per stored line after the compile.
void BM_CompilePerLine(benchmark::State& state) {
  const int compiled_lines = static_cast<int>(state.range(0));
  std::vector<std::string> lines{"size 20 20"};
  for (int i = 0; i < compiled_lines; ++i)
    lines.push_back("aline " + std::to_string(i % 19 + 1) + ".5 " + std::to_string(i % 17 + 1));
  BenchContext bench(lines);
  double bytes_per_line = 0;
  for (auto _ : state) {
    const std::int32_t before = bench.context.memory.mem_in_use();
    bench.context.driver.compile_pass();
    state.PauseTiming();
    bytes_per_line =
        static_cast<double>(bench.context.memory.mem_in_use() - before) / compiled_lines;
    state.ResumeTiming();
    bench.context.driver.release_records();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * compiled_lines);
  state.counters["bytes/line"] = bytes_per_line;
}
BENCHMARK(BM_CompilePerLine)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
