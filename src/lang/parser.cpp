#include "lang/parser.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "base/ascii.h"
#include "base/messages.h"
#include "expr/expr_code.h"
#include "expr/expressions.h"
#include "expr/polish.h"
#include "expr/variables.h"
#include "graphics/colors.h"
#include "graphics/markers.h"
#include "graphics/paths.h"
#include "lang/subroutines.h"
#include "text/font_table.h"
#include "platform/c_numbers.h"

namespace kvel {

namespace {

constexpr int kVerbToken = 1;      // the verb is the first token
constexpr int kFirstArgument = 2;  // its arguments start after it
constexpr int kKeywordsPerLine = 3;  // "expecting one of" lists
constexpr int kFontsPerLine = 4;

// The parser's messages (printf formats, checked against their arguments where they are used).
namespace texts {
constexpr const char* kRecordFull =
    "Line too long, its record is full at %d words, the rest is ignored \n";
constexpr const char* kUnknownVerb = "Unrecognized command verb {%s}   %d \n";
constexpr const char* kNoX = "Expecting x expression on end of line\n";
constexpr const char* kNoY = "Expecting y expression on end of line\n";
constexpr const char* kTextAtEnd = "Unexpected text on end of command {%s}\n";
constexpr const char* kExpecting = "Expecting {%s} found {%s} %d \n";
// An unknown keyword (or colour name), then the list of the ones allowed.
constexpr const char* kFoundExpecting = "Found {%s} expecting one of: \n";
constexpr const char* kFoundAtExpecting = "Found {%s} (%d) expecting one of: \n";
constexpr const char* kListStart = "\t\t";
constexpr const char* kListedInRow = "%s, ";
constexpr const char* kListEnd = "\n";
constexpr const char* kListedOnItsLine = "\t\t%s \n";
constexpr const char* kDuplicateAt = "Duplicate or illegal combination of qualifiers %ld %p \n";
constexpr const char* kDuplicate = "Duplicate or illegal combination of qualifiers \n";
// An unknown font name, then the fonts, kFontsPerLine to a line.
constexpr const char* kUnknownFont = "Invalid font name {%s}, expecting one of: \n\t";
constexpr const char* kFontInRow = "  {%s} ";
constexpr const char* kFontEndingRow = "  {%s} \n";
constexpr const char* kBadBegin = "Not a valid begin option\n";
constexpr const char* kNoEndType = "Type of END missing, e.g. end if, end sub\n";
constexpr const char* kVerbNotInLine = "what the shit \n";
constexpr const char* kSubInSub = "Cannot define a subroutine within a sub \n";
constexpr const char* kBlockAtEnd = "END OF FILE while in block type %d \n";
// What the verbs that are not implemented report.
constexpr std::string_view kGoto = "Goto IS NOT implemented \n";
constexpr std::string_view kRegion = "Region IS NOT implemented, complain to your local MP   \n";
constexpr std::string_view kUntil = "Until IS NOT implemented, complain to your local MP  \n";
constexpr std::string_view kWhile = "While IS NOT implemented, complain to your local MP   \n";
}  // namespace texts

// The text each verb that is not implemented reports.
struct NotImplementedText {
  Command command;
  std::string_view text;
};
constexpr std::array<NotImplementedText, 4> kNotImplementedTexts = {{
    {Command::Goto, texts::kGoto},
    {Command::Region, texts::kRegion},
    {Command::Until, texts::kUntil},
    {Command::While, texts::kWhile},
}};

// Every verb whose layout says it is not implemented has its text.
constexpr bool not_implemented_verbs_have_texts() {
  for (const RecordLayout& layout : kRecordLayouts) {
    if (layout.grammar != Grammar::NotImplemented) continue;
    bool found = false;
    for (const NotImplementedText& entry : kNotImplementedTexts)
      found = found || entry.command == layout.command;
    if (!found) return false;
  }
  return true;
}
static_assert(not_implemented_verbs_have_texts(), "a verb not implemented needs its text");

std::string_view not_implemented_text(Command command) {
  for (const NotImplementedText& entry : kNotImplementedTexts)
    if (entry.command == command) return entry.text;
  return {};
}

// Whether an operand token is a value to be converted at run time: it starts with `(` or a
// digit.
bool starts_as_value(std::string_view token) {
  return !token.empty() && (token[0] == '(' || (token[0] >= '0' && token[0] <= '9'));
}

bool contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// The text `function(argument)` that converts an operand at run time.
std::string conversion(std::string_view function, std::string_view argument) {
  std::string text(function);
  text += '(';
  text += argument;
  text += ')';
  return text;
}

// One line being compiled: the token walk, the record and the rules of the grammar.
class LineCompiler {
 public:
  // A compile of line `line` (its text and tokens) into `record`, with the parser's state.
  LineCompiler(const ParserServices& services, Parser& parser, Parser::State& state,
               std::vector<std::uint32_t>& scratch, int line, std::string_view text,
               const TokenTable& tokens, RecordBuffer& record)
      : m_services(services),
        m_parser(parser),
        m_state(state),
        m_scratch(scratch),
        m_line(line),
        m_text(text),
        m_tokens(tokens),
        m_record(record) {}

