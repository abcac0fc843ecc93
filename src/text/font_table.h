// The font subsystem's state as far as the rest of the program needs it so far: the
// simple-fonts mode chosen when memory is short, and the release of font memory that the
// allocator asks for before it gives up.
#pragma once

namespace kvel {

class Context;

class FontTable {
 public:
  explicit FontTable(Context& context) : m_context(context) {}

  // Only the simple stroke fonts are used from now on.
  void set_simple_fonts() { simple_fonts = true; }
  // Frees cached metrics and glyphs; nothing is cached yet.
  void release_font_memory() {}

  bool simple_fonts = false;

 private:
  [[maybe_unused]] Context& m_context;
};

}  // namespace kvel
