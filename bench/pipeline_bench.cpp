// The whole pipeline in segments per second: a script of 100,000 `rline` commands compiled and
// run by the driver and drawn by the screen device into the framebuffer, with no display.
#include <benchmark/benchmark.h>

#include <string>

#include "main/batch_session.h"
#include "main/context.h"
#include "platform/graphics_presenter.h"

namespace {

constexpr int kRlineCommands = 100000;

void BM_ScriptOfRlines(benchmark::State& state) {
  kvel::platform::System system;
  kvel::platform::FileSystem files;
  kvel::platform::TextScreen screen;
  // RETURN for the end of each drawing.
  kvel::platform::ScriptedKeyboard keyboard(kvel::platform::ScriptedKeyboard::WhenEmpty::Enter);
  kvel::platform::NullPresenter presenter;
  kvel::BatchDrawingSession batch_session;
  kvel::Context context({system, files, screen, keyboard, presenter, &batch_session});
  // The plain wait for RETURN ends each drawing; the interactive mode would poll for ever.
  context.memory.allocate_reserve();
  context.buffer.size_line_table(kRlineCommands + 10);
  context.buffer.append_line("size 20 20");
  context.buffer.append_line("amove 1 10");
  // A zigzag across the page and back.
  for (int i = 0; i < kRlineCommands; ++i)
    context.buffer.append_line((i / 1000) % 2 == 0 ? (i % 2 ? "rline 0.018 1" : "rline 0 -1")
                                                   : (i % 2 ? "rline -0.018 1" : "rline 0 -1"));
  for (auto _ : state) context.driver.compile_and_run();
  const double segments = static_cast<double>(state.iterations()) * kRlineCommands;
  state.SetItemsProcessed(static_cast<std::int64_t>(segments));
  state.counters["segments/s"] = benchmark::Counter(segments, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptOfRlines)->Unit(benchmark::kMillisecond);

}  // namespace
