// The text and table blocks: `begin text [width w] ... end text` typesets the block's lines
// as one text; `begin table ... end table` puts each line's cells at their columns (in units
// of the width of the letter o) by their tab and blank positions and typesets the result.
// Both draw through the graphics core's text drawing; the table measures with the typesetter.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "graphics/graphics_state.h"
#include "main/messages.h"
#include "text/typesetter.h"

namespace kvel {

class TextBlocks {
 public:
  static constexpr std::size_t kTextBlockBytes = 2000;  // a text block's lines
  static constexpr std::size_t kTableBytes = 5000;      // a table's text
  static constexpr std::size_t kTableLimit = 3000;      // no cell is added past this
  static constexpr std::size_t kLineBytes = 200;        // one table line
  static constexpr std::size_t kCellBytes = 100;        // one cell with its escapes
  static constexpr int kTabColumns = 8;

  // The stored record of script line n (empty past the end).
  using RecordOf = std::function<std::span<const std::uint32_t>(int line)>;

  TextBlocks(Typesetter& typesetter, GraphicsState& graphics, Messages& messages,
             RecordOf record)
      : m_typesetter(typesetter), m_graphics(graphics), m_messages(messages),
        m_record(std::move(record)) {}

  // BEGIN TEXT at line `line` (left at the block's end line), `width` 0 when not given.
  void draw_text_block(int& line, double width);
  // BEGIN TABLE at line `line` (left at the block's end line).
  void draw_table_block(int& line);
  // Appends the cells of table line `line` to `table`, `unit` being the column width;
  // `measure_end` gives the end x of a cell's text.
  void convert_table_line(std::string_view line, double unit, std::string& table);

 private:
  // Calls `take` with the text of each line of the block after `line`; leaves `line` at the
  // block's end line.
  void walk_block(int& line, const std::function<void(std::string_view)>& take);

  Typesetter& m_typesetter;
  GraphicsState& m_graphics;
  Messages& m_messages;
  RecordOf m_record;
};

}  // namespace kvel
