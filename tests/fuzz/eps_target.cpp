// EPS inclusion: the input is the EPS file, placed on a PostScript device (which receives its
// text) and on the screen's kind of device (which gets the outline).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_system.h"
#include "graphics/eps.h"
#include "main/interactive_wiring.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  fuzzing::FuzzSystem sys;
  sys.scratch.write("pic.eps", std::string(reinterpret_cast<const char*>(data), size));
  fuzzing::run_guarded(sys, [&] {
    sys.context.graphics.G_OPEN(10, 10);
    for (const char* name : {"PS RECORDING", "RECORDING"}) {
      sys.recorder.name = name;
      sys.context.graphics.move_to(2, 2);
      sys.context.interactive->eps().include_eps("pic.eps", 5, 3);
    }
  });
  return 0;
}
