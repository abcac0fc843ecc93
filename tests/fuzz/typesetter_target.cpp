// The typesetter: the input is an inittex.ini image and, after a line "%%", a text with its
// macros. The definitions are read as at start-up, then the text is measured and drawn at a
// width and without one, and passed through TEXTDEF as definitions.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto [image, text_part] = fuzzing::split(input, "\n%%\n");
  const std::string_view text = text_part;  // a binding cannot be used in the lambda (clang 14)
  fuzzing::FuzzSystem sys;
  sys.write_fonts();
  std::filesystem::create_directories(sys.scratch.file("exe"));
  sys.scratch.write("exe/inittex.ini", std::string(image));
  fuzzing::run_guarded(sys, [&] {
    Typesetter& ts = sys.context.typesetter;
    ts.init_typesetter();
    sys.context.graphics.G_OPEN(10, 10);
    ts.measure_text(text, 4);
    ts.draw_measured_text(5);
    ts.draw_text(text, 0, 0, sys.context.graphics.get_text_height());
    ts.compile_textdef(text);
    ts.draw_text(text, 3, 1, sys.context.graphics.get_text_height());
  });
  return 0;
}
