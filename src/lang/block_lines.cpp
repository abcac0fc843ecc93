// The block-line reader.
#include "lang/block_lines.h"

#include <utility>

#include "lang/command_table.h"
#include "lang/program_store.h"
#include "base/record.h"
#include "base/tokenizer.h"
#include "base/messages.h"

namespace kvel {

namespace layout = record_layout;

namespace {

// Word `index` of `record`; 0 past its end (or before its start), which reads as the end of
// a block, so a damaged or missing record never sends the reader past its words.
std::uint32_t word_of(std::span<const std::uint32_t> record, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= record.size()) return 0;
  return record[static_cast<std::size_t>(index)];
}

}  // namespace

BlockLineReader::BlockLineReader(const ProgramStore& program, Tokenizer& tokenizer,
                                 Messages& messages)
    : m_program(program), m_tokenizer(tokenizer), m_messages(messages) {
  m_line.reserve(kLineBufferSize);
}

// next_block_text: the end record's zero type word ends the block at its own line;
// otherwise the line's text is copied and the position moves on to the next line's record.
bool BlockLineReader::next_block_text(BlockPosition& position, std::string& text) {
  if (word_of(position.record, position.index - 1) == layout::kBlockEnd) {
    position.line -= 1;
    // What the block's end does is about its end line.
    m_messages.set_line(m_program.source_line(position.line));
    text.clear();
    return false;
  }
  // The line read is the program's line before `position.line`; a message about it names
  // and quotes that line of the editor.
  m_messages.set_line(m_program.source_line(position.line - 1));
  text = position.index >= 0 ? read_text(position.record, position.index) : std::string_view{};
  if (text.size() > kLineBufferSize - 1) text.resize(kLineBufferSize - 1);
  position.record = m_program.record(position.line);
  position.line += 1;
  position.index = 0;
  return true;
}

// next_block_line: next_block_text, then the line is tokenized.
bool BlockLineReader::next_block_line(BlockPosition& position, TokenTable& tokens) {
  if (!next_block_text(position, m_line)) {
    tokens.clear();
    return false;
  }
  m_tokenizer.tokenize(m_line, tokens);
  return true;
}

// check_block_record: a block-line record starts with the BEGIN command's number.
bool BlockLineReader::check_block_record(BlockPosition& position) {
  const std::uint32_t word = word_of(position.record, position.index);
  if (word != command_word(Command::Begin)) {
    m_messages.emit_message("Expecting another text in pcode (5) , got %ld \n",
                            static_cast<long>(word));
    return false;
  }
  position.index += layout::kBlockTextWord;
  return true;
}

}  // namespace kvel
