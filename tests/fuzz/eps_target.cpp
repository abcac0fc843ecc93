// EPS inclusion: the input is the EPS file, placed on a PostScript device (which receives its
// text), on the screen's kind of device (which gets the outline) and on the EPS file device
// (which embeds it whole).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_system.h"
#include "graphics/eps.h"
#include "main/file_output.h"
#include "main/interactive_wiring.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  fuzzing::FuzzSystem sys;
  sys.scratch.write("pic.eps", std::string(reinterpret_cast<const char*>(data), size));
  // Outlives the run, which may end at any point; the recorder is put back after it.
  std::unique_ptr<VectorDevice> file;
  fuzzing::run_guarded(sys, [&] {
    sys.context.graphics.G_OPEN(10, 10);
    for (const char* name : {"PS RECORDING", "RECORDING"}) {
      sys.recorder.name = name;
      sys.context.graphics.move_to(2, 2);
      sys.context.interactive->eps().include_eps("pic.eps", 5, 3);
    }
    sys.context.graphics.close_page();
    std::string why;
    file = make_output_device(sys.context.output_services(), sys.scratch.file("out.eps"), OutputOptions{}, why);
    if (!file) return;
    sys.context.device = file.get();
    sys.context.graphics.G_OPEN(10, 10);
    sys.context.graphics.move_to(2, 2);
    sys.context.interactive->eps().include_eps("pic.eps", 5, 3);
    sys.context.graphics.close_page();
  });
  sys.context.device = &sys.recorder;
  return 0;
}
