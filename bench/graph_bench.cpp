// A graph of 10,000 data points with markers and error bars, read from data files and drawn
// by the screen device into the framebuffer, with no display. A data file holds at most
// 8191 values, so the points come from four files of 2,500 rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "main/batch_session.h"
#include "main/context.h"
#include "platform/graphics_presenter.h"

namespace {

constexpr int kFiles = 4;
constexpr int kRowsPerFile = 2500;

void BM_DataGraphWithMarkersAndErrorBars(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kvel_graph_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (int f = 1; f <= kFiles; ++f) {
    std::ofstream out(dir / ("d" + std::to_string(f) + ".dat"));
    for (int i = 0; i < kRowsPerFile; ++i) {
      const double x = i * 0.004;
      out << x << ' ' << f * 2 + std::sin(x * f) << '\n';
    }
  }
  kvel::platform::System system;
  kvel::platform::FileSystem files;
  kvel::platform::TextScreen screen;
  kvel::platform::ScriptedKeyboard keyboard(kvel::platform::ScriptedKeyboard::WhenEmpty::Enter);
  kvel::platform::NullPresenter presenter;
  kvel::BatchDrawingSession batch_session;
  kvel::Context context({system, files, screen, keyboard, presenter, &batch_session});
  context.memory.allocate_reserve();
  // The end of each drawing waits for RETURN, which the keyboard gives, without the
  // interactive drawing mode (whose polling a scripted keyboard never satisfies).
  // The fonts are found beside the benchmark, as the program finds them beside itself.
  context.startup.program_dir =
      std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
  context.buffer.append_line("size 20 15");
  context.buffer.append_line("begin graph");
  context.buffer.append_line("size 20 15");
  context.buffer.append_line("title \"bench\"");
  for (int f = 1; f <= kFiles; ++f)  // quoted, so that the path keeps its case
    context.buffer.append_line("data \"" + (dir / ("d" + std::to_string(f) + ".dat")).string() +
                               "\" d" + std::to_string(f));
  context.buffer.append_line("d0 marker fcircle msize 0.1 err 5% herr 0.01");
  context.buffer.append_line("d1 key \"one\"");
  context.buffer.append_line("end graph");
  for (auto _ : state) context.driver.compile_and_run();
  const double points = static_cast<double>(state.iterations()) * kFiles * kRowsPerFile;
  state.counters["points/s"] = benchmark::Counter(points, benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DataGraphWithMarkersAndErrorBars)->Unit(benchmark::kMillisecond);

}  // namespace