  void compile();

 private:
  // The token walk.
  std::string_view token() const { return m_tokens.token(m_index); }
  const char* token_text() const { return m_tokens.c_str(m_index); }
  bool tokens_remain() const { return m_index <= m_tokens.count(); }
  void step() { ++m_index; }

  // Writing the record.
  void report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void report_text(std::string_view text);
  bool append(std::uint32_t word);
  bool append_preconverted(std::uint32_t value);
  void append_text(std::string_view text);
  void refuse();
  int compile_expression(std::string_view text, int type);

  // The grammar.
  void dispatch(Command command);
  void operand(OperandKind kind, QualifierSet qualifier_set);
  void block_line();
  void call(std::string_view name, int first_argument);
  void assignment(std::string_view name, std::string_view value_text);
  void number_operand();
  void string_operand();
  void pair();
  void check();
  void expect(std::string_view keyword);
  template <class Entry>
  const Entry* keyword(std::span<const Entry> table);
  std::uint32_t keyword_value(std::span<const KeywordValue> table);
  std::uint32_t qualifiers(QualifierSet set);
  void colour_operand();
  void marker_operand();
  void font_operand();
  void begin();
  void end();
  void loop();
  void curve();
  void define();
  void defmarker();
  void include();
  void closepath();
  void set();
  void text_after_verb();
  void write();
  void subroutine();
  void end_subroutine();

