// The block-line reader: walks the raw line records of a text, table, graph or key block.
// A block's lines are stored as block-line records (word 0 the BEGIN command, word 1 the
// block's type, the line's text from word 2 on) and the line that ends the block as the
// two-word record BEGIN, 0. The owner of a block reads them one at a time through
// `next_block_line` and leaves the interpreter at the block's end line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kvel {

class Messages;
class ProgramStore;
class Tokenizer;
class TokenTable;

// Where a block's owner is in the program: the record being read, the read index into it
// (in 32-bit words) and a line number. The interpreter hands over the BEGIN record, the read
// index just after its type word and the number of the BEGIN line itself.
struct BlockPosition {
  std::span<const std::uint32_t> record;
  int index = 0;
  int line = 0;
};

class BlockLineReader {
 public:
  static constexpr std::size_t kLineBufferSize = 200;  // a line copy, its zero byte included

  // Reads the lines of the compiled program `program`.
  BlockLineReader(const ProgramStore& program, Tokenizer& tokenizer, Messages& messages);

  // Prepares a block's first line. The token table already reads every token beyond the
  // count of its line as a blank, so nothing is left to clear; kept so that block readers
  // follow one shape.
  void clear_tokens() {}

  // Reads the line at `position` into line() and tokenizes it into `tokens` under the
  // current separator set, then moves `position` to the record of the next line (read index
  // 0, to be checked with check_block_record). When the record is the block's end, the line
  // number is moved back to the end line and the result is false.
  bool next_block_line(BlockPosition& position, TokenTable& tokens);

  // The same walk without tokenizing: the line's text into `text`.
  bool next_block_text(BlockPosition& position, std::string& text);

  // Whether the record at `position` is a block-line record; if it is, the read index moves
  // to its type word's successor (the text's word follows the type). Otherwise reports
  // "Expecting another text in pcode (5) , got %ld \n" and gives false.
  bool check_block_record(BlockPosition& position);


  // The text of the line last read, at most kLineBufferSize - 1 bytes.
  std::string_view line() const { return m_line; }

 private:
  const ProgramStore& m_program;
  Tokenizer& m_tokenizer;
  Messages& m_messages;
  std::string m_line;
};

}  // namespace kvel
