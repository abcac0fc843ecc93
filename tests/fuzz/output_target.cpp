// The file devices (PDF, SVG, EPS, PS, PNG): the input is a drawing script, run on each
// device as `velrun -o` runs it. A device writes its file in full or not at all: after the
// run no temporary file may be left, and a file under the final name must be one the device
// says it finished.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_system.h"
#include "main/file_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  for (const char* name : {"out.pdf", "out.svg", "out.eps", "out.ps", "out.png"}) {
    fuzzing::FuzzSystem sys;
    sys.write_fonts();
    sys.scratch.write("fuzz.vel", std::string(reinterpret_cast<const char*>(data), size));
    OutputOptions options;
    options.dpi = OutputOptions::kMinDpi;  // small pictures: the fuzzing is about the files
    std::string why;
    std::unique_ptr<VectorDevice> output =
        make_output_device(sys.context.output_services(), sys.scratch.file(name), options, why);
    if (!output) __builtin_trap();
    sys.context.device = output.get();
    fuzzing::run_guarded(sys, [&] {
      sys.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
      sys.context.buffer.load_script("fuzz.vel");
      sys.keys.push(platform::key_for_char('n'));  // run after messages
      sys.context.driver.compile_and_run();
      if (!output->opened()) {
        sys.context.graphics.G_OPEN(GraphicsState::kDefaultPageSize,
                                    GraphicsState::kDefaultPageSize);
        sys.context.graphics.close_page();
      }
    });
    sys.context.device = &sys.recorder;
    const bool written = output->written();
    output.reset();
    for (const auto& entry : std::filesystem::directory_iterator(sys.scratch.path())) {
      const std::string file = entry.path().filename().string();
      if (file.find(".kvel-") != std::string::npos) __builtin_trap();  // a temporary left
    }
    // A file under the final name is one the device finished, and a finished one is there.
    if (sys.scratch.exists(name) != written) __builtin_trap();
  }
  return 0;
}
