// The interpreter's own drawing logic: lines with arrowheads (ALINE and RLINE with ARROW, the
// connectors of JOIN), box blocks (BEGIN BOX ... END BOX and BEGIN NAME ... END NAME), which
// frame or fill whatever was drawn inside them and may name it, and JOIN (also spelled INPUT),
// which connects two named objects from a chosen point or edge of one to a chosen point or
// edge of the other. Everything is in user coordinates and draws through the graphics core.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "graphics/graphics_state.h"

namespace kvel {

class Memory;
class Messages;
class Names;

// Arrow flags of ALINE, RLINE and JOIN: where the line gets arrowheads.
namespace arrow_flags {
constexpr int kNone = 0;
constexpr int kStart = 1;  // bit 0: at the start of the line
constexpr int kEnd = 2;    // bit 1: at its end
constexpr int kBoth = kStart | kEnd;
}  // namespace arrow_flags

// The connector codes of JOIN and INPUT (the words the parser stores for "->", "<-", "<->"
// and "-").
namespace join_connector {
constexpr int kForward = 1;   // ->  arrowhead at the second object
constexpr int kBackward = 2;  // <-  arrowhead at the first object
constexpr int kBoth = 3;      // <-> arrowheads at both
constexpr int kPlain = 4;     // -   no arrowhead
}  // namespace join_connector

// Whether a box block outlines its box when it closes (BEGIN BOX) or not (NOSTROKE,
// BEGIN NAME).
enum class BoxStroke : std::uint8_t { Stroke, NoStroke };

// The line from the current point to (x, y) with arrowheads at the ends `flags` names
// (arrow_flags); the current point ends at (x, y). Each arrowhead is two barbs half the
// current text height long, 10 degrees either side of the line.
void arrow_line(GraphicsState& graphics, double x, double y, int flags);

// JOIN / INPUT: the line between two named objects. `first` and `second` are the evaluated
// texts "name" or "name.point" (point: a justification keyword such as TR, BL, C, V, H or BOX;
// BOX when omitted); `connector` a join_connector code. The boxes are looked up in `names`,
// which reports an undefined name; then nothing is drawn. An unknown point keyword is
// reported through `messages`.
void join_objects(GraphicsState& graphics, Names& names, Messages& messages,
                  std::string_view first, std::string_view second, int connector);

// The stack of open box blocks. Its depth is not reset between runs: a script that leaves a
// block open leaves it open for the next run too.
class BoxBlocks {
 public:
  static constexpr int kLevels = 9;

  // One open block.
  struct Level {
    double margin = 0;             // added on every side of the box
    std::uint32_t fill = 0;        // fill colour value, 0 = none
    BoxStroke stroke = BoxStroke::Stroke;
    char* name = nullptr;          // owned text, or none
    Box outer;                  // the bounding box current when the block was opened
  };

  // The blocks draw through `graphics`, name their boxes in `names` and keep their names in
  // blocks of `memory`.
  BoxBlocks(Memory& memory, Messages& messages, GraphicsState& graphics, Names& names)
      : m_memory(memory), m_messages(messages), m_graphics(graphics), m_names(names) {}
  BoxBlocks(const BoxBlocks&) = delete;
  BoxBlocks& operator=(const BoxBlocks&) = delete;
  ~BoxBlocks();

  // BEGIN BOX / BEGIN NAME: opens a box block with the margin (ADD), the fill colour value
  // (0 = no fill), the stroke choice and the name (none: not named). The drawing's bounding
  // box starts afresh inside the block. At most kLevels blocks are open at once; one more is
  // reported and refused (false), and its END BOX then closes nothing.
  bool open(double margin, std::uint32_t fill, BoxStroke stroke,
            std::optional<std::string_view> name);
  // END BOX / END NAME: fills, outlines and names the box around what was drawn inside the
  // innermost block (enlarged by its margin) and closes it. An empty block draws nothing.
  // Without an open block: "Too many end boxes ".
  void close();

  // Blocks open now (0 .. kLevels).
  int depth() const { return m_depth; }
  // BEGIN BOX lines that were refused because kLevels were open and whose END BOX has not
  // come yet.
  int refused() const { return m_refused; }
  // Open level `level` (1 .. depth()).
  const Level& level(int level) const { return m_levels[static_cast<std::size_t>(level - 1)]; }

 private:
  void release(Level& level);

  Memory& m_memory;
  Messages& m_messages;
  GraphicsState& m_graphics;
  Names& m_names;
  std::array<Level, kLevels> m_levels{};  // level n at index n - 1
  int m_depth = 0;
  int m_refused = 0;
};

}  // namespace kvel
