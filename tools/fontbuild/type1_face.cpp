#include "type1_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace kvel::fontbuild {

namespace {

// Collects FreeType's outline walk into contours.
struct Collector {
  Shape shape;
  double scale = 1;
  Pt last;

  Pt point(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }
};

// A new contour.
int move_to(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  Contour contour;
  contour.start = c->point(to);
  c->shape.contours.push_back(contour);
  c->last = contour.start;
  return 0;
}

// A line of the current contour.
int line_to(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  if (c->shape.contours.empty()) return 1;
  Pt end = c->point(to);
  c->shape.contours.back().segments.push_back({false, {}, {}, end});
  c->last = end;
  return 0;
}

// A quadratic piece (not found in Type 1 fonts) as the cubic that draws it exactly.
int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  if (c->shape.contours.empty()) return 1;
  Pt q = c->point(control), end = c->point(to), p0 = c->last;
  Pt c1{p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
  Pt c2{end.x + 2.0 / 3.0 * (q.x - end.x), end.y + 2.0 / 3.0 * (q.y - end.y)};
  c->shape.contours.back().segments.push_back({true, c1, c2, end});
  c->last = end;
  return 0;
}

// A curve of the current contour.
int cubic_to(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  if (c->shape.contours.empty()) return 1;
  Pt end = c->point(to);
  c->shape.contours.back().segments.push_back({true, c->point(control1), c->point(control2), end});
  c->last = end;
  return 0;
}

}  // namespace

// Opens the face; is_open() says whether it worked.
Type1Face::Type1Face(FT_Library library, const std::string& path) {
  if (FT_New_Face(library, path.c_str(), 0, &m_face) != 0) m_face = nullptr;
}

// Closes the face.
Type1Face::~Type1Face() {
  if (m_face) FT_Done_Face(m_face);
}

// glyph_shape: the unscaled outline, in thousandths of the em.
std::optional<Shape> Type1Face::glyph_shape(const std::string& name) {
  if (!m_face) return std::nullopt;
  FT_UInt index = FT_Get_Name_Index(m_face, name.c_str());
  if (index == 0 && name != ".notdef") return std::nullopt;
  if (FT_Load_Glyph(m_face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return std::nullopt;
  FT_GlyphSlot slot = m_face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  Collector collector;
  collector.scale = 1000.0 / (m_face->units_per_EM ? m_face->units_per_EM : 1000);
  FT_Outline_Funcs funcs{};
  funcs.move_to = move_to;
  funcs.line_to = line_to;
  funcs.conic_to = conic_to;
  funcs.cubic_to = cubic_to;
  if (FT_Outline_Decompose(&slot->outline, &funcs, &collector) != 0) return std::nullopt;
  // FreeType leaves each contour's closing line implicit: add it so every contour ends where
  // it started.
  for (Contour& contour : collector.shape.contours) {
    Pt end = contour.segments.empty() ? contour.start : contour.segments.back().end;
    if (end.x != contour.start.x || end.y != contour.start.y)
      contour.segments.push_back({false, {}, {}, contour.start});
  }
  return collector.shape;
}

// character_of: the face's Unicode character map, which FreeType makes for a Type 1 font from
// its glyph names, read backwards.
std::uint32_t Type1Face::character_of(const std::string& name) {
  if (!m_face) return 0;
  if (!m_characters_read) {
    m_characters_read = true;
    if (FT_Select_Charmap(m_face, FT_ENCODING_UNICODE) == 0) {
      FT_UInt index = 0;
      for (FT_ULong c = FT_Get_First_Char(m_face, &index); index != 0;
           c = FT_Get_Next_Char(m_face, c, &index))
        m_characters.emplace(index, static_cast<std::uint32_t>(c));  // the first is the lowest
    }
  }
  FT_UInt index = FT_Get_Name_Index(m_face, name.c_str());
  if (index == 0) return 0;
  auto found = m_characters.find(index);
  return found == m_characters.end() ? 0 : found->second;
}

}  // namespace kvel::fontbuild
