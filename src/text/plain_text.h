// Plain text for TEXT, WRITE and text blocks until the typesetter takes over: the characters
// of the text side by side in the current font and height, placed by the justification code.
#pragma once

#include <string_view>
#include <vector>

namespace kvel {

class FontTable;
class GraphicsState;

// The character codes of `text`: every byte is its own code, except `\char{N}`, which is
// code N (1 to 255), so that any glyph of a font can be asked for.
std::vector<int> plain_text_codes(std::string_view text);

// Draws `text` at the current point: each character with draw_char, the point advancing by
// the character's width; the whole line placed by `justify` from its box. The current point
// ends after the last character.
void draw_plain_text(FontTable& fonts, GraphicsState& g, std::string_view text, int justify);

}  // namespace kvel
