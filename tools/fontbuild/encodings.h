// Which glyph goes to which character code. A font of the list names its encoding:
//   text     KVEL's text encoding (below), for the text faces;
//   builtin  the codes the font's own AFM file gives (Symbol, dingbats);
//   FILE.enc a dvips encoding vector (the TeX math encodings of Latin Modern).
//
// KVEL's text encoding: codes 32 to 126 are printable ASCII (39 and 96 the right and left
// quotes, as in TeX and PostScript's standard encoding), codes 0 to 31 and 127 hold TeX's
// extra text glyphs where TeX's OT1 encoding has them (Greek capitals, the f-ligatures, the
// dotless i and j, the accents, the ligature letters), codes 128 to 255 follow Windows code
// page 1252 (dashes, curly quotes, Latin-1 letters and signs). Code 0 cannot hold a glyph
// (word 0 of a vector file's index is the length of its data), so OT1's Gamma goes to 129,
// which code page 1252 leaves unused.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kvel::fontbuild {

// The glyph names each code may take (the first that the font has wins); empty for a code
// without a glyph.
using Encoding = std::array<std::vector<std::string>, 256>;

// KVEL's text encoding.
Encoding text_encoding();

// The dvips encoding vector at `path`; false (with `error` set) when it cannot be read.
bool read_enc_file(const std::string& path, Encoding& encoding, std::string& error);

// How much a code of the text encoding matters when a font's glyphs do not all fit its
// vector file: 2 (always kept) for printable ASCII and the Latin-1 letters 192-255 (but the
// signs 215 and 247), 1 for TeX's extra glyphs and the code page's signs and punctuation. A
// text face whose kept glyphs cannot fit fails the build.
int text_code_priority(int code);

}  // namespace kvel::fontbuild