  const ParserServices& m_services;
  Parser& m_parser;
  Parser::State& m_state;
  std::vector<std::uint32_t>& m_scratch;
  const int m_line;
  const std::string_view m_text;
  const TokenTable& m_tokens;
  RecordBuffer& m_record;
  int m_index = kFirstArgument;
  bool m_refused = false;  // the record is full or the line cannot go on: the rest is ignored
};

// ---------------------------------------------------------------------------------------
// Writing the record.

// Reports through the message routine, unless the rest of the line has been refused.
void LineCompiler::report(const char* format, ...) {
  if (m_refused) return;
  char text[Messages::kFormatBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const std::size_t format_length = std::strlen(format);
  m_services.messages.emit_formatted(text, format_length > 0 && format[format_length - 1] == '\n');
}

// Reports a message text as it stands, unless the rest of the line has been refused.
void LineCompiler::report_text(std::string_view text) {
  if (m_refused) return;
  m_services.messages.emit_formatted(text, text.ends_with('\n'));
}

// Reports that the record is full and refuses the rest of the line.
void LineCompiler::refuse() {
  report(texts::kRecordFull, static_cast<int>(m_record.words.size()));
  m_refused = true;
}

// Appends one word; a full record refuses the rest of the line.
bool LineCompiler::append(std::uint32_t word) {
  if (m_refused) return false;
  if (m_record.append(word)) return true;
  refuse();
  return false;
}

// Appends a pre-converted integer operand (`8`, value) whole or not at all.
bool LineCompiler::append_preconverted(std::uint32_t value) {
  if (m_refused) return false;
  if (m_record.room() < 2) {
    refuse();
    return false;
  }
  m_record.append(expr_code::kPreconverted);
  m_record.append(value);
  return true;
}

// Appends a text operand whole or not at all.
void LineCompiler::append_text(std::string_view text) {
  if (m_refused) return;
  if (!m_record.append_text(text)) refuse();
}

// Compiles `text` as an expression of `type` and appends it; returns the type the compiler
// hands back. The expression is compiled apart first, so that one which does not fit refuses
// the line instead of being cut. An expression the compiler rejected (it has said why) is kept
// as a stand-in of its type, the number 0 or the empty string, so the record still has the
// layout of its command.
int LineCompiler::compile_expression(std::string_view text, int type) {
  if (m_refused) return kTypeNothing;
  RecordBuffer scratch{std::span<std::uint32_t>(m_scratch)};
  int result = type;
  m_services.expressions.compiler.polish(text, scratch, result);
  if (scratch.length == 0) {
    if (type == kTypeString) {
      scratch.append(expr_code::kCompiled);
      scratch.append(static_cast<std::uint32_t>(text_word_count(0) + 1));
      scratch.append(expr_code::kStringConstant);
      scratch.append_text("");
    } else {
      scratch.append(expr_code::kPreconverted);
      scratch.append(0);
    }
  }
  if (scratch.length > m_record.room()) {
    refuse();
    return kTypeNothing;
  }
  m_record.append_words(
      std::span<const std::uint32_t>(m_scratch.data(), static_cast<std::size_t>(scratch.length)));
  return result;
}

// ---------------------------------------------------------------------------------------
// Line dispatch.

// line -> block-line | (empty) | @name args | name = expr | name=expr | verb arguments
void LineCompiler::compile() {
  if (m_state.block_mode != BeginType::None) {
    block_line();
    return;
  }
  if (m_tokens.count() == 0) {
    append(command_word(Command::Empty));
    return;
  }
  const std::string_view first = m_tokens.token(kVerbToken);
  Command command = find_verb(first);
  // Neither name can be typed: the tokenizer upper-cases words and ends a line at `!`.
  if (command == Command::Assignment || command == Command::Comment) command = Command::Empty;
  if (command == Command::Empty) {
    if (first.starts_with('@')) {
      append(command_word(Command::Call));
      call(first.substr(1), kFirstArgument);
      return;
    }
    if (m_tokens.token(kFirstArgument) == "=") {
      m_index = kFirstArgument + 1;
      assignment(first, token());
      return;
    }
    std::size_t equals = first.find('=');
    if (equals != std::string_view::npos && equals > 0) {
      assignment(first.substr(0, equals), first.substr(equals + 1));
      return;
    }
  }
  append(command_word(command));
  m_index = kFirstArgument;
  dispatch(command);
}

// The arguments of each verb, as its record layout says.
void LineCompiler::dispatch(Command command) {
  const RecordLayout& layout = *record_layout_of(command_word(command));
  switch (layout.grammar) {
    case Grammar::Operands:
      for (int i = 0; i < layout.count; ++i)
        operand(layout.operands[static_cast<std::size_t>(i)], layout.qualifiers);
      if (!layout.keyword.empty()) expect(layout.keyword);
      if (layout.end == LineEnd::Check) check();
      break;
    case Grammar::NotAVerb:
      report(texts::kUnknownVerb, m_tokens.c_str(kVerbToken), 0);
      break;
    case Grammar::NotImplemented: report_text(not_implemented_text(command)); break;
    case Grammar::Closepath: closepath(); break;
    case Grammar::Define: define(); break;
    case Grammar::Defmarker: defmarker(); break;
    case Grammar::End: end(); break;
    case Grammar::Loop: loop(); break;
    case Grammar::Include: include(); break;
    case Grammar::Sub: subroutine(); break;
    case Grammar::TextAfterVerb: text_after_verb(); break;
    case Grammar::Call: call(token(), kFirstArgument + 1); break;
  }
}

// One operand of a layout read from the tokens, by its kind.
void LineCompiler::operand(OperandKind kind, QualifierSet qualifier_set) {
  switch (kind) {
    case OperandKind::Number: number_operand(); break;
    case OperandKind::PairX:
      if (!tokens_remain()) report(texts::kNoX);
      number_operand();
      break;
    case OperandKind::PairY:
      if (!tokens_remain()) report(texts::kNoY);
      number_operand();
      break;
    case OperandKind::String: string_operand(); break;
    case OperandKind::Connector: append(keyword_value(kConnectors)); break;
    case OperandKind::Text: append_text(m_text); break;  // the whole line (DFONT)
    case OperandKind::Colour: colour_operand(); break;
    case OperandKind::Marker: marker_operand(); break;
    case OperandKind::SizeFactor:
      if (!tokens_remain())
        append(record_layout::kNoSizeFactor);
      else
        number_operand();
      break;
    case OperandKind::Qualifiers: qualifiers(qualifier_set); break;
    case OperandKind::BeginTail: begin(); break;
    case OperandKind::CurvePairs: curve(); break;
    case OperandKind::SetList: set(); break;
    case OperandKind::WriteList: write(); break;
    case OperandKind::Word:
    case OperandKind::Any: break;  // only in layouts with a grammar of their own
  }
}

// block-line -> END type-of-the-block | any line: stored raw, `5`, type, text.
void LineCompiler::block_line() {
  append(command_word(Command::Begin));
  if (m_tokens.count() >= 1 && m_tokens.token(kVerbToken) == "END" &&
      find_begin_type(m_tokens.token(kFirstArgument)) == m_state.block_mode) {
    append(record_layout::kBlockEnd);
    m_state.block_mode = BeginType::None;
    return;
  }
  append(begin_word(m_state.block_mode));
  append_text(m_text);
}

// call -> name arg... : compiled as the expression name(arg,arg...)
void LineCompiler::call(std::string_view name, int first_argument) {
  std::string text(name);
  text += '(';
  for (int i = first_argument; i <= m_tokens.count(); ++i) {
    text += m_tokens.token(i);
    text += ',';
  }
  if (first_argument > m_tokens.count()) text += ',';
  text.back() = ')';
  compile_expression(text, kTypeNothing);
  m_index = m_tokens.count() + 1;
}

// assignment -> name = expr | name=expr : the value compiled with the variable's type.
void LineCompiler::assignment(std::string_view name, std::string_view value_text) {
  append(command_word(Command::Assignment));
  VariableRef variable = m_services.variables.find_or_create_variable(name);
  if (!variable.found()) {
    m_refused = true;  // the variable store has said why
    return;
  }
  append(static_cast<std::uint32_t>(variable.index));
  compile_expression(value_text, variable.type);
}

// ---------------------------------------------------------------------------------------
// Operands.

// x: the current token as a numeric expression.
void LineCompiler::number_operand() {
  compile_expression(token(), kTypeNumber);
  step();
}

// s: the current token as a string expression.
void LineCompiler::string_operand() {
  compile_expression(token(), kTypeString);
  step();
}

// xy: two numeric expressions, each announced when the line has ended before it.
void LineCompiler::pair() {
  operand(OperandKind::PairX, QualifierSet::Arrow);
  operand(OperandKind::PairY, QualifierSet::Arrow);
}

// check: nothing may follow the command's arguments.
void LineCompiler::check() {
  if (tokens_remain()) report(texts::kTextAtEnd, token_text());
}

// The current token must be `keyword`; the walk steps past it either way.
void LineCompiler::expect(std::string_view keyword) {
  if (token() != keyword) {
    std::string wanted(keyword);
    report(texts::kExpecting, wanted.c_str(), token_text(), m_index);
  }
  step();
}

// keyword lookup: the entry of `table` the current token names, or none with the list of
// keywords, three to a line. The walk steps past the token either way.
template <class Entry>
const Entry* LineCompiler::keyword(std::span<const Entry> table) {
  std::string_view tok = token();
  for (const Entry& entry : table)
    if (entry.keyword == tok) {
      step();
      return &entry;
    }
  report(texts::kFoundExpecting, token_text());
  const int count = static_cast<int>(table.size());
  for (int i = 0; i < count; ++i) {
    if (i % kKeywordsPerLine == 0) report(texts::kListStart);
    std::string shown(table[static_cast<std::size_t>(i)].keyword);
    report(texts::kListedInRow, shown.c_str());
    if (i % kKeywordsPerLine == kKeywordsPerLine - 1 || i == count - 1) report(texts::kListEnd);
  }
  step();
  return nullptr;
}

// The value of the keyword the current token names, 0 when it names none.
std::uint32_t LineCompiler::keyword_value(std::span<const KeywordValue> table) {
  const KeywordValue* entry = keyword(table);
  return entry ? entry->value : 0;
}

// Q(table) -> { keyword [operand] }: the area of one word per entry, then the operands in the
// order the qualifiers appear. Returns the value of the last flag given.
std::uint32_t LineCompiler::qualifiers(QualifierSet set) {
  std::span<const Qualifier> table = qualifier_table(set);
  const int area = m_record.length;
  if (m_refused) return 0;
  if (m_record.room() < static_cast<int>(table.size())) {
    refuse();  // the area is reserved whole or not at all
    return 0;
  }
  for (std::size_t i = 0; i < table.size(); ++i) m_record.append(0);
  std::uint32_t result = 0;
  while (tokens_remain() && !m_refused) {
    std::string_view tok = token();
    auto entry = std::find_if(table.begin(), table.end(),
                              [tok](const Qualifier& q) { return q.keyword == tok; });
    if (entry == table.end()) {
      report(texts::kFoundAtExpecting, token_text(), m_index);
      for (const Qualifier& q : table) {
        std::string shown(q.keyword);
        report(texts::kListedOnItsLine, shown.c_str());
      }
      return result;  // the rest of the line is ignored
    }
    step();
    const int slot_index = record_layout::qualifier_slot_index(area, entry->slot);
    std::uint32_t& slot = m_record.words[static_cast<std::size_t>(slot_index)];
    const bool given = slot != 0;
    switch (entry->kind) {
      case QualifierKind::String:
        if (given)
          report(texts::kDuplicateAt,
                 static_cast<long>(slot), static_cast<void*>(&slot));
        slot = record_layout::qualifier_distance(slot_index, m_record.length);
        string_operand();
        if (m_refused) slot = 0;
        break;
      case QualifierKind::Number:
        if (given) report(texts::kDuplicate);
        slot = record_layout::qualifier_distance(slot_index, m_record.length);
        number_operand();
        if (m_refused) slot = 0;
        break;
      case QualifierKind::Flag:
        if (given) report(texts::kDuplicate);
        slot = entry->value;
        result = entry->value;
        break;
      case QualifierKind::Colour:
        if (given) report(texts::kDuplicate);
        slot = record_layout::qualifier_distance(slot_index, m_record.length);
        colour_operand();
        if (m_refused) slot = 0;
        break;
      case QualifierKind::Justify:
        if (given) report(texts::kDuplicate);
        slot = keyword_value(kJustifyCodes);
        break;
      case QualifierKind::ArrowEnd: slot = keyword_value(kArrowEnds); break;
    }
  }
  return result;
}

// colour -> (grey) | digits | name$... | colour-name
void LineCompiler::colour_operand() {
  std::string_view tok = token();
  if (starts_as_value(tok)) {
    compile_expression(conversion("cvtgrey", tok), kTypeNumber);
    step();
  } else if (contains(tok, '$')) {
    compile_expression(conversion("cvtcolor", tok), kTypeNumber);
    step();
  } else {
    const NamedColor* color = keyword(std::span<const NamedColor>(kColors));
    append_preconverted(color ? color->value : 0);
  }
}

// marker -> (number) | digits | name$... | marker-name
void LineCompiler::marker_operand() {
  std::string_view tok = token();
  if (starts_as_value(tok))
    compile_expression(conversion("cvtint", tok), kTypeNumber);
  else if (contains(tok, '$'))
    compile_expression(conversion("cvtmarker", tok), kTypeNumber);
  else if (!m_refused)
    append_preconverted(static_cast<std::uint32_t>(m_services.markers.marker_number(tok)));
  step();
}

// font -> "text" | name$... | font-name: an unknown name is reported and font 1 is used.
void LineCompiler::font_operand() {
  std::string_view tok = token();
  if (tok.starts_with('"') || contains(tok, '$')) {
    compile_expression(conversion("cvtfont", tok), kTypeNumber);
    step();
    return;
  }
  int font = m_refused ? 1 : m_services.fonts.font_number(tok);
  if (font == 0) {
    FontTable& fonts = m_services.fonts;
    report(texts::kUnknownFont, token_text());
    int listed = 0;
    for (int n = 1; n <= fonts.font_count(); ++n) {
      std::string name(fonts.font_name(n));
      if (name.empty()) continue;
      ++listed;
      report(listed % kFontsPerLine == 0 ? texts::kFontEndingRow : texts::kFontInRow, name.c_str());
    }
    if (listed % kFontsPerLine != 0 || listed == 0) report(texts::kListEnd);
    font = 1;
  }
  append_preconverted(static_cast<std::uint32_t>(font));
  step();
}

// ---------------------------------------------------------------------------------------
// Commands with a grammar of their own.

// begin -> BEGIN type [operands]: the type word, then what the type takes.
void LineCompiler::begin() {
  const std::uint32_t type = keyword_value(kBeginKeywords);
  append(type);
  switch (begin_form(type)) {
    case BeginForm::Nothing: break;
    case BeginForm::PathArea: qualifiers(QualifierSet::Path); break;
    case BeginForm::BoxArea: qualifiers(QualifierSet::BeginBox); break;
    case BeginForm::Pair:
      pair();
      check();
      break;
    case BeginForm::Single:
      number_operand();
      check();
      break;
    case BeginForm::Name: string_operand(); break;
    case BeginForm::TextBlock:
      m_state.block_mode = static_cast<BeginType>(type);
      qualifiers(QualifierSet::Text);
      append(record_layout::kBeginTrailer);
      break;
    case BeginForm::Block:
      m_state.block_mode = static_cast<BeginType>(type);
      append(record_layout::kBeginTrailer);
      break;
    case BeginForm::Invalid: report(texts::kBadBegin); break;
  }
}

// end -> END type: the type is the flag of slot 1; END SUB closes the definition.
void LineCompiler::end() {
  const std::uint32_t type = qualifiers(QualifierSet::BeginTypes);
  if (type == begin_word(BeginType::None))
    report(texts::kNoEndType);
  else if (type == begin_word(BeginType::Sub))
    end_subroutine();
}

// loop -> FOR var=from TO to [STEP step] | FOR var = from TO to [STEP step]
void LineCompiler::loop() {
  const std::string_view second = token();
  const std::size_t equals = second.find('=');
  VariableRef variable;
  if (equals != std::string_view::npos) {
    variable = m_services.variables.find_or_create_variable(second.substr(0, equals));
    step();
  } else {
    variable = m_services.variables.find_or_create_variable(second);
    step();
    expect("=");
  }
  if (!variable.found()) {
    m_refused = true;  // the variable store has said why
    return;
  }
  append(static_cast<std::uint32_t>(variable.index));
  if (equals != std::string_view::npos)
    compile_expression(second.substr(equals + 1), kTypeNumber);
  else
    number_operand();
  expect("TO");
  number_operand();
  qualifiers(QualifierSet::Step);
}

// curve -> CURVE { x y }: each pair after 111, then 999.
void LineCompiler::curve() {
  while (m_index < m_tokens.count() && !m_refused) {
    const int pair_start = m_record.length;
    append(kCurvePointWord);
    pair();
    if (m_refused) {
      // The pair that did not fit goes, which leaves room for the end word.
      m_record.length = pair_start;
      m_record.append(kCurveEndWord);
      return;
    }
  }
  append(kCurveEndWord);
}

// define -> DEFINE MARKER name subroutine-name
void LineCompiler::define() {
  expect("MARKER");
  std::string name(token());
  step();
  std::string subroutine(token());
  step();
  if (!m_refused) m_services.markers.define_sub_marker(name, subroutine);
  check();
}

// defmarker -> DEFMARKER name font character scale dx dy: defined at once, centred.
void LineCompiler::defmarker() {
  auto text_at = [this](int i) { return std::string(m_tokens.token(i)); };
  auto number_at = [this](int i) { return platform::parse_c_number(m_tokens.c_str(i)); };
  const int at = kFirstArgument;
  const int character = static_cast<int>(std::strtol(m_tokens.c_str(at + 2), nullptr, 10));
  if (!m_refused)
    m_services.markers.define_marker(text_at(at), text_at(at + 1), character, number_at(at + 4),
                                    number_at(at + 5), number_at(at + 3), Centring::Automatic);
  m_index = at + 6;
}

// include -> INCLUDE file: the file's lines are compiled next.
void LineCompiler::include() {
  std::string name(token());
  step();
  if (!m_refused) m_parser.open_include(name);
  check();
}

// closepath -> CLOSEPATH [x]: the operand is not used when the line runs, so a line without
// one is fine.
void LineCompiler::closepath() {
  if (tokens_remain())
    number_operand();
  else
    append_preconverted(0);
  check();
}

// set -> SET { subcommand operand }
void LineCompiler::set() {
  while (tokens_remain() && !m_refused) {
    const int subcommand_start = m_record.length;
    const SetSubcommand* sub = keyword(std::span<const SetSubcommand>(kSetSubcommands));
    if (!sub) {
      append(record_layout::set_word(SetCommand::Unknown));
      continue;
    }
    append(record_layout::set_word(sub->command));
    switch (sub->operand) {
      case SetOperand::Number: number_operand(); break;
      case SetOperand::Font: font_operand(); break;
      case SetOperand::Justify: append(keyword_value(kJustifyCodes)); break;
      case SetOperand::Colour: colour_operand(); break;
      case SetOperand::JoinStyle: append(keyword_value(kJoinStyles)); break;
      case SetOperand::CapStyle: append(keyword_value(kCapStyles)); break;
    }
    if (m_refused) m_record.length = subcommand_start;  // no subcommand without its operand
  }
}

// text -> TEXT rest-of-line | TEXTDEF rest-of-line: the line as written, from one character
// after the verb.
void LineCompiler::text_after_verb() {
  const std::string_view verb = m_tokens.token(kVerbToken);
  const std::size_t at = ascii_upper(m_text).find(verb);
  if (at == std::string::npos) {
    report(texts::kVerbNotInLine);
    return;
  }
  const std::size_t from = std::min(at + verb.size() + 1, m_text.size());
  append_text(m_text.substr(from));
  m_index = m_tokens.count() + 1;
}

// write -> WRITE { expr }: each argument after 49 and the type it compiled to.
void LineCompiler::write() {
  while (tokens_remain() && !m_refused) {
    const int argument_start = m_record.length;
    append(record_layout::kWriteArgument);
    const int type_index = m_record.length;
    append(0);
    const int type = compile_expression(token(), kTypeNothing);
    step();
    if (m_refused) {
      m_record.length = argument_start;  // no argument without its expression
      return;
    }
    m_record.words[static_cast<std::size_t>(type_index)] = static_cast<std::uint32_t>(type);
    if (tokens_remain() && token().starts_with(' ')) step();
  }
}

// sub -> SUB name { parameter }: the subroutine is defined and its parameters become locals.
void LineCompiler::subroutine() {
  if (m_state.in_subroutine) {
    report(texts::kSubInSub);
    return;
  }
  if (m_refused) return;
  Subroutines& subroutines = m_services.subroutines;
  Variables& variables = m_services.variables;
  m_state.in_subroutine = true;
  const int number = subroutines.define_subroutine(token());
  step();
  variables.begin_local_names();
  for (; tokens_remain(); step())
    if (number == 0 || !subroutines.add_parameter(number, token())) break;
  m_index = m_tokens.count() + 1;
  append(static_cast<std::uint32_t>(number));
  m_state.subroutine = number;
  m_state.subroutine_start = m_line;
  variables.end_local_names();
}

// END SUB: the definition spans from its SUB line to this one.
void LineCompiler::end_subroutine() {
  if (m_state.in_subroutine && m_state.subroutine > 0)
    m_services.subroutines.set_subroutine_lines(m_state.subroutine, m_state.subroutine_start,
                                               m_line);
  m_services.variables.clear_local_names();
  m_state.in_subroutine = false;
}

}  // namespace

// pass: compiles one line into its record.
void Parser::pass(int line_number, std::string_view line_text, const TokenTable& tokens,
                  RecordBuffer& record, int message_line) {
  m_services.messages.set_line(message_line > 0 ? message_line : line_number);
  if (m_scratch.size() < record.words.size()) m_scratch.resize(record.words.size());
  LineCompiler line(m_services, *this, m_state, m_scratch, line_number, line_text, tokens, record);
  line.compile();
}

// reset: each compile starts with the standard markers alone and nothing open, whatever the
// previous compile (which may have been stopped half way) left behind.
void Parser::reset() {
  m_services.markers.reset_markers();
  if (m_state.in_subroutine) m_services.variables.clear_local_names();
  m_state = State{};
}

// end_of_input: a block that was never ended is reported.
void Parser::end_of_input() {
  if (m_state.block_mode != BeginType::None)
    m_services.messages.emit_message(texts::kBlockAtEnd,
                                    static_cast<int>(m_state.block_mode));
  m_state.block_mode = BeginType::None;
}

// cvtcolor: a grey level or colour expression is evaluated, a colour name looked up.
std::uint32_t Parser::cvtcolor(std::string_view name) {
  auto evaluated = [this](const std::string& text) -> std::uint32_t {
    ++m_conversion_depth;
    EvalResult result = m_services.expressions.evaluate_text(text);
    --m_conversion_depth;
    return result.ok ? ExprValue::from_number(result.number).packed_word() : 0;
  };
  if (!name.empty() && (name[0] == '.' || starts_as_value(name)))
    return evaluated(conversion("cvtgrey", name));
  // A colour expression whose value is itself an expression is not evaluated again.
  if (contains(name, '$') && m_conversion_depth == 0)
    return evaluated(conversion("cvtcolor", name));
  if (std::optional<std::uint32_t> value = find_color(name)) return *value;
  std::string shown(name);
  Messages& messages = m_services.messages;
  messages.emit_message(texts::kFoundExpecting, shown.c_str());
  for (const NamedColor& color : kColors) {
    std::string color_name(color.keyword);
    messages.emit_message(texts::kListedOnItsLine, color_name.c_str());
  }
  return 0;
}

// cvtmarker: the marker table's lookup.
std::int32_t Parser::cvtmarker(std::string_view name) {
  return m_services.markers.marker_number(name);
}

}  // namespace kvel
