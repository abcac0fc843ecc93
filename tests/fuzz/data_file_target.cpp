// Data files: the input is a data file, read by a graph block through DATA (all its columns,
// chosen columns and the row form) and streamed through BIGFILE datasets (columns and row
// form), then drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_system.h"

namespace {

const char* const kScript =
    "size 10 10\n"
    "begin graph\n"
    "size 10 10\n"
    "data f.dat\n"
    "data f.dat d5=c2,c1 d6=c1,*\n"
    "d7 bigfile f.dat\n"
    "d8 bigfile f.dat,0,3\n"
    "d9 bigfile f.dat,1,*\n"
    "d1 line marker dot err 10%\n"
    "d5 marker circle nomiss\n"
    "d6 smooth\n"
    "d7 line\n"
    "d8 marker square\n"
    "d9 line\n"
    "end graph\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  fuzzing::FuzzSystem sys;
  sys.write_fonts();
  sys.scratch.write("f.dat", std::string(reinterpret_cast<const char*>(data), size));
  sys.scratch.write("fuzz.vel", kScript);
  fuzzing::run_guarded(sys, [&] {
    sys.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
    sys.context.buffer.load_script("fuzz.vel");
    sys.keys.push(platform::key_for_char('n'));  // run after messages
    sys.context.driver.compile_and_run();
  });
  return 0;
}
