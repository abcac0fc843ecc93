// The characters a glyph stands for, from its name: for the glyph names file (text/glyph_names.h)
// that lets the file devices write text as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "type1_face.h"

namespace kvel::fontbuild {

// The characters of glyph `name` of `face`: the ligatures as their letters, TeX's own glyph
// names (math symbols, the variant Greek letters, the big operators and delimiters of the
// extension font) from our table, other names through FreeType's glyph name list, a name
// with a suffix (".taboldstyle", "big", "display") as its base glyph; empty when none is
// known (the pieces of extensible delimiters, markers).
std::vector<std::uint32_t> glyph_characters(const std::string& name, Type1Face& face);

}  // namespace kvel::fontbuild
