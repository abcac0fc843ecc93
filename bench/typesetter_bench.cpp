// The typesetter in labels per second: 2000 labels, each with a superscript, a subscript and
// a Greek letter, typeset and drawn by the screen device into the framebuffer (no display),
// the same labels only measured, and the same labels as formulas in math mode.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "main/context.h"
#include "main/startup.h"
#include "platform/graphics_presenter.h"

namespace {

constexpr int kLabels = 2000;

struct Labels {
  kvel::platform::System system;
  kvel::platform::FileSystem files;
  kvel::platform::TextScreen screen;
  kvel::platform::ScriptedKeyboard keyboard{kvel::platform::ScriptedKeyboard::WhenEmpty::Enter};
  kvel::platform::NullPresenter presenter;
  kvel::Context context{{system, files, screen, keyboard, presenter}};
  std::vector<std::string> texts;

  Labels() {
    context.memory.allocate_reserve();
    // The build's fonts and definitions beside the benchmark.
    context.startup.program_dir = kvel::directory_of(system.program_path("kvel_bench"));
    context.graphics.G_OPEN(20, 20);
    context.graphics.set_text_height(0.3);
    for (int i = 0; i < kLabels; ++i)
      texts.push_back("x_{" + std::to_string(i % 97) + "}^{2} + \\alpha_{k} = " + std::to_string(i));
  }
};

void BM_TypesetAndDrawLabels(benchmark::State& state) {
  Labels l;
  kvel::GraphicsState& g = l.context.graphics;
  for (auto _ : state)
    for (int i = 0; i < kLabels; ++i) {
      g.move_to(1 + (i % 10) * 1.8, 1 + (i / 10 % 50) * 0.36);
      l.context.typesetter.draw_text(l.texts[static_cast<std::size_t>(i)], 0, 0x100,
                                        l.context.graphics.get_text_height());
    }
  const double labels = static_cast<double>(state.iterations()) * kLabels;
  state.counters["labels/s"] = benchmark::Counter(labels, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypesetAndDrawLabels)->Unit(benchmark::kMillisecond);

void BM_MeasureLabels(benchmark::State& state) {
  Labels l;
  for (auto _ : state)
    for (int i = 0; i < kLabels; ++i)
      benchmark::DoNotOptimize(l.context.typesetter.measure_text(l.texts[static_cast<std::size_t>(i)]));
  const double labels = static_cast<double>(state.iterations()) * kLabels;
  state.counters["labels/s"] = benchmark::Counter(labels, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureLabels)->Unit(benchmark::kMillisecond);

// The same labels as formulas of math mode, with a fraction, drawn.
void BM_TypesetAndDrawFormulas(benchmark::State& state) {
  Labels l;
  std::vector<std::string> formulas;
  for (const std::string& t : l.texts) formulas.push_back("\\(" + t + " + \\frac{1}{2}\\)");
  kvel::GraphicsState& g = l.context.graphics;
  for (auto _ : state)
    for (int i = 0; i < kLabels; ++i) {
      g.move_to(1 + (i % 10) * 1.8, 1 + (i / 10 % 50) * 0.36);
      l.context.typesetter.draw_text(formulas[static_cast<std::size_t>(i)], 0, 0x100,
                                     l.context.graphics.get_text_height());
    }
  const double labels = static_cast<double>(state.iterations()) * kLabels;
  state.counters["labels/s"] = benchmark::Counter(labels, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypesetAndDrawFormulas)->Unit(benchmark::kMillisecond);

}  // namespace
