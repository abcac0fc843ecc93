// The vector glyphs: the glyph programs (`mychar` p-code, see text/vector_glyphs.h) of one
// font's vector file at a time in `MY_BUFF`, and private copies of the 79 most useful glyphs
// in the glyph cache.
//
// MyFont hands a glyph's program to whoever draws it (`GlyphPrograms`): the graphics core's
// outline renderer (graphics/glyph_outline.h) and the screen's quick pixel renderer. They and
// the walk that measures a program here all read programs through `GlyphReader`
// (device/glyph_program.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <span>

#include "device/glyph_program.h"
#include "text/font_table.h"
#include "text/vector_glyphs.h"

namespace kvel {


class MyFont : public GlyphPrograms {
 public:
  static constexpr int kCacheSlots = 79;      // slots 1 to 79
  static constexpr int kCountCeiling = 30000; // a slot counted this often is kept
  static constexpr int kCountLimit = 32767;   // use counts stop here
  static constexpr int kNamesLine = 256;      // longest line of a glyph names file read

  // What a cache slot holds, for tests and traces.
  struct SlotState {
    int font = 0;
    int character = 0;
    int count = 0;
    bool filled = false;
  };

  MyFont(const FontServices& services, FontTable& fonts) : m_services(services), m_fonts(fonts) {}
  MyFont(const MyFont&) = delete;
  MyFont& operator=(const MyFont&) = delete;
  ~MyFont() override;

  // GlyphPrograms: the font table's number of a font, and get_glyph.
  int font_number(std::string_view name) override { return m_fonts.font_number(name); }
  std::span<const std::uint8_t> glyph_program(int font, int code) override {
    return get_glyph(font, code);
  }
  // From the font's glyph names file (text/glyph_names.h), read on first use; nothing when
  // the file is missing.
  GlyphMeaning glyph_meaning(int font, int code) override;
  // The cached program of character `code` of `font`, loading the font's vector file when
  // the glyph is not cached; empty when there is none. The copy stays valid until the slot
  // is reused by another glyph.
  std::span<const std::uint8_t> get_glyph(int font, int code);
  // The number of bytes of `program` up to its end: op 0 is counted, op 15 is not; an
  // unknown op is reported and ends the walk before it.
  int glyph_length(std::span<const std::uint8_t> program);
  // Reads the vector file of `font` into MY_BUFF.
  void load_vector_file(int font);
  // Frees MY_BUFF; the glyph cache is kept.
  void free_vector_data();
  // The raw value of the operand at `position` (moved past it); 0 when no whole operand is
  // left, with `position` at the end.
  static std::int16_t read_glyph_coord(std::span<const std::uint8_t> program, std::size_t& position);

  // The font whose vector file is in MY_BUFF, 0 when none.
  int current_vector_font() const { return m_buffer ? m_current_font : 0; }
  // How many vector files have been read so far.
  int vector_file_loads() const { return m_loads; }
  // Slot `index` (1 to kCacheSlots) of the glyph cache.
  SlotState slot(int index) const;

 private:
  struct Slot {
    std::int16_t font = 0;
    std::uint8_t character = 0;
    std::int16_t count = 0;
    std::uint8_t* program = nullptr;  // owned copy, `size` bytes
    std::int32_t size = 0;
  };

  // MY_BUFF becomes an empty font (no glyph draws anything) for `font`.
  void use_empty_glyphs(int font);
  // The slot to give a new glyph: the lowest count below the ceiling, first on ties.
  int slot_to_reuse() const;

  FontServices m_services;
  FontTable& m_fonts;
  std::uint8_t* m_buffer = nullptr;   // MY_BUFF: glyph data and the zero pad
  std::int32_t m_buffer_size = 0;     // L + pad
  std::int32_t m_data_length = 0;     // L
  std::array<std::uint16_t, vector_file::kIndexWords> m_index{};
  int m_current_font = 0;
  int m_loads = 0;
  // Set while a glyph is copied out of MY_BUFF: a release of font memory then leaves it.
  bool m_copying = false;
  std::array<Slot, kCacheSlots + 1> m_slots{};
  // The glyph names files read so far, by path (a font's files change with PLOTTER).
  std::map<std::string, std::array<GlyphMeaning, vector_file::kIndexWords>> m_meanings;
};

}  // namespace kvel
