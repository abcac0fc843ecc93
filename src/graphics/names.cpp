#include "graphics/names.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/memory.h"
#include "base/messages.h"
#include "graphics/graphics_texts.h"

namespace kvel {

// Releases every entry's name.
Names::~Names() {
  for (int i = 0; i < m_count; ++i)
    m_memory.mem_free(m_entries[static_cast<std::size_t>(i)].name, "object name");
}

// define_name: the upper-cased name's slot, or a new one, takes the corners in page
// coordinates, smaller x and y first.
bool Names::define_name(std::string_view name, double x1, double y1, double x2, double y2) {
  const std::string upper = ascii_upper(name);
  Entry* entry = nullptr;
  for (int i = 0; i < m_count && !entry; ++i) {
    Entry& candidate = m_entries[static_cast<std::size_t>(i)];
    if (upper == candidate.name) entry = &candidate;
  }
  if (!entry) {
    if (m_count >= kMaxNames) {
      m_messages.emit_message("%s", graphics_texts::kTooManyNames);
      return false;
    }
    entry = &m_entries[static_cast<std::size_t>(m_count++)];
    entry->name = m_memory.mem_strdup(upper);
  }
  GraphicsState& g = m_graphics;
  Point a = g.transform_point(x1, y1);
  Point b = g.transform_point(x2, y2);
  entry->x1 = std::min(a.x, b.x);
  entry->y1 = std::min(a.y, b.y);
  entry->x2 = std::max(a.x, b.x);
  entry->y2 = std::max(a.y, b.y);
  return true;
}

// find_name: the stored corners brought back to current user coordinates, ordered again.
// Names are stored upper-cased, so the name is looked up upper-cased too: a name given as a
// quoted string ("abc") finds the box it named.
std::optional<NamedRect> Names::find_name(std::string_view name) {
  const std::string upper = ascii_upper(name);
  for (int i = 0; i < m_count; ++i) {
    const Entry& entry = m_entries[static_cast<std::size_t>(i)];
    if (upper != entry.name) continue;
    GraphicsState& g = m_graphics;
    Point a, b;
    // A flat matrix has no user coordinates to give (the transform reports it).
    if (!g.inverse_transform_point(entry.x1, entry.y1, a) ||
        !g.inverse_transform_point(entry.x2, entry.y2, b))
      return std::nullopt;
    return NamedRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                     std::max(a.y, b.y)};
  }
  std::string shown(name);
  m_messages.emit_message(graphics_texts::kNameNotDefined, shown.c_str());
  return std::nullopt;
}

// SAVE name: a rectangle of zero size at the current point.
bool Names::save_name(std::string_view name) {
  Point here = m_graphics.get_current_point();
  return define_name(name, here.x, here.y, here.x, here.y);
}

// MOVE name: to the lower-left corner, or nowhere when the name is not defined.
bool Names::move_to_name(std::string_view name) {
  std::optional<NamedRect> rect = find_name(name);
  if (!rect) return false;
  m_graphics.move_to(rect->x1, rect->y1);
  return true;
}

}  // namespace kvel
