#include "lang/interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/abort.h"
#include "base/console.h"
#include "base/messages.h"
#include "base/record.h"
#include "expr/expressions.h"
#include "expr/variables.h"
#include "graphics/graphics_state.h"
#include "graphics/names.h"
#include "graphics/paths.h"
#include "lang/arrows.h"
#include "lang/program_store.h"
#include "lang/subroutines.h"
#include "platform/c_numbers.h"
#include "platform/keyboard.h"

namespace kvel {

namespace {

using C = Command;
using B = BeginType;
namespace layout = record_layout;

// The interpreter's messages (printf formats, checked against their arguments where they are used).
namespace texts {
constexpr const char* kCommandComment = "Command %d {%.*s} \n";
constexpr const char* kNoSize = "No SIZE command at top of graph, assuming 10cm by 10cm\n";
constexpr const char* kNotACommand = "Not a recognized command \n";
constexpr const char* kWrongEnd = "Wrong end %d \n";
constexpr const char* kIllegalBegin = "Error, illegal begin option %d \n";
constexpr const char* kInvalidEnd = "Not a valid end %d \n";
constexpr const char* kFopenTest = "FOPEN TEST MEASURE \n";
constexpr const char* kFopenTestText = "test string";
constexpr const char* kFopenTestDone = "Fopen test completed **********\n";
constexpr const char* kTooManyFors =
    "Too many nested FOR loops (more than %d), this loop is skipped \n";
constexpr const char* kNextWithoutFor = "Next without for\n";
constexpr const char* kInvalidSet = "Not a valid set sub command {%d} i=%d \n";
constexpr const char* kSubWithoutEnd =
    "SUB {%.40s} has no END SUB, the rest of the script is skipped \n";
constexpr const char* kWriteCode = "WRITE, PCODE ERROR, %d  cp %d plen %d\n";
constexpr const char* kTooManyBigfiles = "Too many nested BIGFILE files (at most %d) {%s} \n";
constexpr const char* kTooManyPaths =
    "Too many nested begin path's (more than %d), this one is ignored \n";
constexpr const char* kOddBegin = "odd begin %d\n";
constexpr const char* kTooManyPathEnds = "Too many end path's \n";
}  // namespace texts

constexpr std::uint32_t kSizeWord = command_word(Command::Size);
constexpr std::uint32_t kCommentWord = command_word(Command::Comment);

// Slots of the qualifier areas the commands read, by keyword.
constexpr int kArrowSlot = qualifier_slot(kArrowQualifiers, "ARROW");
constexpr int kBoxJustify = qualifier_slot(kBoxQualifiers, "JUSTIFY");
constexpr int kBoxNoStroke = qualifier_slot(kBoxQualifiers, "NOSTROKE");
constexpr int kBoxFill = qualifier_slot(kBoxQualifiers, "FILL");
constexpr int kBoxName = qualifier_slot(kBoxQualifiers, "NAME");
constexpr int kCircleJustify = qualifier_slot(kCircleQualifiers, "JUSTIFY");
constexpr int kCircleNoStroke = qualifier_slot(kCircleQualifiers, "NOSTROKE");
constexpr int kCircleFill = qualifier_slot(kCircleQualifiers, "FILL");
constexpr int kStepSlot = qualifier_slot(kStepQualifiers, "STEP");
constexpr int kSizeBox = qualifier_slot(kSizeQualifiers, "BOX");
constexpr int kPathStroke = qualifier_slot(kPathQualifiers, "STROKE");
constexpr int kPathFill = qualifier_slot(kPathQualifiers, "FILL");
constexpr int kPathClip = qualifier_slot(kPathQualifiers, "CLIP");
constexpr int kBeginBoxAdd = qualifier_slot(kBeginBoxQualifiers, "ADD");
constexpr int kBeginBoxFill = qualifier_slot(kBeginBoxQualifiers, "FILL");
constexpr int kBeginBoxNoStroke = qualifier_slot(kBeginBoxQualifiers, "NOSTROKE");
constexpr int kBeginBoxName = qualifier_slot(kBeginBoxQualifiers, "NAME");
constexpr int kTextWidth = qualifier_slot(kTextQualifiers, "WIDTH");
constexpr int kEndTypeSlot = 1;  // END: slot 1 of its area holds the begin type

// The number of words of a qualifier area: one per entry of its table.
constexpr int area_words(std::span<const Qualifier> table) {
  return static_cast<int>(table.size());
}

// What a SET subcommand's operand gives its setter.
struct SetValue {
  double number = 0;
  std::uint32_t word = 0;  // a packed value (font, colour) or a plain word (codes, styles)
};

// The setter of each SET subcommand, in the order of the subcommand numbers.
struct SetAction {
  SetCommand command;
  void (*apply)(GraphicsState& graphics, const SetValue& value);
};
constexpr std::array<SetAction, 10> kSetActions = {{
    {SetCommand::Height, [](GraphicsState& g, const SetValue& v) { g.set_text_height(v.number); }},
    {SetCommand::Font,
     [](GraphicsState& g, const SetValue& v) { g.set_font(static_cast<std::int32_t>(v.word)); }},
    {SetCommand::Justify,
     [](GraphicsState& g, const SetValue& v) { g.set_justify(static_cast<int>(v.word)); }},
    {SetCommand::Color, [](GraphicsState& g, const SetValue& v) { g.set_color(v.word); }},
    {SetCommand::DashLength,
     [](GraphicsState& g, const SetValue& v) { g.set_dash_length(v.number); }},
    {SetCommand::Dash,
     [](GraphicsState& g, const SetValue& v) {
       // The style's digits: the value truncated to an integer, written in decimal.
       double whole = std::trunc(v.number);
       if (!(std::fabs(whole) < 1e15)) whole = 0;
       char digits[32];
       std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(whole));
       g.set_line_style(digits);
     }},
    {SetCommand::LineWidth, [](GraphicsState& g, const SetValue& v) { g.set_line_width(v.number); }},
    {SetCommand::Join,
     [](GraphicsState& g, const SetValue& v) { g.set_line_join(static_cast<int>(v.word)); }},
    {SetCommand::Cap,
     [](GraphicsState& g, const SetValue& v) { g.set_line_cap(static_cast<int>(v.word)); }},
    {SetCommand::FontLineWidth,
     [](GraphicsState& g, const SetValue& v) { g.set_font_line_width(v.number); }},
}};
constexpr bool set_actions_in_order() {
  for (std::size_t i = 0; i < kSetActions.size(); ++i)
    if (static_cast<std::size_t>(kSetActions[i].command) != i + 1) return false;
  return kSetActions.size() == static_cast<std::size_t>(SetCommand::FontLineWidth);
}
static_assert(set_actions_in_order(), "SET action i must set subcommand i + 1");

// The operand kind of a SET subcommand, from the subcommand table.
SetOperand set_operand_of(SetCommand command) {
  for (const SetSubcommand& sub : kSetSubcommands)
    if (sub.command == command) return sub.operand;
  return SetOperand::Number;
}

// Whether `record` is a line stored inside a block (not the block's end line).
bool is_block_line(std::span<const std::uint32_t> record) {
  return record.size() > static_cast<std::size_t>(layout::kBeginTypeWord) &&
         record[layout::kCommandWord] == command_word(Command::Begin) &&
         record[layout::kBeginTypeWord] != layout::kBlockEnd;
}

// Whether `record` is the line that ends a block.
bool is_block_end(std::span<const std::uint32_t> record) {
  return record.size() > static_cast<std::size_t>(layout::kBeginTypeWord) &&
         record[layout::kCommandWord] == command_word(Command::Begin) &&
         record[layout::kBeginTypeWord] == layout::kBlockEnd;
}

// Whether `record` is a FOR (or FOPEN) line.
bool is_for_record(std::span<const std::uint32_t> record) {
  return !record.empty() && (record[layout::kCommandWord] == command_word(Command::For) ||
                             record[layout::kCommandWord] == command_word(Command::Fopen));
}

}  // namespace

// The run-time action of every command number, in order, from the command rows.
constexpr std::array<Interpreter::Operation, kHighestCommand + 1> Interpreter::kOperations = {{
#define KVEL_COMMAND_OPERATION(name, number, verb, alias, operation, ...) \
  &Interpreter::operation_of<&Interpreter::operation>,
    KVEL_COMMANDS(KVEL_COMMAND_OPERATION)
#undef KVEL_COMMAND_OPERATION
}};

