// The editor driven by a key sequence on the scripted keyboard, on a small script. Each input
// byte is a key: 0xE0 followed by a byte is the extended key with that scan code (arrows,
// function keys, ...); any other byte is that character.
#include <cstddef>
#include <cstdint>

#include "editor/editor.h"
#include "fuzz_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  fuzzing::FuzzSystem sys;
  sys.keyboard.end_when_spent = true;
  sys.keys.set_when_empty(platform::ScriptedKeyboard::WhenEmpty::Throw);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xE0 && i + 1 < size) {
      sys.keys.push(platform::BiosKey{data[++i], 0});
    } else {
      sys.keys.push(platform::key_for_char(data[i]));
    }
  }
  sys.write_fonts();
  sys.scratch.write("plot.vel", "size 10 10\nbox 1 1\n! graph\ngraph\nx from 0 to 5\nend graph\n");
  fuzzing::run_guarded(sys, [&] {
    sys.context.buffer.size_line_table(TextBuffer::kInitialCapacity);
    sys.context.buffer.load_script("plot.vel");
    sys.context.editor.editor_main();
  });
  return 0;
}
