#include "text/myfont.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/abort.h"
#include "base/install_paths.h"
#include "base/memory.h"
#include "base/messages.h"
#include "text/glyph_names.h"

namespace kvel {

// Gives the cache's copies and MY_BUFF back.
MyFont::~MyFont() {
  Memory& memory = m_services.memory;
  for (Slot& slot : m_slots) memory.mem_free(slot.program, "glyph copy");
  memory.mem_free(m_buffer, "MY_BUFF");
}

// slot: an empty state outside 1 to kCacheSlots.
MyFont::SlotState MyFont::slot(int index) const {
  if (index < 1 || index > kCacheSlots) return {};
  const Slot& s = m_slots[static_cast<std::size_t>(index)];
  return {s.font, s.character, s.count, s.program != nullptr};
}

// slot_to_reuse: scans from slot 1; slot 1 when every count is at the ceiling.
int MyFont::slot_to_reuse() const {
  int chosen = 1;
  int lowest = kCountCeiling;
  for (int i = 1; i <= kCacheSlots; ++i) {
    int count = m_slots[static_cast<std::size_t>(i)].count;
    if (count < lowest) {
      lowest = count;
      chosen = i;
    }
  }
  return chosen;
}

// get_glyph: a hit counts one more use; a miss copies the program out of the font's vector
// file into the slot with the fewest uses.
std::span<const std::uint8_t> MyFont::get_glyph(int font, int code) {
  if (code < 0 || code >= vector_file::kIndexWords) return {};
  for (int i = 1; i <= kCacheSlots; ++i) {
    Slot& s = m_slots[static_cast<std::size_t>(i)];
    if (s.program && s.font == font && s.character == code) {
      if (s.count < kCountLimit) ++s.count;
      return {s.program, static_cast<std::size_t>(s.size)};
    }
  }
  if (current_vector_font() != font) load_vector_file(font);
  if (current_vector_font() != font) return {};

  Slot& s = m_slots[static_cast<std::size_t>(slot_to_reuse())];
  std::uint16_t offset = m_index[static_cast<std::size_t>(code)];
  std::span<const std::uint8_t> rest(m_buffer + offset, static_cast<std::size_t>(m_buffer_size - offset));
  int length = glyph_length(rest);
  // A program that runs on past the glyph data into the pad lost its end.
  if (offset < m_data_length && offset + length > m_data_length) {
    std::string name = m_fonts.font_vector_file(font);
    m_services.messages.emit_message("Glyph %d of vector file {%s} has no end \n", code, name.c_str());
  }
  Memory& memory = m_services.memory;
  memory.mem_free(s.program, "glyph copy");
  s.program = nullptr;
  s.count = 0;
  // The copy is the program and the byte after it (an op 15 that ended it, or the next
  // program's first byte), or a 0 when the buffer ends there.
  m_copying = true;
  auto* copy = static_cast<std::uint8_t*>(memory.mem_zalloc(length + 1));
  m_copying = false;
  std::memcpy(copy, rest.data(), static_cast<std::size_t>(length));
  copy[length] = static_cast<std::size_t>(length) < rest.size() ? rest[static_cast<std::size_t>(length)] : 0;
  s.program = copy;
  s.size = length + 1;
  s.font = static_cast<std::int16_t>(font);
  s.character = static_cast<std::uint8_t>(code);
  s.count = 1;
  return {s.program, static_cast<std::size_t>(s.size)};
}

// glyph_meaning: the names file beside the font's vector file, read once per file, its
// unsound lines passed over.
GlyphMeaning MyFont::glyph_meaning(int font, int code) {
  if (font < 1 || font > FontTable::kMaxFont || code < 0 || code >= vector_file::kIndexWords)
    return {};
  const std::string path = m_services.paths.font_path(glyph_names_file(m_fonts.font_vector_file(font)));
  auto known = m_meanings.find(path);
  if (known == m_meanings.end()) {
    known = m_meanings.emplace(path, std::array<GlyphMeaning, vector_file::kIndexWords>{}).first;
    int error = 0;
    platform::File file = m_services.files.open_read(path, error);
    if (file.is_open()) {
      char line[kNamesLine];
      GlyphNameEntry entry;
      bool line_start = true;  // a piece of an overlong line is not read as a line
      while (std::fgets(line, sizeof line, file.stream())) {
        const bool whole = std::strchr(line, '\n') != nullptr;
        const bool sound = line_start && whole;
        line_start = whole;
        if (sound && read_glyph_name_line(line, entry))
          known->second[static_cast<std::size_t>(entry.code)] = {entry.name, utf8_of(entry.characters)};
      }
      m_services.files.close(file);
    }
  }
  GlyphMeaning meaning = known->second[static_cast<std::size_t>(code)];
  m_fonts.ensure_font_metrics(font);
  const FontEntry* entry = m_fonts.font_entry(font);
  if (entry && entry->metrics) meaning.advance = entry->metrics[code].width;
  return meaning;
}

// glyph_length: the reader's walk; a program whose last op has lost its operands ends
// before that op.
int MyFont::glyph_length(std::span<const std::uint8_t> program) {
  GlyphReader reader(program);
  GlyphInstruction instruction;
  for (;;) {
    const GlyphStep step = reader.next(instruction);
    if (step == GlyphStep::Unknown)
      m_services.messages.emit_message("Error in mychar pcode %d \n", instruction.code);
    if (step != GlyphStep::Instruction || instruction.op == GlyphOp::End) break;
  }
  return static_cast<int>(reader.position());
}

// use_empty_glyphs: a damaged vector file leaves a font whose glyphs are all empty, so that
// it is not read again for every character.
void MyFont::use_empty_glyphs(int font) {
  Memory& memory = m_services.memory;
  memory.mem_free(m_buffer, "MY_BUFF");
  m_buffer = nullptr;
  m_buffer = static_cast<std::uint8_t*>(memory.mem_zalloc(vector_file::kGlyphDataPad));
  m_buffer_size = vector_file::kGlyphDataPad;
  m_data_length = 0;
  m_index.fill(0);
  m_current_font = font;
}

// load_vector_file: a missing file gives way to font 1's for good; a damaged one is
// reported and read no further than it is sound.
void MyFont::load_vector_file(int font) {
  std::string name = m_fonts.font_vector_file(font);
  if (font < 1 || font > FontTable::kMaxFont) return;  // reported by the font table
  std::string path = m_services.paths.font_path(name);
  int error = 0;
  platform::File file = m_services.files.open_read(path, error);
  if (!file.is_open()) {
    m_services.messages.emit_message("(Warning) can't find vector file {%s} replacing it.\n", path.c_str());
    m_fonts.replace_vector_file(font);
    path = m_services.paths.font_path(m_fonts.font_vector_file(font));
    file = m_services.files.open_read(path, error);
    if (!file.is_open()) m_services.abort.fatal_abort("Font vector texcmr.fve not found\n");
  }
  ++m_loads;
  Messages& messages = m_services.messages;
  std::array<std::uint8_t, vector_file::kIndexBytes> raw{};
  if (std::fread(raw.data(), 1, raw.size(), file.stream()) != raw.size()) {
    messages.emit_message("Vector file {%s} is too short for its glyph index \n", path.c_str());
    m_services.files.close(file);
    use_empty_glyphs(font);
    return;
  }
  std::array<std::uint16_t, vector_file::kIndexWords> index{};
  for (std::size_t c = 0; c < index.size(); ++c) index[c] = font_bytes::load_u16(raw, 2 * c);
  const int length = index[0];
  if (length >= vector_file::kMaxGlyphData) {
    messages.emit_message("Vector file {%s} holds %d bytes of glyphs, more than %d \n", path.c_str(),
                          length, vector_file::kMaxGlyphData - 1);
    m_services.files.close(file);
    use_empty_glyphs(font);
    return;
  }
  Memory& memory = m_services.memory;
  memory.mem_free(m_buffer, "MY_BUFF");
  m_buffer = nullptr;
  m_current_font = 0;
  const std::int32_t size = length + vector_file::kGlyphDataPad;
  auto* buffer = static_cast<std::uint8_t*>(memory.mem_zalloc(size));
  std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(length), file.stream());
  m_services.files.close(file);
  if (got != static_cast<std::size_t>(length))
    messages.emit_message("Vector file {%s} ends inside its glyph data \n", path.c_str());
  // Index words that point past the data are damage: those glyphs become empty.
  int outside = 0;
  for (std::size_t c = 1; c < index.size(); ++c) {
    if (index[c] > length) {
      index[c] = static_cast<std::uint16_t>(length);
      ++outside;
    }
  }
  if (outside > 0)
    messages.emit_message("Vector file {%s}: %d glyphs lie past its glyph data \n", path.c_str(), outside);
  index[0] = static_cast<std::uint16_t>(length);  // character 0 is the empty program in the pad
  m_index = index;
  m_buffer = buffer;
  m_buffer_size = size;
  m_data_length = length;
  m_current_font = font;
}

// free_vector_data: nothing while a glyph is being copied out of MY_BUFF.
void MyFont::free_vector_data() {
  if (m_copying) return;
  m_services.memory.mem_free(m_buffer, "MY_BUFF");
  m_buffer = nullptr;
  m_buffer_size = 0;
  m_data_length = 0;
  m_current_font = 0;
}

// read_glyph_coord: one operand, unscaled, as the reader decodes it.
std::int16_t MyFont::read_glyph_coord(std::span<const std::uint8_t> program, std::size_t& position) {
  std::int16_t value = 0;
  if (!decode_glyph_coord(program, position, value)) {
    position = program.size();
    return 0;
  }
  return value;
}

}  // namespace kvel
