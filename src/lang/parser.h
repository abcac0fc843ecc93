// The command parser `pass`: compiles one tokenized script line into one command record. It
// recognises the verb, compiles each expression argument with the expression compiler, stores
// keyword qualifiers in the record's qualifier area, stores the lines of text, graph and similar
// blocks raw, records subroutine definitions and reports every problem through the message
// routine; the line's record is kept as far as it was built and the compile goes on.
//
// It also gives the colour and marker name lookups that expressions use when they run.
#pragma once

#include <cstdint>
#include "lang/run_ports.h"
#include <string_view>
#include <vector>

#include "lang/command_table.h"
#include "base/record.h"
#include "base/tokenizer.h"

namespace kvel {

class Expressions;
class FontTable;
class Markers;
class Messages;
class Subroutines;
class Variables;

// What the parser compiles with: the expression compiler (and the evaluator, for colour names
// given as expressions), the variable store, the marker table (DEFINE MARKER, DEFMARKER and
// marker names), the font table (SET FONT) and the subroutine table (SUB ... END SUB).
struct ParserServices {
  Messages& messages;
  Expressions& expressions;
  Variables& variables;
  Markers& markers;
  FontTable& fonts;
  Subroutines& subroutines;
};

class Parser {
 public:
  // The state kept from one line to the next within a compile.
  struct State {
    BeginType block_mode = BeginType::None;  // the block whose lines are stored raw
    bool in_subroutine = false;              // between SUB and END SUB
    int subroutine = 0;                      // the subroutine being defined
    int subroutine_start = 0;                // and the line of its SUB
  };

  explicit Parser(const ParserServices& services) : m_services(services) {}
  Parser(const Parser&) = delete;

  // INCLUDE: the named file's lines are compiled next; main connects the driver, which reads
  // them. Until then an INCLUDE reads nothing.
  void connect(ScriptFiles& files) { m_files = &files; }
  void open_include(std::string_view name) {
    if (m_files) m_files->open_include(name);
  }
  Parser& operator=(const Parser&) = delete;

  // Compiles line `line_number` (the index its record gets) into `record`, from its current
  // length on. `line_text` is the first physical line as read; `tokens` are the tokens of the
  // whole (joined) line. Nothing is written past the end of the record's words: a line whose
  // record does not fit is reported and the rest of it refused. Messages carry
  // `message_line` when it is given (the script line an include file's line came from, so
  // the echo quotes the right text), else `line_number`.
  void pass(int line_number, std::string_view line_text, const TokenTable& tokens,
            RecordBuffer& record, int message_line = 0);

  // The start of every compile: the standard markers alone, no block or definition open.
  void reset();
  // After the last line: reports a block that was never ended.
  void end_of_input();

  // Colour value of a colour name or expression (upper case); 0 (reported) for an unknown
  // name. Used by the evaluator's CVTCOLOR.
  std::uint32_t cvtcolor(std::string_view name);
  // Marker number of a marker name (upper case); 0 (reported) for an unknown name. Used for
  // the MARKER operand and by the evaluator's CVTMARKER.
  std::int32_t cvtmarker(std::string_view name);

  const State& state() const { return m_state; }

 private:
  ParserServices m_services;
  ScriptFiles* m_files = nullptr;
  State m_state;
  std::vector<std::uint32_t> m_scratch;  // where one expression is compiled before it is kept
  int m_conversion_depth = 0;            // cvtcolor evaluating a text that calls it again
};

}  // namespace kvel
