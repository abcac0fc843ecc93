// The graph forms' block reader: the input is a script; its first graph block is read into
// the forms and written back, as F9 does when the user leaves the forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  fuzzing::FuzzSystem sys;
  sys.scratch.write("fuzz.vel", std::string(reinterpret_cast<const char*>(data), size));
  fuzzing::run_guarded(sys, [&] {
    sys.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
    sys.context.buffer.load_script("fuzz.vel");
    GraphForms& forms = sys.context.graph_tools.forms();
    for (int n = 1; n <= 2; ++n) {
      forms.reset_forms();
      forms.read_graph_block(n);
      forms.write_graph_block();
    }
  });
  return 0;
}
