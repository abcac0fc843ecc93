/*
 * Turns the typesetter's definition tables into a flat byte image and back. The encoder walks
 * families, math codes, macro buckets, math character buckets and character definitions in one
 * fixed order, and the decoder must take them in the same order, since nothing but the two
 * end-of-records words marks where a section stops. Both sides go through the small writer and
 * reader, whose only shared state is the growing buffer or the read position with its failure
 * flag.
 */
#include "text/inittex.h"

#include <bit>

namespace kvel {

// Low byte first whatever the host's byte order: 4095 (0x0FFF) goes out as FF 0F.
void InittexWriter::put_i16(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  m_bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  m_bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
}

void InittexWriter::put_f64(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) m_bytes.push_back(static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF));
}

bool InittexWriter::put_str(std::string_view text) {
  if (text.size() > inittex::kMaxString) return false;
  m_bytes.push_back(static_cast<std::uint8_t>(text.size()));
  m_bytes.insert(m_bytes.end(), text.begin(), text.end());
  return true;
}

// Checks for n bytes but does not move; each getter advances m_at itself afterwards. As m_at moves
// only after a successful check, it never passes the size and the subtraction cannot wrap. A
// failure sticks, so callers may read several fields and test failed() once.
bool InittexReader::take(std::size_t n) {
  if (m_failed || m_bytes.size() - m_at < n) {
    m_failed = true;
    return false;
  }
  return true;
}

std::int16_t InittexReader::get_i16() {
  if (!take(2)) return 0;
  const auto bits = static_cast<std::uint16_t>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
  m_at += 2;
  return static_cast<std::int16_t>(bits);
}

double InittexReader::get_f64() {
  if (!take(8)) return 0;
  std::uint64_t bits = 0;
  // The cast to 64 bits must come before the shift: a byte promotes to int, too narrow for shifts
  // up to 56.
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(m_bytes[m_at + static_cast<std::size_t>(i)]) << (8 * i);
  m_at += 8;
  return std::bit_cast<double>(bits);
}

std::string InittexReader::get_str() {
  if (!take(1)) return {};
  const std::size_t n = m_bytes[m_at++];
  if (!take(n)) return {};
  std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_at), n);
  m_at += n;
  return text;
}

std::vector<std::uint8_t> encode_inittex(const TexDefinitions& defs,
                                         std::vector<std::string>& skipped) {
  using D = TexDefinitions;
  InittexWriter w;
  for (int f = 0; f < D::kFamilies; ++f)
    for (int s = 0; s < D::kSizes; ++s) w.put_i16(defs.family(f, s).font);
  for (int f = 0; f < D::kFamilies; ++f)
    for (int s = 0; s < D::kSizes; ++s) w.put_f64(defs.family(f, s).scale);
  for (int c = 0; c < D::kMathCodes; ++c) w.put_i16(defs.mathcode(c));

  for (int b = 0; b < D::kBuckets; ++b)
    for (const TexMacro& m : defs.macro_buckets()[static_cast<std::size_t>(b)]) {
      // Both strings are tested before the bucket word is written, because a refusal by put_str
      // halfway would leave a broken record that throws off everything after it.
      if (m.name.size() > inittex::kMaxString || m.text.size() > inittex::kMaxString) {
        skipped.push_back(m.name);
        continue;
      }
      w.put_i16(static_cast<std::int16_t>(b));
      w.put_i16(m.arguments);
      w.put_str(m.name);
      w.put_str(m.text);
    }
  w.put_i16(inittex::kEndOfRecords);

  for (int b = 0; b < D::kBuckets; ++b)
    for (const TexMathChar& m : defs.mathchar_buckets()[static_cast<std::size_t>(b)]) {
      if (m.name.size() > inittex::kMaxString) {
        skipped.push_back(m.name);
        continue;
      }
      w.put_i16(static_cast<std::int16_t>(b));
      w.put_i16(m.code);
      w.put_str(m.name);
    }
  w.put_i16(inittex::kEndOfRecords);

  for (int c = 0; c < D::kCharDefs; ++c) {
    const std::string* d = defs.chardef(c);
    if (!d || !w.put_str(*d)) {
      if (d) skipped.push_back(std::string(1, static_cast<char>(c)));
      // Character definitions carry no number, so a missing or overlong one still needs its zero
      // length byte; without it every later definition would shift to the wrong character.
      w.put_str("");
    }
  }
  return w.bytes();
}

namespace {

// A bucket word: 0 to 100 starts a record, 4095 ends the list; anything else is damage.
bool next_record(InittexReader& r, bool& more) {
  const std::int16_t bucket = r.get_i16();
  // Must precede the bucket tests: a failed read gives 0, which would pass as a record in bucket
  // 0.
  if (r.failed()) return false;
  if (bucket == inittex::kEndOfRecords) {
    more = false;
    return true;
  }
  more = true;
  return bucket >= 0 && bucket < TexDefinitions::kBuckets;
}

}  // namespace

bool decode_inittex(std::span<const std::uint8_t> bytes, TexDefinitions& defs) {
  using D = TexDefinitions;
  InittexReader r(bytes);
  std::array<std::array<std::int16_t, D::kSizes>, D::kFamilies> fonts{};
  // All fonts are stored before the first scale, so they are held here until set_family can be
  // given each pair.
  for (auto& family : fonts)
    for (auto& font : family) font = r.get_i16();
  for (int f = 0; f < D::kFamilies; ++f)
    for (int s = 0; s < D::kSizes; ++s)
      defs.set_family(f, s, fonts[static_cast<std::size_t>(f)][static_cast<std::size_t>(s)], r.get_f64());
  for (int c = 0; c < D::kMathCodes; ++c) defs.set_mathcode(c, r.get_i16());

  // Records are defined in reverse so that each bucket keeps the order it was saved in.
  std::vector<TexMacro> macros;
  bool more = true;
  while (more) {
    if (!next_record(r, more)) return false;
    if (!more) break;
    TexMacro m;
    m.arguments = r.get_i16();
    m.name = r.get_str();
    m.text = r.get_str();
    // Tested before the push, so a cut record never reaches the tables with zeros or empty strings
    // in it.
    if (r.failed()) return false;
    macros.push_back(std::move(m));
  }
  for (auto it = macros.rbegin(); it != macros.rend(); ++it)
    defs.define_macro(it->name, it->text, it->arguments);

  std::vector<TexMathChar> chars;
  more = true;
  while (more) {
    if (!next_record(r, more)) return false;
    if (!more) break;
    TexMathChar m;
    m.code = r.get_i16();
    m.name = r.get_str();
    if (r.failed()) return false;
    chars.push_back(std::move(m));
  }
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) defs.define_mathchar(it->name, it->code);

  for (int c = 0; c < D::kCharDefs; ++c) defs.load_chardef(c, r.get_str());
  // The loop above does not stop at a short image; it loads empty strings and the failure shows up
  // here.
  return !r.failed() && r.at_end();
}

}  // namespace kvel
