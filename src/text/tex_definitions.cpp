/*
 * Stores and looks up the typesetter's definitions. Macros and math characters sit in hash buckets
 * searched in order, while the other tables are arrays indexed directly after a range check.
 * Out-of-range writes are dropped silently and out-of-range reads give an empty value. Pointers
 * returned by the lookups point into the tables, so they must not be kept across a later
 * definition.
 */
#include "text/tex_definitions.h"

namespace kvel {

int TexDefinitions::bucket_of(std::string_view name) {
  unsigned h = 0;
  for (char c : name) {
    // Signed bytes keep the hash the same on platforms where char is unsigned. For "ab": 97 x 31 +
    // 98 = 3105, and 3105 modulo 101 is bucket 75.
    const int b = static_cast<signed char>(c);
    h = (h * 31u + static_cast<unsigned>(b)) & 0xFFFFu;
  }
  return static_cast<int>(h % kBuckets);
}

void TexDefinitions::define_macro(std::string_view name, std::string_view text, int arguments) {
  std::vector<TexMacro>& bucket = m_macros[static_cast<std::size_t>(bucket_of(name))];
  for (TexMacro& m : bucket)
    if (m.name == name) {
      m.text = text;
      m.arguments = static_cast<std::int16_t>(arguments);
      return;
    }
  // New names go to the head of the bucket; a redefinition above keeps its place, so the file
  // order changes only when a name is added.
  bucket.insert(bucket.begin(), TexMacro{std::string(name), std::string(text),
                                         static_cast<std::int16_t>(arguments)});
}

const TexMacro* TexDefinitions::find_macro(std::string_view name) const {
  for (const TexMacro& m : m_macros[static_cast<std::size_t>(bucket_of(name))])
    if (m.name == name) return &m;
  return nullptr;
}

void TexDefinitions::define_mathchar(std::string_view name, int code) {
  std::vector<TexMathChar>& bucket = m_mathchars[static_cast<std::size_t>(bucket_of(name))];
  for (TexMathChar& m : bucket)
    if (m.name == name) {
      m.code = static_cast<std::int16_t>(code);
      return;
    }
  bucket.insert(bucket.begin(), TexMathChar{std::string(name), static_cast<std::int16_t>(code)});
}

std::optional<int> TexDefinitions::find_mathchar(std::string_view name) const {
  for (const TexMathChar& m : m_mathchars[static_cast<std::size_t>(bucket_of(name))])
    if (m.name == name) return m.code;
  return std::nullopt;
}

void TexDefinitions::define_chardef(int byte, std::string_view text) {
  if (byte < 0 || byte > 127) return;
  // An empty text is stored as a definition too, and makes the byte vanish on expansion.
  m_chardefs[static_cast<std::size_t>(byte)] = std::string(text);
}

void TexDefinitions::load_chardef(int byte, std::string_view text) {
  if (byte < 0 || byte >= kCharDefs || text.empty()) return;
  m_chardefs[static_cast<std::size_t>(byte)] = std::string(text);
}

const std::string* TexDefinitions::chardef(int byte) const {
  if (byte < 0 || byte >= kCharDefs) return nullptr;
  const std::optional<std::string>& d = m_chardefs[static_cast<std::size_t>(byte)];
  return d ? &*d : nullptr;
}

void TexDefinitions::reset_chardefs() {
  // Bytes 0 and 255 keep their definitions.
  for (int b = 1; b <= 254; ++b) m_chardefs[static_cast<std::size_t>(b)].reset();
  // The trailing blank ends the control word: ^a becomes \sup a rather than \supa.
  m_chardefs['^'] = "\\sup ";
  m_chardefs['_'] = "\\sub ";
}

void TexDefinitions::set_family(int family, int size, int font, double scale) {
  if (family < 0 || family >= kFamilies || size < 0 || size >= kSizes) return;
  m_families[static_cast<std::size_t>(family)][static_cast<std::size_t>(size)] = {
      static_cast<std::int16_t>(font), scale};
}

MathFamilySize TexDefinitions::family(int family, int size) const {
  // Font 0 here tells the caller that the family has no font for that size.
  if (family < 0 || family >= kFamilies || size < 0 || size >= kSizes) return {};
  return m_families[static_cast<std::size_t>(family)][static_cast<std::size_t>(size)];
}

void TexDefinitions::set_mathcode(int character, int code) {
  if (character < 0 || character >= kMathCodes) return;
  m_mathcodes[static_cast<std::size_t>(character)] = static_cast<std::int16_t>(code);
}

std::int16_t TexDefinitions::mathcode(int character) const {
  if (character < 0 || character >= kMathCodes) return 0;
  return m_mathcodes[static_cast<std::size_t>(character)];
}

}  // namespace kvel
