// A script compiled and run on the recording device, as F10 runs it: the input is the script
// file, loaded through the script buffer. Files the script names are looked up in a scratch
// directory that holds the script itself (so `include fuzz.vel` includes it again).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  fuzzing::FuzzSystem sys;
  sys.write_fonts();
  sys.scratch.write("fuzz.vel", std::string(reinterpret_cast<const char*>(data), size));
  fuzzing::run_guarded(sys, [&] {
    sys.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
    sys.context.buffer.load_script("fuzz.vel");
    sys.keys.push(platform::key_for_char('n'));  // run after messages
    sys.context.driver.compile_and_run();
  });
  return 0;
}
