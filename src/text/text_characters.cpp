/*
 * Turns UTF-8 text into the bytes and control sequences that the typesetter reads. One decoder,
 * read_character, steps through the bytes for both public functions: is_utf8_text uses it to judge
 * the whole text, decode_utf8_text to replace it piece by piece. A decoded character is copied as
 * a byte, or looked up by binary search in a table that is sorted once at program start. A
 * character found in neither way leaves the output and is noted in the caller's list.
 */
#include "text/text_characters.h"

#include <algorithm>

namespace kvel {

namespace {

// The first character that Latin-1 maps to the text fonts' code of the same number, and the
// paragraph byte, which a text cannot hold as itself.
constexpr char32_t kLatin1First = 0xA0;
constexpr char32_t kLatin1Last = 0xFF;
constexpr char32_t kParagraphCharacter = 0xFF;
constexpr char32_t kLargest = 0x10FFFF;

// The character at `text[pos]` and its length in bytes; length 0 when the bytes there are no
// valid UTF-8 (a stray continuation byte, an overlong form, a surrogate or past U+10FFFF).
std::pair<char32_t, int> read_character(std::string_view text, std::size_t pos) {
  // `pos` must be inside `text`. The cast matters where char is signed: byte 0xC3 would otherwise
  // be negative and slip through the ASCII test below.
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return {b0, 1};
  int length = 0;
  // `least` is the smallest value that needs this many bytes. It exposes overlong forms: C0 80
  // decodes to 0, below 0x80, and is refused.
  char32_t c = 0, least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    c = b0 & 0x1F;
    least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    c = b0 & 0x0F;
    least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    c = b0 & 0x07;
    least = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a character.
    return {0, 0};
  }
  // A sequence cut off by the end of the text is invalid; the test must precede the loop, which
  // reads all `length` bytes.
  if (pos + static_cast<std::size_t>(length) > text.size()) return {0, 0};
  // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > kLargest || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

}  // namespace

// Code page 1252's signs at 128-159, the OT1 Greek capitals of the text fonts, and the math
// fonts' characters (class, family and code as \mathchar takes them).
const std::vector<CharacterMapping> kCharacterMappings = [] {
  // The views point at string literals, so they stay valid for the whole program. A control word
  // ends with a space so that a letter after it in the text does not join its name: "\sum " before
  // n must not read as \sumn.
  std::vector<CharacterMapping> m = {
      {0x0152, "\x8C"}, {0x0153, "\x9C"}, {0x0160, "\x8A"}, {0x0161, "\x9A"}, {0x0178, "\x9F"},
      {0x017D, "\x8E"}, {0x017E, "\x9E"}, {0x0192, "\x83"}, {0x02C6, "\x88"}, {0x02DC, "\x98"},
      // Greek capitals: the text fonts' OT1 codes.
      {0x0393, "\\char{129}"}, {0x0394, "\\char{1}"}, {0x0398, "\\char{2}"}, {0x039B, "\\char{3}"},
      {0x039E, "\\char{4}"}, {0x03A0, "\\char{5}"}, {0x03A3, "\\char{6}"}, {0x03A5, "\\char{7}"},
      {0x03A6, "\\char{8}"}, {0x03A8, "\\char{9}"}, {0x03A9, "\\char{10}"},
      // Greek small letters: the math italic.
      {0x03B1, "\\mathchar{$010B}"}, {0x03B2, "\\mathchar{$010C}"}, {0x03B3, "\\mathchar{$010D}"},
      {0x03B4, "\\mathchar{$010E}"}, {0x03B5, "\\mathchar{$0122}"}, {0x03B6, "\\mathchar{$0110}"},
      {0x03B7, "\\mathchar{$0111}"}, {0x03B8, "\\mathchar{$0112}"}, {0x03B9, "\\mathchar{$0113}"},
      {0x03BA, "\\mathchar{$0114}"}, {0x03BB, "\\mathchar{$0115}"}, {0x03BC, "\\mathchar{$0116}"},
      {0x03BD, "\\mathchar{$0117}"}, {0x03BE, "\\mathchar{$0118}"}, {0x03BF, "\\mathchar{$016F}"},
      {0x03C0, "\\mathchar{$0119}"}, {0x03C1, "\\mathchar{$011A}"}, {0x03C2, "\\mathchar{$0126}"},
      {0x03C3, "\\mathchar{$011B}"}, {0x03C4, "\\mathchar{$011C}"}, {0x03C5, "\\mathchar{$011D}"},
      {0x03C6, "\\mathchar{$0127}"}, {0x03C7, "\\mathchar{$011F}"}, {0x03C8, "\\mathchar{$0120}"},
      {0x03C9, "\\mathchar{$0121}"}, {0x03D1, "\\mathchar{$0123}"}, {0x03D5, "\\mathchar{$011E}"},
      {0x03D6, "\\mathchar{$0124}"}, {0x03F1, "\\mathchar{$0125}"}, {0x03F5, "\\mathchar{$010F}"},
      // Code page 1252's punctuation.
      {0x2013, "\x96"}, {0x2014, "\x97"}, {0x2018, "\x91"}, {0x2019, "\x92"}, {0x201A, "\x82"},
      {0x201C, "\x93"}, {0x201D, "\x94"}, {0x201E, "\x84"}, {0x2020, "\x86"}, {0x2021, "\x87"},
      {0x2022, "\x95"}, {0x2026, "\x85"}, {0x2030, "\x89"}, {0x2032, "\\mathchar{$0230}"},
      {0x2039, "\x8B"}, {0x203A, "\x9B"}, {0x20AC, "\x80"},
      // Letter-like signs.
      {0x210F, "\\hbar "},
      {0x2113, "\\mathchar{$0160}"}, {0x2122, "\x99"}, {0x212B, "\xC5"},
      // Arrows.
      {0x2190, "\\mathchar{$3220}"}, {0x2191, "\\mathchar{$3222}"}, {0x2192, "\\mathchar{$3221}"},
      {0x2193, "\\mathchar{$3223}"}, {0x2194, "\\mathchar{$3224}"}, {0x21D0, "\\mathchar{$3228}"},
      {0x21D2, "\\mathchar{$3229}"}, {0x21D4, "\\mathchar{$322C}"},
      // Mathematical operators.
      {0x2200, "\\mathchar{$0238}"}, {0x2202, "\\mathchar{$0140}"}, {0x2203, "\\mathchar{$0239}"},
      {0x2205, "\\mathchar{$023B}"}, {0x2207, "\\mathchar{$0272}"}, {0x2208, "\\mathchar{$3232}"},
      {0x220B, "\\mathchar{$3233}"}, {0x220F, "\\prod "}, {0x2211, "\\sum "},
      {0x2212, "\\mathchar{$2280}"}, {0x2213, "\\mathchar{$2207}"}, {0x2218, "\\mathchar{$220E}"},
      {0x2219, "\\mathchar{$220F}"}, {0x221A, "\\mathchar{$0270}"}, {0x221D, "\\mathchar{$322F}"},
      {0x221E, "\\mathchar{$0231}"}, {0x2225, "\\mathchar{$326B}"}, {0x2227, "\\mathchar{$225E}"},
      {0x2228, "\\mathchar{$225F}"}, {0x2229, "\\mathchar{$225C}"}, {0x222A, "\\mathchar{$225B}"},
      {0x222B, "\\int "}, {0x222E, "\\oint "}, {0x223C, "\\mathchar{$3218}"},
      {0x2243, "\\mathchar{$3227}"}, {0x2248, "\\mathchar{$3219}"},
      {0x2260, "\\mathchar{$3236}="}, {0x2261, "\\mathchar{$3211}"}, {0x2264, "\\mathchar{$3214}"},
      {0x2265, "\\mathchar{$3215}"}, {0x226A, "\\mathchar{$321C}"}, {0x226B, "\\mathchar{$321D}"},
      {0x2282, "\\mathchar{$321A}"}, {0x2283, "\\mathchar{$321B}"}, {0x2286, "\\mathchar{$3212}"},
      {0x2287, "\\mathchar{$3213}"}, {0x2295, "\\mathchar{$2208}"}, {0x2297, "\\mathchar{$220A}"},
      {0x22A5, "\\mathchar{$323F}"}, {0x22C5, "\\mathchar{$2201}"},
      {0x2329, "\\mathchar{$4268}"}, {0x232A, "\\mathchar{$5269}"},
      {0x27E8, "\\mathchar{$4268}"}, {0x27E9, "\\mathchar{$5269}"},
  };
  // The lookup in decode_utf8_text is a binary search and needs this order, so rows may be added
  // above in any place. Give each character one row only: the sort does not fix which of two equal
  // ones comes first.
  std::sort(m.begin(), m.end(),
            [](const CharacterMapping& a, const CharacterMapping& b) { return a.character < b.character; });
  return m;
}();

// One invalid sequence anywhere makes the answer false; so does an empty or purely ASCII text,
// which needs no conversion.
bool is_utf8_text(std::string_view text) {
  bool beyond_ascii = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [c, length] = read_character(text, pos);
    if (length == 0) return false;
    beyond_ascii = beyond_ascii || c >= 0x80;
    pos += static_cast<std::size_t>(length);
  }
  return beyond_ascii;
}

