// The text and table blocks: `begin text [width w] ... end text` typesets the block's lines
// as one text; `begin table ... end table` puts each line's cells at their columns (in units
// of the width of the letter o) by their tab and blank positions and typesets the result.
// Both draw through the graphics core's text drawing; the table measures with the typesetter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "graphics/graphics_state.h"
#include "base/messages.h"
#include "lang/block_lines.h"
#include "lang/run_ports.h"
#include "text/typesetter.h"

namespace kvel {

class TextBlocks final : public TextBlockOwner {
 public:
  // A block's text grows with its lines up to the typesetter's limit of a text.
  static constexpr std::size_t kTextBlockBytes = Typesetter::kExpansionBytes;  // a text block's lines
  static constexpr std::size_t kTableBytes = Typesetter::kExpansionBytes;      // a table's text
  static constexpr std::size_t kTableLimit = kTableBytes - 1000;  // no cell is added past this
  static constexpr std::size_t kCellBytes = 100;        // one cell with its escapes
  static constexpr int kTabColumns = 8;

  TextBlocks(Typesetter& typesetter, GraphicsState& graphics, Messages& messages,
             BlockLineReader& reader)
      : m_typesetter(typesetter), m_graphics(graphics), m_messages(messages), m_reader(reader) {}

  // BEGIN TEXT: the block starts at `position` (the BEGIN record, the index after its type
  // word and its line), which is left at the block's end line; `width` 0 when not given.
  void draw_text_block(BlockPosition& position, double width);
  // BEGIN TABLE, likewise.
  void draw_table_block(BlockPosition& position);
  // The interpreter's text port: the two blocks, and TEXTDEF for the typesetter.
  void text_block(BlockPosition& position, double width) override {
    draw_text_block(position, width);
  }
  void table_block(BlockPosition& position) override { draw_table_block(position); }
  void compile_textdef(std::string_view text) override { m_typesetter.compile_textdef(text); }
  // Appends the cells of table line `line` to `table`, `unit` being the column width;
  // `measure_end` gives the end x of a cell's text.
  void convert_table_line(std::string_view line, double unit, std::string& table);

 private:
  // Calls `take` with the text of each line of the block (lines are cut at 199 characters).
  template <class Take>
  void walk_block(BlockPosition& position, Take take);

  Typesetter& m_typesetter;
  GraphicsState& m_graphics;
  Messages& m_messages;
  BlockLineReader& m_reader;
};

}  // namespace kvel
