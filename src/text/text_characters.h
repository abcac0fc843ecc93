// Texts written in UTF-8, as every Linux editor writes them: a text that is valid UTF-8 and
// holds characters beyond ASCII is read as characters before macro expansion. Latin-1 letters
// and signs, and the signs of code page 1252, become the text fonts' codes (128-255); Greek
// capitals the text fonts' OT1 Greek; Greek small letters and the common math signs the math
// fonts' characters (as \mathchar, \char or a control sequence of the standard definitions).
// A text that is not valid UTF-8 is read byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvel {

// What one character beyond ASCII becomes in a text.
struct CharacterMapping {
  char32_t character;
  std::string_view text;  // the bytes or control sequence it is typeset as
};

// The characters beyond Latin-1 that a font holds, sorted by character.
extern const std::vector<CharacterMapping> kCharacterMappings;

// Whether `text` is valid UTF-8 holding at least one character beyond ASCII.
bool is_utf8_text(std::string_view text);

// `text` with each UTF-8 character beyond ASCII replaced by what the fonts set it as. A
// character that no font holds is left out and added (once) to `missing`.
std::string decode_utf8_text(std::string_view text, std::vector<char32_t>& missing);

}  // namespace kvel
