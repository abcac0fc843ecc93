#include "graphics/markers.h"

#include <string>

#include "base/memory.h"
#include "base/messages.h"
#include "graphics/graphics_texts.h"

namespace kvel {

// Releases every marker's texts.
Markers::~Markers() {
  for (int i = 0; i < m_font_count; ++i) free_font_marker(m_font[static_cast<std::size_t>(i)]);
  for (int i = 0; i < m_sub_count; ++i) free_sub_marker(m_sub[static_cast<std::size_t>(i)]);
}

// Frees the texts of a font marker and empties it.
void Markers::free_font_marker(FontMarker& marker) {
  m_memory.mem_free(marker.name, "marker name");
  m_memory.mem_free(marker.font_name, "marker font");
  marker = FontMarker{};
}

// Frees the texts of a subroutine marker and empties it.
void Markers::free_sub_marker(SubMarker& marker) {
  m_memory.mem_free(marker.name, "marker name");
  m_memory.mem_free(marker.subroutine_name, "marker sub");
  marker = SubMarker{};
}

// reset_markers: the standard markers on the first call; every call drops the script's own.
void Markers::reset_markers() {
  if (m_standard_count == 0) {
    for (const StandardMarker& m : kStandardMarkers)
      define_marker(m.name, m.font_name, m.character, m.dx, m.dy, m.scale,
                    m.dx == 0 ? Centring::Automatic : Centring::AsGiven);
    m_standard_count = m_font_count;
  }
  while (m_font_count > m_standard_count)
    free_font_marker(m_font[static_cast<std::size_t>(--m_font_count)]);
  while (m_sub_count > 0) free_sub_marker(m_sub[static_cast<std::size_t>(--m_sub_count)]);
}

// define_marker: a new font marker at the end of the table.
bool Markers::define_marker(std::string_view name, std::string_view font_name, int character,
                            double dx, double dy, double scale, Centring centring) {
  if (m_font_count >= kFontMarkerSlots) {
    m_messages.emit_message("%s", graphics_texts::kTooManyMarkers);
    return false;
  }
  FontMarker& marker = m_font[static_cast<std::size_t>(m_font_count++)];
  marker.name = m_memory.mem_strdup(name);
  marker.font_name = m_memory.mem_strdup(font_name);
  marker.font = centring == Centring::Automatic ? kFontUnresolvedCentred : kFontUnresolved;
  marker.character = character;
  marker.dx = dx;
  marker.dy = dy;
  marker.scale = scale;
  return true;
}

// define_sub_marker: replaces the marker of that name, or adds one.
bool Markers::define_sub_marker(std::string_view name, std::string_view subroutine_name) {
  SubMarker* marker = nullptr;
  for (int i = 0; i < m_sub_count && !marker; ++i) {
    SubMarker& entry = m_sub[static_cast<std::size_t>(i)];
    if (name == entry.name) marker = &entry;
  }
  if (marker) {
    free_sub_marker(*marker);
  } else {
    if (m_sub_count >= kSubMarkerSlots) {
      m_messages.emit_message("%s", graphics_texts::kTooManyMarkers);
      return false;
    }
    marker = &m_sub[static_cast<std::size_t>(m_sub_count++)];
  }
  marker->name = m_memory.mem_strdup(name);
  marker->subroutine_name = m_memory.mem_strdup(subroutine_name);
  marker->subroutine = kSubroutineUnresolved;
  return true;
}

// marker_number: subroutine markers in order, then font markers from the last back.
std::int32_t Markers::marker_number(std::string_view name) {
  for (int i = 0; i < m_sub_count; ++i)
    if (name == m_sub[static_cast<std::size_t>(i)].name) return -(i + 1);
  for (int i = m_font_count - 1; i >= 0; --i)
    if (name == m_font[static_cast<std::size_t>(i)].name) return i + 1;
  std::string shown(name);
  m_messages.emit_message(graphics_texts::kInvalidMarkerName, shown.c_str());
  return 0;
}

// draw_marker: a marker drawn for no particular data value.
void Markers::draw_marker(int number, double size) { draw_marker_value(number, size, 1); }

// draw_marker_value: negative numbers are subroutine markers, the others font markers.
void Markers::draw_marker_value(int number, double size, double value) {
  if (number < 0)
    draw_sub_marker(number, size, value);
  else
    draw_font_marker(number, size);
}

// A font marker: its character at scale x size, offset by (dx, dy) in that height. The font
// name is resolved at the first drawing; a marker to be centred then takes its character's
// box centre off its offsets for good.
void Markers::draw_font_marker(int number, double size) {
  FontMarker* marker = font_marker(number);
  if (!marker) {
    m_messages.emit_message(graphics_texts::kInvalidMarkerNumber, number);
    return;
  }
  if (!m_fonts) return;  // not connected: no fonts to draw with
  GraphicsState& g = m_graphics;
  const Point here = g.get_current_point();
  const double height = marker->scale * size;
  // A zero height is reported; the character keeps the text height then.
  const double char_height = g.check_text_height(height) ? height : g.get_text_height();
  if (marker->font == kFontUnresolved) marker->font = m_fonts->cvtfont(marker->font_name);
  if (marker->font == kFontUnresolvedCentred) {
    marker->font = m_fonts->cvtfont(marker->font_name);
    const Box box = m_fonts->char_bbox(marker->font, marker->character);
    marker->dx = marker->dx - box.xmin - (box.xmax - box.xmin) / 2.0;
    marker->dy = marker->dy - box.ymin - (box.ymax - box.ymin) / 2.0;
  }
  g.move_to(here.x + marker->dx * height, here.y + marker->dy * height);
  g.draw_char(marker->font, marker->character, char_height);
  g.move_to(here.x, here.y);
}

// A subroutine marker: the subroutine, found by name at the first drawing, is called with
// the size and the value; its result is dropped and the current point put back.
void Markers::draw_sub_marker(int number, double size, double value) {
  SubMarker* marker = sub_marker(number);
  if (!marker) {
    m_messages.emit_message(graphics_texts::kInvalidMarkerNumber, number);
    return;
  }
  if (!m_subroutines) return;  // not connected: no subroutines to call
  if (marker->subroutine == kSubroutineUnresolved)
    marker->subroutine = m_subroutines->find_subroutine(marker->subroutine_name);
  if (marker->subroutine == 0) {
    m_messages.emit_message("%s", graphics_texts::kSubBeforeMarker);
    return;
  }
  GraphicsState& g = m_graphics;
  const Point here = g.get_current_point();
  m_subroutines->call_subroutine(marker->subroutine, size, value);
  g.move_to(here.x, here.y);
}

// font_marker: the entry of marker number 1..count.
Markers::FontMarker* Markers::font_marker(int number) {
  if (number < 1 || number > m_font_count) return nullptr;
  return &m_font[static_cast<std::size_t>(number - 1)];
}

// sub_marker: the entry of marker number -1..-count.
Markers::SubMarker* Markers::sub_marker(int number) {
  if (number > -1 || number < -m_sub_count) return nullptr;
  return &m_sub[static_cast<std::size_t>(-number - 1)];
}

}  // namespace kvel