// BEGIN, per begin type.
constexpr std::array<Interpreter::BeginOperation, kHighestBeginType + 1>
    Interpreter::kBeginOperations = {{
        {B::None, &Interpreter::begin_illegal},
        {B::Path, &Interpreter::begin_path},
        {B::Box, &Interpreter::begin_box},
        {B::Scale, &Interpreter::begin_scale},
        {B::Rotate, &Interpreter::begin_rotate},
        {B::Translate, &Interpreter::begin_translate},
        {B::If, &Interpreter::begin_odd},
        {B::Sub, &Interpreter::begin_odd},
        {B::Name, &Interpreter::begin_name},
        {B::Text, &Interpreter::begin_text},
        {B::Graph, &Interpreter::begin_graph},
        {B::XAxis, &Interpreter::begin_axis},
        {B::YAxis, &Interpreter::begin_axis},
        {B::X2Axis, &Interpreter::begin_axis},
        {B::Y2Axis, &Interpreter::begin_axis},
        {B::Curve, &Interpreter::begin_illegal},
        {B::Key, &Interpreter::begin_key},
        {B::Origin, &Interpreter::begin_origin},
        {B::Table, &Interpreter::begin_table},
        {B::Clip, &Interpreter::begin_clip},
    }};

// END, per begin type.
constexpr std::array<Interpreter::BeginOperation, kHighestBeginType + 1>
    Interpreter::kEndOperations = {{
        {B::None, &Interpreter::end_invalid},
        {B::Path, &Interpreter::end_path},
        {B::Box, &Interpreter::end_box},
        {B::Scale, &Interpreter::end_transform},
        {B::Rotate, &Interpreter::end_transform},
        {B::Translate, &Interpreter::end_transform},
        {B::If, &Interpreter::end_nothing},
        {B::Sub, &Interpreter::end_invalid},
        {B::Name, &Interpreter::end_box},
        {B::Text, &Interpreter::end_nothing},
        {B::Graph, &Interpreter::end_invalid},
        {B::XAxis, &Interpreter::end_invalid},
        {B::YAxis, &Interpreter::end_invalid},
        {B::X2Axis, &Interpreter::end_invalid},
        {B::Y2Axis, &Interpreter::end_invalid},
        {B::Curve, &Interpreter::end_invalid},
        {B::Key, &Interpreter::end_invalid},
        {B::Origin, &Interpreter::end_transform},
        {B::Table, &Interpreter::end_nothing},
        {B::Clip, &Interpreter::end_clip},
    }};

// The tables are indexed by number: entry i must be the one for i.
constexpr bool Interpreter::tables_in_order() {
  for (std::size_t i = 0; i < kBeginOperations.size(); ++i)
    if (begin_word(kBeginOperations[i].type) != i || begin_word(kEndOperations[i].type) != i)
      return false;
  return true;
}
static_assert(Interpreter::tables_in_order(), "the interpreter's tables follow the numbers");

Interpreter::Interpreter(const InterpreterServices& services) : m_services(services) {}

void Interpreter::connect(const InterpreterPorts& ports) {
  if (ports.text) m_ports.text = ports.text;
  if (ports.graph) m_ports.graph = ports.graph;
  if (ports.commands) m_ports.commands = ports.commands;
  if (ports.files) m_ports.files = ports.files;
}

// reset: the skip modes, their nesting counts and next-returned; the stacks keep their depth.
void Interpreter::reset() {
  clear_mode(kSkipToElse);
  clear_mode(kSkipToEndif);
  clear_mode(kSkipToNext);
  m_if_nesting = 0;
  m_for_nesting = 0;
  m_next_returned = false;
  m_refused_paths = 0;
  m_refused_transforms = 0;
  m_records_run = 0;
}

void Interpreter::do_pcode(int& line, std::span<const std::uint32_t> record, int& stop_index) {
  stop_index = run_record(line, record, false);
}

// The driver's run: the line loop with the record run inline, so a line costs one call of
// its command and no more.
void Interpreter::run_program(RunTrace* trace) {
  ProgramStore& program = m_services.program;
  AbortControl& abort = m_services.abort;
  m_tracing = trace != nullptr;
  for (int line = 1; line <= program.line_count(); ++line) {
    if (abort.line_poll()) break;
    if (trace) trace->before_line(line);
    run_record(line, program.record(line), true);
  }
  m_tracing = false;
}

// run_record: the entry, the skip modes, the default page, then the command's action; gives
// the read index at which the command ended.
inline int Interpreter::run_record(int& line, std::span<const std::uint32_t> record,
                                   bool stored) {
  m_current_record = line;
  // The message line is looked up in the program store only when a message is written.
  m_services.messages.set_record(line, &m_services.program);
  ++m_records_run;
  if (record.empty() || record[layout::kCommandWord] == 0) return 0;
  const std::uint32_t number = record[layout::kCommandWord];
  Step step{line, record, layout::kFirstOperand, stored};

  if (m_services.graphics.device_keeps_comments()) pass_command_comment(number);

  // A plain line (no skip mode, the page open) passes one test.
  if (m_modes != 0) [[unlikely]] {
    if ((m_modes & kSkipModes) != 0 && skip_record(step, number)) return step.index;
    if (in_mode(kNoPage) && number != kSizeWord && number != kCommentWord) {
      m_services.messages.emit_message(texts::kNoSize);
      m_services.graphics.G_OPEN(kDefaultPageSize, kDefaultPageSize);
      clear_mode(kNoPage);
      return step.index;
    }
  }
  if (number > static_cast<std::uint32_t>(kHighestCommand)) [[unlikely]] {
    m_services.messages.emit_message(texts::kNotACommand);
    return step.index;
  }
  kOperations[number](*this, step);
  return step.index;
}

// The command's number and name, as a comment for a device that keeps comments. Out of the
// line's run, so the common run keeps a small frame.
void Interpreter::pass_command_comment(std::uint32_t number) {
  char comment[80];
  const std::string_view name = command_name(number);
  std::snprintf(comment, sizeof comment, texts::kCommandComment, static_cast<int>(number),
                static_cast<int>(name.size()), name.data());
  m_services.graphics.pass_comment(comment);
}

RunCache::Entry* Interpreter::not_yet_cached(const Step& step, RunCache::Entry& entry,
                                             Decoder decode) {
  using State = RunCache::Entry::State;
  switch (entry.state) {
    case State::Ready: return &entry;
    case State::New: entry.state = State::Seen; return nullptr;
    case State::Seen:
      entry.state = (this->*decode)(step, entry) ? State::Ready : State::Unusable;
      return entry.state == State::Ready ? &entry : nullptr;
    case State::Unusable: return nullptr;
  }
  return nullptr;
}

// An assignment: the variable and the expression.
bool Interpreter::decode_assignment(const Step& step, RunCache::Entry& entry) {
  entry.variable = static_cast<int>(word_at(step, layout::kFirstOperand));
  if (!entry.operands[0].decode(step.record, layout::kFirstOperand + 1, globals(), functions())) return false;
  entry.end = entry.operands[0].end();
  return true;
}

// An IF line: the condition.
bool Interpreter::decode_if(const Step& step, RunCache::Entry& entry) {
  if (!entry.operands[0].decode(step.record, layout::kFirstOperand, globals(), functions())) return false;
  entry.end = entry.operands[0].end();
  return true;
}

inline bool Interpreter::run_entry(RunCache::Entry& entry, ExprValue& value) {
  const RunningEntry running(entry);
  return m_services.expressions.evaluator.run_number_program(entry.operands[0], value);
}

const ExprValue* Interpreter::globals() const { return m_services.variables.global_numbers(); }
const UserFunctions* Interpreter::functions() const { return &m_services.subroutines; }

// A RETURN line: the value.
bool Interpreter::decode_return(const Step& step, RunCache::Entry& entry) {
  if (!entry.operands[0].decode(step.record, layout::kFirstOperand, globals(), functions()))
    return false;
  entry.end = entry.operands[0].end();
  return true;
}

// The begin type of an END record (slot 1 of its area).
std::uint32_t Interpreter::end_type(const Step& step) const {
  return slot(step, layout::kFirstOperand, kEndTypeSlot);
}

