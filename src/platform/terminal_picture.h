// A drawing as the terminal shows it: character cells that each hold two pixels, one above
// the other (the upper half block in the top pixel's colour on the bottom pixel's colour),
// and two lines of status text under the picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvel::platform {

struct HalfBlockCell {
  std::uint8_t top = 0, bottom = 0;  // PC colours 0-15
  bool operator==(const HalfBlockCell&) const = default;
};

struct TerminalPicture {
  int columns = 0, rows = 0;         // character cells of the picture
  std::vector<HalfBlockCell> cells;  // row by row, columns x rows
  std::array<std::string, 2> status_lines;

  // The cell at 0-based (column, row), both within the picture.
  const HalfBlockCell& cell(int column, int row) const {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)];
  }
};

}  // namespace kvel::platform
