// The graph forms' block reader and writer: the input is a script; its first two graph blocks
// are read into the forms and written back, as F9 does when the user leaves the forms. The
// oracles: a block left unchanged stays as it was, byte for byte; a changed quoted text
// reads back as the text written; a second write changes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_system.h"

namespace {

std::vector<std::string> lines_of(const kvel::TextBuffer& buffer) {
  std::vector<std::string> lines;
  for (int i = 1; i <= buffer.count(); ++i) lines.emplace_back(buffer.line_text(i));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  fuzzing::FuzzSystem sys;
  sys.scratch.write("fuzz.vel", std::string(reinterpret_cast<const char*>(data), size));
  fuzzing::run_guarded(sys, [&] {
    TextBuffer& buffer = sys.context.buffer;
    buffer.size_line_table(TextBuffer::kInitialCapacity);
    buffer.load_script("fuzz.vel");
    GraphForms& forms = sys.context.graph_tools.forms();
    for (int n = 1; n <= 2; ++n) {
      forms.reset_forms();
      forms.read_graph_block(n);
      const std::vector<std::string> before = lines_of(buffer);
      forms.write_graph_block();
      if (lines_of(buffer) != before) std::abort();  // nothing changed, nothing written

      // A quoted text changed: it reads back as written (or without its quotes when it
      // cannot be one word), and a second write changes nothing.
      FormField* key = nullptr;
      for (FormField& field : forms.forms()[kMainForm].fields)
        if (field.keyword == "d1 key") key = &field;
      if (!key || forms.first_line() == 0) continue;
      std::string text = key->value.substr(0, 40) + "\"z";
      key->value = text;
      forms.write_graph_block();
      std::string word;
      bool writable = write_graph_text(text, word);
      std::string back = key->value;
      if (writable && back != text) std::abort();
      const std::vector<std::string> once = lines_of(buffer);
      forms.write_graph_block();
      if (lines_of(buffer) != once) std::abort();
    }
  });
  return 0;
}
