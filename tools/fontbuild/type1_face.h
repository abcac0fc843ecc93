// A Type 1 font opened through FreeType, giving the outline of a glyph by its name in
// thousandths of the em (which is the text height), unhinted and unscaled.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "outline.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace kvel::fontbuild {

class Type1Face {
 public:
  Type1Face(FT_Library library, const std::string& path);
  ~Type1Face();
  Type1Face(const Type1Face&) = delete;
  Type1Face& operator=(const Type1Face&) = delete;

  bool is_open() const { return m_face != nullptr; }
  // The filled outline of glyph `name`; an empty shape for a glyph without contours (space);
  // nothing when the font has no such glyph.
  std::optional<Shape> glyph_shape(const std::string& name);
  // The Unicode character FreeType's glyph name list gives glyph `name` (the lowest when it
  // gives several); 0 when it knows none.
  std::uint32_t character_of(const std::string& name);

 private:
  FT_Face m_face = nullptr;
  std::map<unsigned, std::uint32_t> m_characters;  // glyph index -> lowest character
  bool m_characters_read = false;
};

}  // namespace kvel::fontbuild
