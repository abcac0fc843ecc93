/*
 * Gathers the lines of a text or table block into one string and hands it to the graphics core in
 * a single call. Both kinds pull their lines through the same walk, which moves the caller's read
 * position along. A text block joins the lines as they are, while a table line is split into
 * cells, each placed by a move from the line's start. Text beyond a size limit is reported and
 * left out, and what was gathered is still drawn.
 */
#include "lang/text_blocks.h"

#include <cstdio>

#include "text/text_characters.h"

namespace kvel {

namespace {

namespace msg {
constexpr const char* kTooMuchTabbing = "Too much tabbing text in one go\n";
constexpr const char* kBlockTooLong = "Text block too long (more than %d characters), the rest is left out \n";
constexpr const char* kCellTooLong = "Table cell too long, cut at %d characters \n";
}  // namespace msg

bool white(char c) { return c == ' ' || c == '\t'; }

std::string movexy(double dx) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "\\movexy{%g}{0}", dx);
  return buffer;
}

}  // namespace

// The first two texts the reader gives are the BEGIN record's own (as handed over and as the
// record of its line); the block's lines follow.
template <class Take>
void TextBlocks::walk_block(BlockPosition& position, Take take) {
  std::string text;
  int count = 0;
  while (m_reader.next_block_text(position, text)) {
    if (++count > 2) take(text);
    if (!m_reader.check_block_record(position)) break;
  }
}

void TextBlocks::draw_text_block(BlockPosition& position, double width) {
  std::string block;
  bool full = false;
  walk_block(position, [&](std::string_view text) {
    // Later lines are still read, so the position reaches the block's end and the message comes
    // once.
    if (full) return;
    if (block.size() + text.size() + 1 > kTextBlockBytes - 1) {
      m_messages.emit_message(msg::kBlockTooLong, static_cast<int>(kTextBlockBytes - 1));
      full = true;
      return;
    }
    block += text;
    block += '\n';
  });
  m_graphics.show_text(block, width);
}

void TextBlocks::draw_table_block(BlockPosition& position) {
  const int font = m_graphics.get_font();
  const double unit = m_typesetter.measure_text_end("o").x;
  std::string table;
  walk_block(position, [&](std::string_view text) { convert_table_line(text, unit, table); });
  m_graphics.set_font(font);
  m_graphics.show_text(table);
}

void TextBlocks::convert_table_line(std::string_view line, double unit, std::string& table) {
  // In a UTF-8 line a character of several bytes takes one column.
  const bool utf8 = is_utf8_text(line);
  int c = 0;
  bool appended = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const char ch = line[i];
    if (ch == '\t') {
      // Goes to the next multiple of 8, even from a tab stop: 5 gives 8, 8 gives 16.
      c = c / kTabColumns * kTabColumns + kTabColumns;
      ++i;
      continue;
    }
    if (ch == ' ') {
      ++c;
      ++i;
      continue;
    }
    // A cell: up to the end, a tab, or two white-space characters in a row.
    const int c0 = c;
    std::string cell;
    bool cut = false;
    for (; i < line.size(); ++i) {
      const char k = line[i];
      if (k == '\t') break;
      // A single blank stays inside the cell: "a b" is one cell, "a  b" two.
      if (white(k) && i + 1 < line.size() && white(line[i + 1])) break;
      // With the count below, a lone backslash nets -1, so "\alpha" advances 4 columns.
      if (k == '\\' && !(i + 1 < line.size() && line[i + 1] == '\\')) c -= 2;
      if (!utf8 || (static_cast<unsigned char>(k) & 0xC0) != 0x80) ++c;
      const bool escaped = k == '{' || k == '}' || k == '_' || k == '^';
      if (cell.size() + (escaped ? 2 : 1) > kCellBytes - 1) {
        // The scan goes on past the cut, so columns still count and later cells keep their places.
        cut = true;
        continue;
      }
      if (escaped) cell += '\\';
      cell += k;
    }
    if (cut) m_messages.emit_message(msg::kCellTooLong, static_cast<int>(kCellBytes - 1));
    const double wc = m_typesetter.measure_text_end(cell).x;
    if (table.size() > kTableLimit) {
      m_messages.emit_message("%s", msg::kTooMuchTabbing);
      return;
    }
    table += movexy(c0 * unit);
    table += cell;
    // Takes back the cell's width and its offset, so the next cell again measures from the line's
    // start.
    table += movexy(-wc - c0 * unit);
    appended = true;
  }
  const std::string empty_line = "\\movexy{0}{0}";
  if (!appended) {
    // Tested against the full size, so blank lines still fit after cells are refused.
    if (table.size() + empty_line.size() + 1 > kTableBytes - 1) {
      m_messages.emit_message("%s", msg::kTooMuchTabbing);
      return;
    }
    table += empty_line;
  }
  table += '\n';
}

}  // namespace kvel
