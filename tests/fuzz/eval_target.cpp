// One expression of any type compiled and evaluated once, as `velrun --eval` does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  fuzzing::FuzzSystem sys;
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzzing::run_guarded(sys, [&] {
    EvalResult result = sys.context.expressions.evaluate_text(text);
    (void)result.formatted();
  });
  return 0;
}