// `missing` is not cleared here, so a caller can gather characters over several texts.
std::string decode_utf8_text(std::string_view text, std::vector<char32_t>& missing) {
  std::string out;
  // Only a first guess: a two-byte Greek letter can grow to the 16 bytes of "\mathchar{$010B}".
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [c, length] = read_character(text, pos);
    // An invalid byte is passed alone, so decoding resumes at the very next byte and the loop
    // always advances. `pos` has already moved, hence text[pos - 1] below.
    pos += static_cast<std::size_t>(length == 0 ? 1 : length);
    if (length <= 1) {
      out.push_back(length == 0 ? text[pos - 1] : static_cast<char>(c));
      continue;
    }
    // This test must come before the Latin-1 range, which includes 0xFF: copied as a byte it would
    // be the typesetter's paragraph byte.
    if (c == kParagraphCharacter) {
      out += "\\char{255}";
    } else if (c >= kLatin1First && c <= kLatin1Last) {
      out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    } else {
      // U+0080 to U+009F also come here, since they lie below kLatin1First; they have no row and
      // end in `missing`.
      auto it = std::lower_bound(kCharacterMappings.begin(), kCharacterMappings.end(), c,
                                 [](const CharacterMapping& m, char32_t ch) { return m.character < ch; });
      // lower_bound gives the first row not below `c`, which may be a later character or the end,
      // so equality is checked.
      if (it != kCharacterMappings.end() && it->character == c)
        out += it->text;
      else if (std::find(missing.begin(), missing.end(), c) == missing.end())
        missing.push_back(c);
    }
  }
  return out;
}

}  // namespace kvel