// The skip modes, in order: true when the record is passed over (it may end the skip).
bool Interpreter::skip_record(Step& step, std::uint32_t number) {
  const bool is_if = number == command_word(C::If);
  const bool is_end = number == command_word(C::End);
  const std::uint32_t if_type = begin_word(B::If);
  if (in_mode(kSkipToElse)) {
    if (is_if) {
      ++m_if_nesting;
    } else if (number == command_word(C::Else)) {
      if (m_if_nesting == 0) clear_mode(kSkipToElse);
    } else if (is_end && end_type(step) == if_type) {
      if (m_if_nesting == 0)
        clear_mode(kSkipToElse);
      else
        --m_if_nesting;
    }
    return true;
  }
  if (in_mode(kSkipToEndif)) {
    if (is_if) {
      ++m_if_nesting;
    } else if (is_end) {
      std::uint32_t type = end_type(step);
      if (type == if_type) {
        if (m_if_nesting == 0)
          clear_mode(kSkipToEndif);
        else
          --m_if_nesting;
      } else {
        m_services.messages.emit_message(texts::kWrongEnd, static_cast<int>(type));
      }
    }
    return true;
  }
  if (in_mode(kSkipToNext)) {
    // FOPEN runs as a FOR and has its own NEXT, so it nests like one.
    if (is_for_record(step.record)) {
      ++m_for_nesting;
    } else if (number == command_word(C::Next)) {
      if (m_for_nesting == 0)
        clear_mode(kSkipToNext);
      else
        --m_for_nesting;
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Operands.

// evaluate: the expression operand at the read index; the index moves past it.
Interpreter::Value Interpreter::evaluate(Step& step) {
  Value value;
  m_services.expressions.evaluator.eval(step.record, step.index, value.bits, value.text,
                                       value.type);
  return value;
}

// evaluate_at: the expression operand at `position`, the read index left alone.
Interpreter::Value Interpreter::evaluate_at(const Step& step, int position) {
  Value value;
  m_services.expressions.evaluator.eval(step.record, position, value.bits, value.text,
                                       value.type);
  return value;
}

// number: a numeric operand. Inline at every command, since lone numbers are read in place.
[[gnu::always_inline]] inline double Interpreter::number(Step& step) {
  return m_services.expressions.evaluator.eval_number(step.record, step.index);
}

// packed: a colour, font or marker operand (a packed integer).
std::uint32_t Interpreter::packed(Step& step) { return evaluate(step).bits.packed_word(); }

// string: a string operand.
std::string Interpreter::string(Step& step) { return evaluate(step).text; }

// word: the plain word at the read index (0 past the end of the record); the index moves on.
std::uint32_t Interpreter::word(Step& step) {
  std::uint32_t value = word_at(step, step.index);
  ++step.index;
  return value;
}

// word_at: the word at `index`, 0 outside the record.
std::uint32_t Interpreter::word_at(const Step& step, int index) const {
  if (index < 0 || index >= static_cast<int>(step.record.size())) return 0;
  return step.record[static_cast<std::size_t>(index)];
}

// slot: the word of slot `slot_number` of the area at `area` (0: not given).
std::uint32_t Interpreter::slot(const Step& step, int area, int slot_number) const {
  return word_at(step, layout::qualifier_slot_index(area, slot_number));
}

// slot_operand: the value of the operand a distance slot points at, none when not given.
std::optional<Interpreter::Value> Interpreter::slot_operand(const Step& step, int area,
                                                            int slot_number) {
  const int slot_index = layout::qualifier_slot_index(area, slot_number);
  const std::uint32_t distance = word_at(step, slot_index);
  if (distance == 0) return std::nullopt;
  return evaluate_at(step, layout::qualifier_operand_index(slot_index, distance));
}

// operand: one operand of kind K read at the read index, which moves past it.
template <OperandKind K, QualifierSet Q>
[[gnu::always_inline]] inline auto Interpreter::operand(Step& step) {
  using K_ = OperandKind;
  if constexpr (K == K_::Number || K == K_::PairX || K == K_::PairY) {
    return number(step);
  } else if constexpr (K == K_::String) {
    return string(step);
  } else if constexpr (K == K_::Any) {
    return evaluate(step);
  } else if constexpr (K == K_::Word || K == K_::Connector) {
    return word(step);
  } else if constexpr (K == K_::Marker || K == K_::Colour) {
    return packed(step);
  } else if constexpr (K == K_::Text) {
    int words = 0;
    std::string_view text = read_text(step.record, step.index, &words);
    step.index += words;
    return text;
  } else if constexpr (K == K_::Qualifiers) {
    constexpr int words = area_words(qualifier_table(Q));
    const QualifierArea area{step.index};
    step.index += words;
    return area;
  } else if constexpr (K == K_::SizeFactor) {
    if (word_at(step, step.index) == layout::kNoSizeFactor) {
      ++step.index;
      return 1.0;
    }
    return number(step);
  } else {
    // The lists of BEGIN, CURVE, SET and WRITE are read by their commands.
    static_assert(K != K, "a list operand has no single value");
  }
}

// operands: every operand of the command's layout, in order (a braced list runs its
// readers from left to right).
template <Command C, std::size_t... I>
[[gnu::always_inline]] inline auto Interpreter::operands_at(Step& step,
                                                           std::index_sequence<I...>) {
  constexpr const RecordLayout& layout = kRecordLayouts[command_word(C)];
  return std::tuple{operand<layout.operands[I], layout.qualifiers>(step)...};
}
template <Command C>
[[gnu::always_inline]] inline auto Interpreter::operands(Step& step) {
  constexpr std::size_t count = static_cast<std::size_t>(kRecordLayouts[command_word(C)].count);
  return operands_at<C>(step, std::make_index_sequence<count>{});
}

// ---------------------------------------------------------------------------------------
// Commands.

// Commands with no run-time action (DEFINE, DEFMARKER, FCLOSE, ICON, INCLUDE, PIE, PRINT,
// REGION, UNTIL, WHILE and the empty line).
void Interpreter::nothing(Step&) {}

// ALINE x y [ARROW ends]: a line to (x, y) with arrowheads.
void Interpreter::aline(Step& step) {
  auto [x, y, area] = operands<C::Aline>(step);
  arrow_line(m_services.graphics, x, y, static_cast<int>(slot(step, area, kArrowSlot)));
}

// AMOVE x y.
void Interpreter::amove(Step& step) {
  auto [x, y] = operands<C::Amove>(step);
  m_services.graphics.move_to(x, y);
}

// ARC r a1 a2: about the current point, counter-clockwise.
void Interpreter::arc_command(Step& step) {
  auto [r, a1, a2] = operands<C::Arc>(step);
  Point c = m_services.graphics.get_current_point();
  arc(m_services.graphics, r, a1, a2, c.x, c.y);
}

// ARCTO x1 y1 x2 y2 r: the corner x1, y1 from the current point, the end x2, y2 from the
// corner.
void Interpreter::arcto_command(Step& step) {
  auto [x1, y1, x2, y2, r] = operands<C::Arcto>(step);
  Point c = m_services.graphics.get_current_point();
  arcto(m_services.graphics, c.x + x1, c.y + y1, c.x + x1 + x2, c.y + y1 + y2, r);
}

// BEGIN type ...: the line in progress ends, then the block of that type opens.
void Interpreter::begin(Step& step) {
  m_services.graphics.end_line();
  std::uint32_t type = word(step);
  if (type > static_cast<std::uint32_t>(kHighestBeginType)) {
    m_services.messages.emit_message(texts::kIllegalBegin, static_cast<int>(type));
    return;
  }
  (this->*kBeginOperations[type].run)(step);
}

// BEZIER x1 y1 x2 y2 x3 y3: from the current point.
void Interpreter::bezier_command(Step& step) {
  auto [x1, y1, x2, y2, x3, y3] = operands<C::Bezier>(step);
  bezier(m_services.graphics, x1, y1, x2, y2, x3, y3);
}

// BOX w h [JUSTIFY code] [NOSTROKE] [FILL colour] [NAME s]: the box from the current point,
// shifted by the justification; the current point stays.
void Interpreter::box_command(Step& step) {
  GraphicsState& g = m_services.graphics;
  auto [w, h, area] = operands<C::Box>(step);
  Point c = g.get_current_point();
  double x1 = c.x, y1 = c.y, x2 = c.x + w, y2 = c.y + h;
  GraphicsState::justify_box(x1, y1, x2, y2, static_cast<int>(slot(step, area, kBoxJustify)));
  if (std::optional<Value> fill_colour = slot_operand(step, area, kBoxFill)) {
    g.set_fill(fill_colour->bits.packed_word());
    fill_box(m_services.graphics, x1, y1, x2, y2);
  }
  if (slot(step, area, kBoxNoStroke) == 0) kvel::box(m_services.graphics, x1, y1, x2, y2);
  if (std::optional<Value> name = slot_operand(step, area, kBoxName))
    m_services.names.define_name(name->text, x1, y1, x2, y2);
}

// CIRCLE r [JUSTIFY code] [NOSTROKE] [FILL colour]: the centre is shifted by the
// justification's steps in halves of the radius; the current point stays.
void Interpreter::circle_command(Step& step) {
  GraphicsState& g = m_services.graphics;
  auto [r, area] = operands<C::Circle>(step);
  const int code = static_cast<int>(slot(step, area, kCircleJustify));
  Point c = g.get_current_point();
  g.move_to(c.x - r * justify_bits::horizontal(code) / 2.0,
            c.y - r * justify_bits::vertical(code) / 2.0);
  if (std::optional<Value> fill_colour = slot_operand(step, area, kCircleFill)) {
    g.set_fill(fill_colour->bits.packed_word());
    fill_circle(m_services.graphics, r);
  }
  if (slot(step, area, kCircleNoStroke) == 0) kvel::circle(m_services.graphics, r);
  g.move_to(c.x, c.y);
}

// CLOSEPATH: back to the sub-path's start (its operand is not used).
void Interpreter::closepath(Step&) { m_services.graphics.close_path(); }

// CURVE: the smooth curve through the point stream.
void Interpreter::curve(Step& step) {
  Evaluator& evaluator = m_services.expressions.evaluator;
  draw_curve(m_services.graphics, step.record, step.index,
             [&evaluator](std::span<const std::uint32_t> code, int& position) {
               return evaluator.eval_number(code, position);
             });
}

// DFONT: the line's text goes to the device.
void Interpreter::dfont(Step& step) {
  auto [line] = operands<C::Dfont>(step);
  m_services.graphics.pass_device_font(line);
}

// ELSE reached while running: the ELSE part is skipped up to END IF.
void Interpreter::else_command(Step& step) {
  if (RunCache::Entry* entry = cached(step, &Interpreter::decode_else))
    if (jump_over_skip(step, *entry, kSkipToEndif)) return;
  set_mode(kSkipToEndif);
}

// An ELSE line has nothing to decode; its entry keeps where its skip ends.
bool Interpreter::decode_else(const Step&, RunCache::Entry& entry) {
  entry.end = layout::kFirstOperand;
  return true;
}

// END type: closes the block of that type.
void Interpreter::end(Step& step) {
  auto [area] = operands<C::End>(step);
  const std::uint32_t type = slot(step, area, kEndTypeSlot);
  if (type > static_cast<std::uint32_t>(kHighestBeginType)) {
    m_services.messages.emit_message(texts::kInvalidEnd, static_cast<int>(type));
    return;
  }
  (this->*kEndOperations[type].run)(step);
}

// FILL: fills the path.
void Interpreter::fill(Step&) { m_services.graphics.fill_path(); }

// FOPEN: a measuring test of the typesetter, then a FOR loop.
void Interpreter::fopen(Step& step) {
  Messages& messages = m_services.messages;
  messages.emit_message(texts::kFopenTest);
  read_console_line();
  read_console_line();
  for (int i = 0; i < kFopenMeasures && !m_services.abort.abort_requested(); ++i)
    m_services.expressions.ports().text->measure_text(texts::kFopenTestText);
  messages.emit_message(texts::kFopenTestDone);
  read_console_line();
  for_command(step);
}

// FOR v = from TO to [STEP s]: the first pass sets v and keeps the step; each pass after a
// NEXT adds the step and ends the loop when v has passed the (re-evaluated) bound. The second
// pass decodes the start and the bound into the loop's level, so that the passes after it run
// them as number programs without reading the record again; a start that is a constant or a
// global variable gives nothing to evaluate and is not run.
void Interpreter::for_command(Step& step) {
  // A pass after NEXT needs the level NEXT came back for; without one the line starts a loop.
  if (!m_next_returned || m_for_depth == 0) {
    start_loop(step);
    return;
  }
  m_next_returned = false;
  ForLevel& level = m_for[static_cast<std::size_t>(m_for_depth)];
  if (level.decoded == ForLevel::Decoded::NotYet) decode_for_level(step, level);
  if (loop_pass(step, level) && level.body == ForLevel::Body::Lines && !m_tracing &&
      level.checked_version == m_services.program.version())
    run_passes(step, level);
}

// A pass of a FOR line after its NEXT: v moves on by the step; false when it has passed the
// bound, and the loop then ends: the run skips to its NEXT.
bool Interpreter::loop_pass(Step& step, ForLevel& level) {
  double to = 0;
  int variable = 0;
  ExprValue start, bound;
  Evaluator& evaluator = m_services.expressions.evaluator;
  if (level.decoded == ForLevel::Decoded::Programs && level.words == step.record.data() &&
      level.line == step.line &&
      (!level.run_start || evaluator.run_number_program(level.start, start))) {
    // The programs do not run while the stack has no room: the words are read then.
    variable = level.variable;
    if (evaluator.run_number_program(level.bound, bound)) {
      to = bound.number();
    } else {
      step.index = level.start.end();
      to = number(step);
    }
    step.index = level.end;
  } else {
    to = loop_bound_words(step, variable);
  }
  return step_loop(level, variable, to);
}

// v moves on by the step; false when it has passed `to`: the loop ends and the run skips to
// its NEXT.
inline bool Interpreter::step_loop(const ForLevel& level, int variable, double to) {
  Variables& variables = m_services.variables;
  const double increment = level.step;
  const double v = variables.get_number(variable).number() + increment;
  variables.set_number(variable, ExprValue::from_number(v));
  if ((v > to && increment >= 0) || (v < to && increment <= 0)) [[unlikely]] {
    set_mode(kSkipToNext);
    m_for_nesting = 0;
    --m_for_depth;
    return false;
  }
  return true;
}

inline void Interpreter::enter_line(int line, std::uint32_t number, bool comments) {
  m_current_record = line;
  m_services.messages.set_record(line, &m_services.program);
  ++m_records_run;
  if (comments && number != 0) [[unlikely]] pass_command_comment(number);
}

// The passes of a loop whose body is plain assignments, from the one the FOR line has just
// made until the loop ends: each line of the body, the NEXT and the FOR line are entered as
// run_record enters them and do what their commands do, without the line by line run. The
// abort is polled before each line as the run loop polls it; when it stops the run, the
// caller's line is left before the line that was not run, whose poll then says so again.
// When the loop ends the caller's line is the FOR line, and the run skips to the NEXT.
void Interpreter::run_passes(Step& step, ForLevel& level) {
  AbortControl& abort = m_services.abort;
  Variables& variables = m_services.variables;
  Evaluator& evaluator = m_services.expressions.evaluator;
  constexpr std::uint32_t kNextWord = command_word(C::Next);
  constexpr std::uint32_t kForWord = command_word(C::For);
  const int for_line = step.line;
  const int next_line = level.next_line;
  // Nothing a body line does changes the device.
  const bool comments = m_services.graphics.device_keeps_comments();
  for (;;) {
    for (const BodyLine& body : level.lines) {
      if (abort.line_poll()) {
        step.line = body.line - 1;
        return;
      }
      enter_line(body.line, body.number, comments);
      if (body.number == 0) continue;
      ExprValue value;
      if (evaluator.run_number_program(body.program, value)) {
        variables.set_number(body.variable, value);
      } else {
        int line = body.line;
        Step words{line, m_services.program.record(line), layout::kFirstOperand, true};
        assignment_words(words);
      }
    }
    if (abort.line_poll()) {
      step.line = next_line - 1;
      return;
    }
    enter_line(next_line, kNextWord, comments);
    if (abort.line_poll()) {
      step.line = for_line - 1;
      m_next_returned = true;
      return;
    }
    enter_line(for_line, kForWord, comments);
    // A bound that is a constant or a global is read in place (as its program would read it
    // while the stack has room).
    if (level.bound_slot && !level.run_start && !evaluator.stack().full()) {
      if (!step_loop(level, level.variable, level.bound_slot->number())) return;
    } else {
      step.index = layout::kFirstOperand;
      if (!loop_pass(step, level)) return;
    }
  }
}

// The first pass of a FOR line: a new level, v := the start, the step kept.
void Interpreter::start_loop(Step& step) {
  const int variable = static_cast<int>(word(step));
  m_next_returned = false;
  if (m_for_depth >= kForLevels) {
    m_services.messages.emit_message(texts::kTooManyFors, kForLevels);
    set_mode(kSkipToNext);
    m_for_nesting = 0;
    return;
  }
  ForLevel& level = m_for[static_cast<std::size_t>(++m_for_depth)];
  // The same stored loop starting again at this level (an inner loop) keeps what was decoded.
  const std::uint32_t* words = step.stored ? step.record.data() : nullptr;
  const std::uint64_t version = m_services.program.version();
  if (!words || level.words != words || level.line != step.line || level.version != version) {
    level.decoded = ForLevel::Decoded::NotYet;
    level.body = ForLevel::Body::NotYet;
  }
  level.line = step.line;
  level.checked_version = 0;
  level.words = words;
  level.version = version;
  double from = number(step);
  number(step);  // the bound is looked at from the second pass on
  m_services.variables.set_number(variable, ExprValue::from_number(from));
  const int area = step.index;
  step.index += area_words(kStepQualifiers);
  std::optional<Value> given = slot_operand(step, area, kStepSlot);
  level.step = given ? given->bits.number() : 1.0;
}

// A pass after NEXT read from the FOR line's words: the variable, the start (evaluated and
// not used) and the bound, which it gives.
double Interpreter::loop_bound_words(Step& step, int& variable) {
  variable = static_cast<int>(word(step));
  number(step);
  const double to = number(step);
  step.index += area_words(kStepQualifiers);
  return to;
}

// The start and the bound of a FOR line run again, as number programs kept in its level;
// Words when either holds more than numbers, variables and operators, or the record is not
// the stored one the loop began with.
void Interpreter::decode_for_level(const Step& step, ForLevel& level) {
  level.decoded = ForLevel::Decoded::Words;
  if (!step.stored || !m_use_decoded || level.words != step.record.data() ||
      level.version != m_services.program.version())
    return;
  const int start_at = layout::kFirstOperand + 1;
  // No calls: a called body could end this loop and start another at its level.
  if (!level.start.decode(step.record, start_at, globals()) ||
      !level.bound.decode(step.record, level.start.end(), globals()))
    return;
  level.variable = static_cast<int>(word_at(step, layout::kFirstOperand));
  level.run_start = !level.start.is_pure();
  level.bound_slot = nullptr;
  if (level.bound.is_pure()) {
    const NumberProgram::Step& only = level.bound.steps().front();
    if (only.kind == NumberProgram::Step::Kind::Constant) {
      level.bound_constant = ExprValue::from_number(only.constant);
      level.bound_slot = &level.bound_constant;
    } else if (only.kind == NumberProgram::Step::Kind::Global) {
      level.bound_slot = only.global;
    }
  }
  level.end = level.bound.end() + area_words(kStepQualifiers);
  level.decoded = ForLevel::Decoded::Programs;
  decode_loop_body(step, level);
}

// The body of a FOR line (not FOPEN, whose line does more) up to the first NEXT after it, when
// each of its lines is a line without a command or an assignment whose value decodes into a
// number program without calls; else the body runs line by line.
void Interpreter::decode_loop_body(const Step& step, ForLevel& level) {
  level.body = ForLevel::Body::None;
  level.lines.clear();
  if (step.record[layout::kCommandWord] != command_word(C::For)) return;
  const ProgramStore& program = m_services.program;
  for (int line = step.line + 1; line <= program.line_count(); ++line) {
    const std::span<const std::uint32_t> record = program.record(line);
    const std::uint32_t number = record.empty() ? 0 : record[layout::kCommandWord];
    if (number == command_word(C::Next)) {
      level.next_line = line;
      level.body = ForLevel::Body::Lines;
      return;
    }
    if (static_cast<int>(level.lines.size()) == kBodyLines) return;
    BodyLine& body = level.lines.emplace_back();
    body.line = line;
    body.number = number;
    if (number == 0) continue;
    if (number != command_word(C::Assignment) || record.size() <= layout::kFirstOperand + 1u)
      return;
    body.variable = static_cast<int>(record[layout::kFirstOperand]);
    if (!body.program.decode(record, layout::kFirstOperand + 1, globals())) return;
  }
}

// GSAVE (and GOTO): saves the graphics state.
void Interpreter::gsave(Step&) { m_services.graphics.gsave(); }

// IF condition: a condition of exactly 0 skips to ELSE or END IF.
void Interpreter::if_command(Step& step) {
  double condition = 0;
  ExprValue value;
  RunCache::Entry* entry = cached(step, &Interpreter::decode_if);
  if (entry && run_entry(*entry, value)) {
    condition = value.number();
    step.index = entry->end;
  } else {
    condition = number(step);
  }
  if (condition == 0) {
    if (entry && jump_over_skip(step, *entry, kSkipToElse)) return;
    set_mode(kSkipToElse);
    m_if_nesting = 0;
  }
}

// A skip that an IF or ELSE line starts, taken at once when the lines it passes over are
// known: the skipped lines are counted and their comments passed as their runs would, and the
// run goes on after the line that ends the skip. Not while the lines are traced, and not when
// the skip ends at no line or one of its lines would report (those run line by line).
bool Interpreter::jump_over_skip(Step& step, RunCache::Entry& entry, Mode mode) {
  if (m_tracing) return false;
  if (entry.skip_end == RunCache::Entry::kNotLooked) entry.skip_end = skip_end(step.line, mode);
  const int target = entry.skip_end;
  if (target <= step.line) return false;
  pass_over(step.line, target, m_services.graphics.device_keeps_comments());
  step.line = target;
  return true;
}

// The lines after `line` up to `target` passed over as a skip passes them: counted, their
// comments passed, `target` the current record.
inline void Interpreter::pass_over(int line, int target, bool comments) {
  const ProgramStore& program = m_services.program;
  if (comments) [[unlikely]]
    pass_comments(line, target);
  m_records_run += target - line;
  m_current_record = target;
  m_services.messages.set_record(target, &program);
}

// The line at which skip mode `mode` (to ELSE or to END IF), started on line `line`, ends, as
// skip_record would find it; kNoJump when it passes a SUB or END SUB (a called body's lines
// end there), reaches the end of the program, or would report a wrong END.
int Interpreter::skip_end(int line, Mode mode) const {
  const ProgramStore& program = m_services.program;
  const std::uint32_t if_type = begin_word(B::If);
  int nesting = 0;
  for (int at = line + 1; at <= program.line_count(); ++at) {
    const std::span<const std::uint32_t> record = program.record(at);
    if (record.empty() || record[layout::kCommandWord] == 0) continue;
    const std::uint32_t number = record[layout::kCommandWord];
    if (number == command_word(C::Sub)) return RunCache::Entry::kNoJump;
    if (number == command_word(C::If)) {
      ++nesting;
    } else if (number == command_word(C::Else)) {
      if (mode == kSkipToElse && nesting == 0) return at;
    } else if (number == command_word(C::End)) {
      int record_line = at;
      const std::uint32_t type = end_type(Step{record_line, record});
      if (type == if_type) {
        if (nesting == 0) return at;
        --nesting;
      } else if (type == begin_word(B::Sub) || mode == kSkipToEndif) {
        return RunCache::Entry::kNoJump;
      }
    }
  }
  return RunCache::Entry::kNoJump;
}

// JOIN (and INPUT) first connector second: a line between two named objects.
void Interpreter::join(Step& step) {
  auto [first, connector, second] = operands<C::Join>(step);
  join_objects(m_services.graphics, m_services.names, m_services.messages, first, second,
               static_cast<int>(connector));
}

// MARKER name [size factor]: the marker, the text height (times the factor) high.
void Interpreter::marker(Step& step) {
  auto [marker_number, factor] = operands<C::Marker>(step);
  m_ports.commands->draw_marker(static_cast<std::int32_t>(marker_number), m_services.graphics.get_text_height() * factor);
}

// MOVE name: to the lower left corner of a named object; an undefined name (reported by the
// lookup) leaves the current point where it is.
void Interpreter::move(Step& step) {
  auto [name] = operands<C::Move>(step);
  m_services.names.move_to_name(name);
}

// NARC r a1 a2: about the current point, clockwise.
void Interpreter::narc_command(Step& step) {
  auto [r, a1, a2] = operands<C::Narc>(step);
  Point c = m_services.graphics.get_current_point();
  narc(m_services.graphics, r, a1, a2, c.x, c.y);
}

// NEWPATH: forgets the path so far.
void Interpreter::newpath(Step&) { m_services.graphics.new_path(); }

// NEXT: back to the innermost open FOR line (its operand is not looked at).
void Interpreter::next(Step& step) {
  if (m_for_depth == 0) {
    m_services.messages.emit_message(texts::kNextWithoutFor);
    return;
  }
  ForLevel& level = m_for[static_cast<std::size_t>(m_for_depth)];
  const int for_line = level.line;
  // A level left open by an earlier run names a line of that run's script: a NEXT that
  // would send the run back to anything but a FOR line drops that stale level instead of
  // looping through the lines in between for ever. The stored records stay as they are
  // while the program's version does, so one look per version is enough.
  const ProgramStore& program = m_services.program;
  if (level.checked_version != program.version()) {
    if (!is_for_record(program.record(for_line))) {
      m_services.messages.emit_message(texts::kNextWithoutFor);
      --m_for_depth;
      return;
    }
    level.checked_version = program.version();
  }
  step.line = for_line - 1;
  m_next_returned = true;
}

// run_lines: the lines from `first` up to `end` (not included) with a poll before each, as a
// called body runs them; a command may move the line.
void Interpreter::run_lines(int first, int end) {
  AbortControl& abort = m_services.abort;
  for (int line = first; line < end; ++line) {
    if (abort.line_poll()) break;
    run_record(line, m_services.program.record(line), true);
  }
}

void Interpreter::run_body(int number, int first, int end) {
  SubBody* body = nullptr;
  if (static_cast<unsigned>(number) < static_cast<unsigned>(kSubBodies)) {
    body = &m_sub_bodies[static_cast<std::size_t>(number)];
    if (body->state != SubBody::State::Ready || body->first != first || body->end != end ||
        body->version != m_services.program.version() || !m_use_decoded || m_tracing)
      body = prepared_body(*body, number, first, end);
  }
  // A body called while a skip is on (or before the page is open) runs line by line.
  if (!body || m_modes != 0) {
    run_lines(first, end);
    return;
  }
  ++body->running;
  struct Done {
    SubBody& body;
    ~Done() { --body.running; }
  } done{*body};
  run_decoded_body(*body);
}

// The body of subroutine `number` when it is to run decoded: decoded at its second call for
// the stored program; nullptr while it runs line by line.
Interpreter::SubBody* Interpreter::prepared_body(SubBody& body, int number, int first, int end) {
  using State = SubBody::State;
  if (number < 1 || !m_use_decoded || m_tracing) return nullptr;
  const std::uint64_t version = m_services.program.version();
  if (body.version != version || body.first != first || body.end != end) {
    if (body.running > 0) return nullptr;
    body.version = version;
    body.first = first;
    body.end = end;
    body.state = State::New;
    body.steps.clear();
  }
  if (body.state == State::New) {
    body.state = State::Seen;
  } else if (body.state == State::Seen) {
    body.state = decode_body(body) ? State::Ready : State::Unusable;
    if (body.state == State::Unusable) body.steps.clear();
  }
  return body.state == State::Ready ? &body : nullptr;
}

// A body's lines as steps; false when one of them is of another kind, an IF or ELSE starts a
// skip that cannot be taken at once, or the body is long.
bool Interpreter::decode_body(SubBody& body) {
  using Kind = BodyStep::Kind;
  const ProgramStore& program = m_services.program;
  body.steps.clear();
  if (body.end - body.first > kSubBodyLines || body.first < 1) return false;
  for (int line = body.first; line < body.end; ++line) {
    const std::span<const std::uint32_t> record = program.record(line);
    BodyStep& step = body.steps.emplace_back();
    step.number = record.empty() ? 0 : record[layout::kCommandWord];
    int record_line = line;
    const Step words{record_line, record, layout::kFirstOperand, true};
    bool decoded = true;
    switch (step.number) {
      case 0: step.kind = Kind::Blank; break;
      case command_word(C::Assignment):
        step.kind = Kind::Assignment;
        step.variable = static_cast<int>(word_at(words, layout::kFirstOperand));
        decoded = step.program.decode(record, layout::kFirstOperand + 1, globals(), functions());
        break;
      case command_word(C::Return):
        step.kind = Kind::Return;
        decoded = step.program.decode(record, layout::kFirstOperand, globals(), functions());
        break;
      case command_word(C::If):
      case command_word(C::Else): {
        const bool is_if = step.number == command_word(C::If);
        step.kind = is_if ? Kind::If : Kind::Else;
        if (is_if)
          decoded = step.program.decode(record, layout::kFirstOperand, globals(), functions());
        step.jump = skip_end(line, is_if ? kSkipToElse : kSkipToEndif);
        decoded = decoded && step.jump > line && step.jump < body.end;
        break;
      }
      case command_word(C::End):
        step.kind = Kind::EndIf;
        decoded = end_type(words) == begin_word(B::If);
        break;
      default: decoded = false;
    }
    if (!decoded) return false;
  }
  return true;
}

// The decoded lines of a body, each entered, polled, counted and commented as run_lines
// would. After a step that called a subroutine, a skip mode the call left on or a program
// it changed sends the rest of the body line by line.
inline void Interpreter::run_decoded_body(SubBody& body) {
  using Kind = BodyStep::Kind;
  AbortControl& abort = m_services.abort;
  Variables& variables = m_services.variables;
  Evaluator& evaluator = m_services.expressions.evaluator;
  const ProgramStore& program = m_services.program;
  const int first = body.first;
  const int end = body.end;
  // Nothing the lines do (nor what they call) changes the device.
  const bool comments = m_services.graphics.device_keeps_comments();
  for (int line = first; line < end; ++line) {
    if (abort.line_poll()) return;
    const BodyStep& step = body.steps[static_cast<std::size_t>(line - first)];
    enter_line(line, step.number, comments);
    ExprValue value;
    switch (step.kind) {
      case Kind::Blank:
      case Kind::EndIf: continue;
      case Kind::Else:
        pass_over(line, step.jump, comments);
        line = step.jump;
        continue;
      case Kind::Assignment:
        if (evaluator.run_number_program(step.program, value)) {
          variables.set_number(step.variable, value);
        } else {
          int record_line = line;
          Step words{record_line, program.record(line), layout::kFirstOperand, true};
          assignment_words(words);
        }
        break;
      case Kind::Return:
        if (evaluator.run_number_program(step.program, value)) {
          m_services.subroutines.set_return_value(value.number());
        } else {
          int record_line = line;
          Step words{record_line, program.record(line), layout::kFirstOperand, true};
          m_services.subroutines.set_return_value(number(words));
        }
        break;
      case Kind::If: {
        double condition = 0;
        if (evaluator.run_number_program(step.program, value)) {
          condition = value.number();
        } else {
          int record_line = line;
          Step words{record_line, program.record(line), layout::kFirstOperand, true};
          condition = number(words);
        }
        if (condition == 0) {
          pass_over(line, step.jump, comments);
          line = step.jump;
        }
        break;
      }
    }
    if (step.program.calls() && (m_modes != 0 || program.version() != body.version)) {
      run_lines(line + 1, end);
      return;
    }
  }
}

// The comments of the lines after `line` up to `target`, as their runs would pass them.
void Interpreter::pass_comments(int line, int target) {
  const ProgramStore& program = m_services.program;
  for (int at = line + 1; at <= target; ++at) {
    const std::span<const std::uint32_t> record = program.record(at);
    if (!record.empty() && record[layout::kCommandWord] != 0)
      pass_command_comment(record[layout::kCommandWord]);
  }
}

// RBEZIER: BEZIER with each point relative to the current point.
void Interpreter::rbezier(Step& step) {
  auto [x1, y1, x2, y2, x3, y3] = operands<C::Rbezier>(step);
  Point c = m_services.graphics.get_current_point();
  bezier(m_services.graphics, c.x + x1, c.y + y1, c.x + x2, c.y + y2, c.x + x3, c.y + y3);
}

// REVERSE: asks the device to reverse the path.
void Interpreter::reverse(Step&) { m_services.graphics.reverse_path(); }

// RLINE dx dy [ARROW ends]: ALINE relative to the current point.
void Interpreter::rline(Step& step) {
  auto [dx, dy, area] = operands<C::Rline>(step);
  Point c = m_services.graphics.get_current_point();
  arrow_line(m_services.graphics, c.x + dx, c.y + dy,
             static_cast<int>(slot(step, area, kArrowSlot)));
}

// RMOVE dx dy.
void Interpreter::rmove(Step& step) {
  auto [dx, dy] = operands<C::Rmove>(step);
  Point c = m_services.graphics.get_current_point();
  m_services.graphics.move_to(c.x + dx, c.y + dy);
}

// ROTATE angle.
void Interpreter::rotate(Step& step) {
  auto [angle] = operands<C::Rotate>(step);
  m_services.graphics.rotate(angle);
}

// SAVE name: a named object of no size at the current point.
void Interpreter::save(Step& step) {
  auto [name] = operands<C::Save>(step);
  m_services.names.save_name(name);
}

// SCALE sx sy.
void Interpreter::scale(Step& step) {
  auto [sx, sy] = operands<C::Scale>(step);
  m_services.graphics.scale(sx, sy);
}

// SET { subcommand operand }: each subcommand's setter with its operand.
void Interpreter::set(Step& step) {
  const int size = static_cast<int>(step.record.size());
  while (step.index < size) {
    const int at = step.index;
    const std::uint32_t subcommand = word(step);
    const SetCommand command = layout::set_command_of_word(subcommand);
    if (!layout::is_set_word(subcommand) || command == SetCommand::Unknown) {
      m_services.messages.emit_message(texts::kInvalidSet,
                                      static_cast<int>(subcommand), at);
      continue;
    }
    SetValue value;
    switch (set_operand_of(command)) {
      case SetOperand::Number: value.number = number(step); break;
      case SetOperand::Font:
      case SetOperand::Colour: value.word = packed(step); break;
      case SetOperand::Justify:
      case SetOperand::JoinStyle:
      case SetOperand::CapStyle: value.word = word(step); break;
    }
    kSetActions[static_cast<std::size_t>(command) - 1].apply(m_services.graphics, value);
  }
}

// SIZE w h [BOX]: opens the page; BOX outlines it.
void Interpreter::size(Step& step) {
  auto [w, h, area] = operands<C::Size>(step);
  GraphicsState& g = m_services.graphics;
  g.G_OPEN(w, h);
  clear_mode(kNoPage);
  if (slot(step, area, kSizeBox) != 0) {
    Point c = g.get_current_point();
    kvel::box(m_services.graphics, c.x, c.y, w, h);
  }
}

// STROKE: strokes the path.
void Interpreter::stroke(Step&) { m_services.graphics.stroke_path(); }

// SUB n: the run passes over the definition to its END SUB line. A definition never closed
// by END SUB takes the rest of the script: that is reported and skipped.
void Interpreter::sub(Step& step) {
  auto [number] = operands<C::Sub>(step);
  const Subroutines::Record* record = m_services.subroutines.record(static_cast<int>(number));
  if (!record) return;  // the definition was refused while compiling (reported there)
  if (record->end_line == 0) {
    m_services.messages.emit_message(
        texts::kSubWithoutEnd, record->name);
    step.line = std::max(step.line, m_services.program.line_count());
    return;
  }
  if (record->end_line > step.line) step.line = record->end_line;
}

// TEXT the rest of the line: typeset at the current point.
void Interpreter::text(Step& step) {
  auto [line] = operands<C::Text>(step);
  m_services.graphics.show_text(line);
}

// TRANSLATE dx dy.
void Interpreter::translate(Step& step) {
  auto [dx, dy] = operands<C::Translate>(step);
  m_services.graphics.translate(dx, dy);
}

// WRITE { argument }: the arguments as one text (numbers as "%g "), typeset at the current
// point, which stays.
void Interpreter::write(Step& step) {
  GraphicsState& g = m_services.graphics;
  const Point start = g.get_current_point();
  const int size = static_cast<int>(step.record.size());
  std::string line;
  while (step.index < size) {
    const int at = step.index;
    const std::uint32_t mark = word(step);
    if (mark != layout::kWriteArgument)
      m_services.messages.emit_message(texts::kWriteCode,
                                      static_cast<int>(mark), at, size);
    const std::uint32_t type = word(step);
    const int before = step.index;
    Value value = evaluate(step);
    if (type == static_cast<std::uint32_t>(kTypeString)) {
      line += value.text;
    } else {
      line += platform::format_c_number(value.bits.number());
      line += ' ';
    }
    if (step.index <= before) break;  // no expression there: the rest cannot be read
  }
  g.show_text(line);
  g.move_to(start.x, start.y);
}

// RETURN x: the subroutine's result; the run goes on with the next line.
void Interpreter::return_command(Step& step) {
  if (RunCache::Entry* entry = cached(step, &Interpreter::decode_return)) {
    ExprValue value;
    if (run_entry(*entry, value)) {
      m_services.subroutines.set_return_value(value.number());
      step.index = entry->end;
      return;
    }
  }
  auto [value] = operands<C::Return>(step);
  m_services.subroutines.set_return_value(value);
}

// v = e: a number result goes to the numeric variable, a string to the string variable.
void Interpreter::assignment(Step& step) {
  if (RunCache::Entry* entry = cached(step, &Interpreter::decode_assignment)) {
    ExprValue value;
    if (run_entry(*entry, value)) {
      m_services.variables.set_number(entry->variable, value);
      step.index = entry->end;
      return;
    }
  }
  assignment_words(step);
}

// An assignment read from its words (apart, so that the decoded run keeps a small frame).
void Interpreter::assignment_words(Step& step) {
  const int variable = static_cast<int>(word(step));
  // The text goes to a kept string, so a number assignment builds and frees none.
  ExprValue bits;
  int type = kTypeNothing;
  m_services.expressions.evaluator.eval(step.record, step.index, bits, m_assigned_text, type);
  if (type == kTypeString)
    m_services.variables.set_string(variable, m_assigned_text);
  else
    m_services.variables.set_number(variable, bits);
}

// CALL name(args) and @name args: the call runs inside the evaluation; its value is dropped.
void Interpreter::call(Step& step) { operands<C::Call>(step); }

// GRESTORE: brings back the saved graphics state.
void Interpreter::grestore(Step&) { m_services.graphics.grestore(); }

// POSTSCRIPT file width height: includes an EPS file at the current point.
void Interpreter::postscript(Step& step) {
  auto [file, width, height] = operands<C::Postscript>(step);
  m_ports.commands->include_eps(file, width, height);
}

// DRAW: not a command of the screen.
void Interpreter::draw(Step&) { m_services.messages.emit_message(texts::kNotACommand); }

// PLOTTER: the plotter fonts from now on.
void Interpreter::plotter(Step&) { m_ports.commands->use_plotter_fonts(); }

// BIGFILE file: the file's lines are compiled and run one by one. A file that (through
// others) runs itself again is stopped at kBigfileLevels.
void Interpreter::bigfile(Step& step) {
  auto [file] = operands<C::Bigfile>(step);
  if (m_bigfile_depth >= kBigfileLevels) {
    m_services.messages.emit_message(texts::kTooManyBigfiles,
                                    kBigfileLevels, file.c_str());
    return;
  }
  ++m_bigfile_depth;
  m_ports.files->run_bigfile(file);
  --m_bigfile_depth;
}

// TEXTDEF the rest of the line: a typesetter definition.
void Interpreter::textdef(Step& step) {
  auto [line] = operands<C::Textdef>(step);
  m_ports.text->compile_textdef(line);
}

// ---------------------------------------------------------------------------------------
// BEGIN and END.

// BEGIN PATH [STROKE] [FILL colour] [CLIP]: a path level keeps the current point and what to
// do at END PATH.
void Interpreter::begin_path(Step& step) {
  const int area = step.index;
  step.index += area_words(kPathQualifiers);
  if (m_path_depth >= kPathLevels) {
    m_services.messages.emit_message(
        texts::kTooManyPaths, kPathLevels);
    ++m_refused_paths;
    return;
  }
  GraphicsState& g = m_services.graphics;
  PathLevel& level = m_paths[static_cast<std::size_t>(++m_path_depth)];
  Point c = g.get_current_point();
  level.x = c.x;
  level.y = c.y;
  level.stroke = slot(step, area, kPathStroke) == 1;
  std::optional<Value> fill_colour = slot_operand(step, area, kPathFill);
  level.fill = fill_colour ? fill_colour->bits.packed_word() : 0;
  level.clip = slot(step, area, kPathClip) == 1;
  g.set_path_mode(true);
  g.new_path();
}

// BEGIN BOX [ADD margin] [FILL colour] [NOSTROKE] [NAME s]: a box block.
void Interpreter::begin_box(Step& step) {
  const int area = step.index;
  step.index += area_words(kBeginBoxQualifiers);
  std::optional<Value> margin = slot_operand(step, area, kBeginBoxAdd);
  std::optional<Value> fill_colour = slot_operand(step, area, kBeginBoxFill);
  std::optional<Value> name = slot_operand(step, area, kBeginBoxName);
  m_services.boxes.open(
      margin ? margin->bits.number() : 0.0, fill_colour ? fill_colour->bits.packed_word() : 0,
      slot(step, area, kBeginBoxNoStroke) != 0 ? BoxStroke::NoStroke : BoxStroke::Stroke,
      name ? std::optional<std::string_view>(name->text) : std::nullopt);
}

// BEGIN SCALE sx sy: a saved state, then the scaling.
void Interpreter::begin_scale(Step& step) {
  double sx = number(step);
  double sy = number(step);
  if (open_transform_block()) m_services.graphics.scale(sx, sy);
}

// BEGIN ROTATE angle: a saved state, then the rotation.
void Interpreter::begin_rotate(Step& step) {
  double angle = number(step);
  if (open_transform_block()) m_services.graphics.rotate(angle);
}

// BEGIN TRANSLATE dx dy: a saved state, then the shift; the current point is sent again.
void Interpreter::begin_translate(Step& step) {
  double dx = number(step);
  double dy = number(step);
  if (!open_transform_block()) return;
  m_services.graphics.translate(dx, dy);
  m_services.graphics.rmove(0, 0);
}

// BEGIN IF and BEGIN SUB are not blocks.
void Interpreter::begin_odd(Step& step) {
  m_services.messages.emit_message(texts::kOddBegin,
                                  static_cast<int>(word_at(step, layout::kBeginTypeWord)));
}

// BEGIN NAME s: a box block that only names what is drawn inside it.
void Interpreter::begin_name(Step& step) {
  std::string name = string(step);
  m_services.boxes.open(0, 0, BoxStroke::NoStroke, std::string_view(name));
}

// BEGIN TEXT [WIDTH w]: the text block reads its lines.
void Interpreter::begin_text(Step& step) {
  const int area = step.index;
  std::optional<Value> width = slot_operand(step, area, kTextWidth);
  BlockPosition position{step.record, layout::kBeginOperands, step.line};
  m_ports.text->text_block(position, width ? width->bits.number() : 0.0);
  step.line = position.line;
  step.index = area + area_words(kTextQualifiers) + 1;
}

// BEGIN GRAPH: the graph block reads its lines.
void Interpreter::begin_graph(Step& step) {
  BlockPosition position{step.record, layout::kBeginOperands, step.line};
  m_ports.graph->graph_block(position);
  step.line = position.line;
  ++step.index;
}

// BEGIN XAXIS (and the other axes) outside a graph does nothing: its lines are passed over.
void Interpreter::begin_axis(Step& step) {
  skip_block(step.line);
  ++step.index;
}

// BEGIN KEY: the key block reads its lines.
void Interpreter::begin_key(Step& step) {
  BlockPosition position{step.record, layout::kBeginOperands, step.line};
  m_ports.graph->key_block(position);
  step.line = position.line;
  ++step.index;
}

// BEGIN ORIGIN: a saved state whose origin is the current point.
void Interpreter::begin_origin(Step&) {
  GraphicsState& g = m_services.graphics;
  Point c = g.get_current_point();
  if (!open_transform_block()) return;
  g.translate(c.x, c.y);
  g.move_to(0, 0);
}

// BEGIN TABLE: the table block reads its lines.
void Interpreter::begin_table(Step& step) {
  BlockPosition position{step.record, layout::kBeginOperands, step.line};
  m_ports.text->table_block(position);
  step.line = position.line;
  ++step.index;
}

// BEGIN CLIP.
void Interpreter::begin_clip(Step&) { m_services.graphics.begin_clip(); }

// BEGIN CURVE, an unknown type or a block's end line met on its own.
void Interpreter::begin_illegal(Step& step) {
  m_services.messages.emit_message(texts::kIllegalBegin,
                                  static_cast<int>(word_at(step, layout::kBeginTypeWord)));
}

// END PATH: fill, stroke and clip as asked at its BEGIN, then back to the point it kept.
void Interpreter::end_path(Step&) {
  if (m_refused_paths > 0) {
    --m_refused_paths;  // its BEGIN was refused and did nothing
    return;
  }
  if (m_path_depth == 0) {
    m_services.messages.emit_message(texts::kTooManyPathEnds);
    return;
  }
  GraphicsState& g = m_services.graphics;
  const PathLevel& level = m_paths[static_cast<std::size_t>(m_path_depth)];
  if (level.fill != 0) {
    g.set_fill(level.fill);
    g.fill_path();
  }
  if (level.stroke) g.stroke_path();
  if (level.clip) g.clip_path();
  g.move_to(level.x, level.y);
  --m_path_depth;
  g.set_path_mode(false);
}

// END BOX and END NAME: the box block closes.
void Interpreter::end_box(Step&) { m_services.boxes.close(); }

// END SCALE, ROTATE, TRANSLATE and ORIGIN: the saved state comes back.
void Interpreter::end_transform(Step&) {
  if (m_refused_transforms > 0) {
    --m_refused_transforms;  // its BEGIN was refused and changed nothing
    return;
  }
  m_services.graphics.grestore();
}

// END IF, END TEXT and END TABLE have nothing to close.
void Interpreter::end_nothing(Step&) {}

// END CLIP.
void Interpreter::end_clip(Step&) { m_services.graphics.end_clip(); }

// END of a type that is not closed here.
void Interpreter::end_invalid(Step& step) {
  m_services.messages.emit_message(texts::kInvalidEnd, static_cast<int>(end_type(step)));
}

// open_transform_block: gsave, noting a refusal so that the block's END restores nothing.
bool Interpreter::open_transform_block() {
  GraphicsState& g = m_services.graphics;
  const int depth = g.gsave_depth();
  g.gsave();
  if (g.gsave_depth() > depth) return true;
  ++m_refused_transforms;
  return false;
}

// ---------------------------------------------------------------------------------------
// Blocks and the console.

// skip_block: the block's lines are those after `line` up to its end line.
void Interpreter::skip_block(int& line) {
  const ProgramStore& program = m_services.program;
  int n = line + 1;
  while (n <= program.line_count() && is_block_line(program.record(n))) ++n;
  if (n <= program.line_count() && is_block_end(program.record(n)))
    line = n;
  else
    line = n - 1;
}

// default_text_block: the block's lines as one text, each ended by a newline.
void Interpreter::default_text_block(int& line, double width) {
  const ProgramStore& program = m_services.program;
  std::string block;
  for (int n = line + 1; n <= program.line_count() && is_block_line(program.record(n)); ++n) {
    block += read_text(program.record(n), layout::kBlockTextWord);
    block += '\n';
  }
  skip_block(line);
  m_services.graphics.show_text(block, width);
}

// read_console_line: keys up to Enter, echoed on the console; an abort key (Esc, or Ctrl-C,
// which says "Abort key") ends the line and the run.
void Interpreter::read_console_line() {
  for (;;) {
    platform::BiosKey key = m_services.keyboard.read_key();
    if (key.ch == '\r' || key.ch == '\n') break;
    if (m_services.abort.take_abort_key(key.ch)) break;
    if (key.ch >= ' ') m_services.console.print(std::string(1, static_cast<char>(key.ch)));
  }
  m_services.console.print("\n");
}

}  // namespace kvel
