// The named-object table: rectangles remembered under a name (BOX ... NAME, BEGIN BOX ... NAME,
// BEGIN NAME, SAVE) so that later commands (MOVE, JOIN and the WIDTH, HEIGHT, XMIN, ... built-in
// functions) can refer to their corners and sides. Rectangles are kept in page coordinates and
// handed back in the user coordinates current at the time of the lookup. The table lives for
// the whole program: names survive from one run to the next.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "graphics/graphics_state.h"

namespace kvel {

class Memory;
class Messages;

// A named object's rectangle in current user coordinates.
struct NamedRect {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

class Names {
 public:
  static constexpr int kSlots = 40;
  // One slot always stays free: a name that would fill the last one is refused.
  static constexpr int kMaxNames = kSlots - 1;

  // A remembered rectangle, in page coordinates, with x1 <= x2 and y1 <= y2.
  struct Entry {
    char* name = nullptr;  // upper case, owned by the table
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
  };

  // The table starts empty; the evaluator's named-object functions look names up here.
  Names(Memory& memory, Messages& messages, GraphicsState& graphics)
      : m_memory(memory), m_messages(messages), m_graphics(graphics) {}
  Names(const Names&) = delete;
  Names& operator=(const Names&) = delete;
  ~Names();

  // define_name: remembers the rectangle (x1, y1)-(x2, y2), given in current user coordinates,
  // under the upper-cased `name`, replacing an earlier rectangle of that name. A new name when
  // kMaxNames are stored is reported ("Too many names in vel file, reuse them") and refused:
  // the result is false and the table is unchanged.
  bool define_name(std::string_view name, double x1, double y1, double x2, double y2);
  // find_name: the rectangle of `name` (compared byte for byte, as given) in current user
  // coordinates, ordered; none, with "Name not defined {%s} ", when there is no such name.
  std::optional<NamedRect> find_name(std::string_view name);

  // SAVE: names a rectangle of zero size at the current point.
  bool save_name(std::string_view name);
  // MOVE: moves to the lower-left corner of the rectangle of `name`. An undefined name is
  // reported by find_name and leaves the current point where it is; the result says whether
  // the move was made.
  bool move_to_name(std::string_view name);

  int count() const { return m_count; }
  // Entry `index` (0 .. count() - 1), in page coordinates.
  const Entry& entry(int index) const { return m_entries[static_cast<std::size_t>(index)]; }

 private:
  Memory& m_memory;
  Messages& m_messages;
  GraphicsState& m_graphics;
  std::array<Entry, kSlots> m_entries{};
  int m_count = 0;
};

}  // namespace kvel
