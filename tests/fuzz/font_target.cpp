// Font files loaded and drawn: the input holds a font.dat, a metric file (.FMT) and a vector
// file (.FVE), separated by the line "%%". font.dat always starts with the line naming the
// other two as font 1, so the fuzzer's lines add fonts of their own; the metrics of fonts 1 to
// 3 are loaded and every character of font 1 is drawn, then a few texts are set.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto [font_dat, rest] = fuzzing::split(input, "\n%%\n");
  auto [metrics, vectors] = fuzzing::split(rest, "\n%%\n");

  fuzzing::FuzzSystem sys;
  std::filesystem::create_directories(sys.scratch.file("font"));
  sys.scratch.write("font/font.dat", "rm 1 fz.fmt fz.fve\n" + std::string(font_dat));
  sys.scratch.write("font/fz.fmt", std::string(metrics));
  sys.scratch.write("font/fz.fve", std::string(vectors));
  fuzzing::run_guarded(sys, [&] {
    sys.context.graphics.G_OPEN(10, 10);
    for (int font = 1; font <= 3; ++font) sys.context.fonts.ensure_font_metrics(font);
    // Every character's outline drawn by the core from its glyph program.
    sys.recorder.draws_characters = false;
    for (int code = 0; code < 256; ++code) sys.context.graphics.draw_char(1, code, 1);
    sys.recorder.draws_characters = true;
    sys.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
    for (const char* line : {"size 10 10", "set font rm", "text AVfi", "set font 2", "text ab",
                             "marker 3", "set hei 2", "write ffi"})
      sys.context.buffer.append_line(line);
    sys.keys.push(platform::key_for_char('n'));
    sys.context.driver.compile_and_run();
  });
  return 0;
}
