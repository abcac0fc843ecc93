// The font subsystem's state as far as the rest of the program needs it so far: the
// simple-fonts mode chosen when memory is short, and the release of font memory that the
// allocator asks for before it gives up.
#pragma once

#include <string_view>

namespace kvel {

class Context;

class FontTable {
 public:
  explicit FontTable(Context& context) : m_context(context) {}

  // Only the simple stroke fonts are used from now on.
  void set_simple_fonts() { simple_fonts = true; }
  // Frees cached metrics and glyphs; nothing is cached yet.
  void release_font_memory() {}

  // The number of the font named `name` (exact), 0 when there is none. No font list is read
  // yet, so no name is known.
  int font_number(std::string_view name) { return 0; }
  // The highest font number defined, and the name of font `number` ("" when it has none).
  int font_count() const { return 0; }
  std::string_view font_name(int number) const { return {}; }

  bool simple_fonts = false;

 private:
  [[maybe_unused]] Context& m_context;
};

}  // namespace kvel
