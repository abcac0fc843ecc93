#include "lang/command_table.h"

#include <algorithm>
#include <cstdio>

#include "expr/expr_code.h"
#include "expr/expr_dump.h"
#include "base/record.h"
#include "graphics/paths.h"

namespace kvel {

namespace {

constexpr std::string_view kNoName = "Keyword not found";


// The number of words of the expression operand at `at`, or 0 when none starts there or it
// would run past the end of `words`.
int expression_word_count(std::span<const std::uint32_t> words, int at) {
  return read_operand(words, at).word_count();
}

// The walk over one record for dump_record.
class RecordDump {
 public:
  explicit RecordDump(std::span<const std::uint32_t> words) : m_words(words) {}

  std::string text(RecordRole role);

 private:
  int size() const { return static_cast<int>(m_words.size()); }
  bool more() const { return m_ok && m_at < size(); }
  std::uint32_t word(int at) const {
    return at >= 0 && at < size() ? m_words[static_cast<std::size_t>(at)] : 0u;
  }
  void emit(const std::string& piece) {
    if (!m_out.empty()) m_out += ' ';
    m_out += piece;
  }
  void operand(OperandKind kind, QualifierSet set);
  void expression(const std::string& label = "");
  void plain_word();
  void text_operand();
  void qualifier_area(QualifierSet set);
  void begin_tail();
  void curve_pairs();
  void set_list();
  void write_list();

  std::span<const std::uint32_t> m_words;
  std::string m_out;
  int m_at = 1;
  bool m_ok = true;
};

// One operand by its layout kind.
void RecordDump::operand(OperandKind kind, QualifierSet set) {
  if (!m_ok) return;
  switch (kind) {
    case OperandKind::Number:
    case OperandKind::PairX:
    case OperandKind::PairY:
    case OperandKind::String:
    case OperandKind::Any:
    case OperandKind::Colour:
    case OperandKind::Marker: expression(); break;
    case OperandKind::Word:
    case OperandKind::Connector: plain_word(); break;
    case OperandKind::Text: text_operand(); break;
    case OperandKind::Qualifiers: qualifier_area(set); break;
    case OperandKind::BeginTail: begin_tail(); break;
    case OperandKind::CurvePairs: curve_pairs(); break;
    case OperandKind::SetList: set_list(); break;
    case OperandKind::WriteList: write_list(); break;
    case OperandKind::SizeFactor:
      if (m_at < size() && word(m_at) == record_layout::kNoSizeFactor)
        plain_word();
      else
        expression();
      break;
  }
}

// An expression operand as {code}.
void RecordDump::expression(const std::string& label) {
  int count = expression_word_count(m_words, m_at);
  if (count == 0) {
    m_ok = false;
    return;
  }
  emit(label + "{" + dump_expression(m_words, m_at) + "}");
  m_at += count;
}

// A plain word as its decimal value.
void RecordDump::plain_word() {
  if (m_at >= size()) {
    m_ok = false;
    return;
  }
  emit(std::to_string(word(m_at++)));
}

// A text operand in double quotes.
void RecordDump::text_operand() {
  if (m_at >= size()) {
    m_ok = false;
    return;
  }
  int count = 0;
  std::string_view text = read_text(m_words, m_at, &count);
  emit("\"" + std::string(text) + "\"");
  m_at += count;
}

// Q[slot words] then every operand a slot points at, as slot:{code}. The operands end where
// the furthest of them ends (an operand given twice leaves its first copy unreferenced).
void RecordDump::qualifier_area(QualifierSet set) {
  std::span<const Qualifier> table = qualifier_table(set);
  const int area = m_at;
  const int count = static_cast<int>(table.size());
  if (area + count > size()) {
    m_ok = false;
    return;
  }
  std::string slots = "Q[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) slots += ' ';
    slots += std::to_string(word(area + i));
  }
  emit(slots + "]");
  int end = area + count;
  for (int slot = 1; slot <= count; ++slot) {
    auto entry = std::find_if(table.begin(), table.end(),
                              [slot](const Qualifier& q) { return q.slot == slot; });
    if (entry == table.end()) continue;
    bool points = entry->kind == QualifierKind::Number || entry->kind == QualifierKind::String ||
                  entry->kind == QualifierKind::Colour;
    int slot_index = record_layout::qualifier_slot_index(area, slot);
    std::uint32_t value = word(slot_index);
    if (!points || value == 0) continue;
    m_at = record_layout::qualifier_operand_index(slot_index, value);
    if (m_at < area + count) {
      m_ok = false;
      return;
    }
    expression(std::to_string(slot) + ":");
    if (!m_ok) return;
    end = std::max(end, m_at);
  }
  m_at = end;
}

// BEGIN: the type word and what its type takes.
void RecordDump::begin_tail() {
  if (m_at >= size()) {
    m_ok = false;
    return;
  }
  std::uint32_t type = word(m_at);
  plain_word();
  switch (begin_form(type)) {
    case BeginForm::Nothing:
    case BeginForm::Invalid: break;
    case BeginForm::PathArea: qualifier_area(QualifierSet::Path); break;
    case BeginForm::BoxArea: qualifier_area(QualifierSet::BeginBox); break;
    case BeginForm::Pair:
      expression();
      expression();
      break;
    case BeginForm::Single: expression(); break;
    case BeginForm::Name: expression(); break;
    case BeginForm::TextBlock:
      qualifier_area(QualifierSet::Text);
      plain_word();
      break;
    case BeginForm::Block: plain_word(); break;
  }
}

// CURVE: 111 {x} {y} ... 999.
void RecordDump::curve_pairs() {
  while (more()) {
    std::uint32_t w = word(m_at);
    plain_word();
    if (w == kCurveEndWord) return;
    if (w != kCurvePointWord) {
      m_ok = false;
      return;
    }
    expression();
    expression();
  }
  m_ok = false;  // no 999
}

// SET: each subcommand by its keyword and its operand.
void RecordDump::set_list() {
  while (more()) {
    std::uint32_t w = word(m_at++);
    if (!record_layout::is_set_word(w)) {
      m_ok = false;
      return;
    }
    SetCommand command = record_layout::set_command_of_word(w);
    if (command == SetCommand::Unknown) {
      emit("?");
      continue;
    }
    auto sub = std::find_if(kSetSubcommands.begin(), kSetSubcommands.end(),
                            [command](const SetSubcommand& s) { return s.command == command; });
    emit(std::string(sub->keyword));
    switch (sub->operand) {
      case SetOperand::Number:
      case SetOperand::Font:
      case SetOperand::Colour: expression(); break;
      case SetOperand::Justify:
      case SetOperand::JoinStyle:
      case SetOperand::CapStyle: plain_word(); break;
    }
  }
}

// WRITE: 49 type {e} per argument.
void RecordDump::write_list() {
  while (more()) {
    if (word(m_at) != record_layout::kWriteArgument) {
      m_ok = false;
      return;
    }
    plain_word();
    plain_word();
    expression();
  }
}

// The whole record: command name and operands, or a block line.
std::string RecordDump::text(RecordRole role) {
  if (m_words.empty()) return "<no words>";
  const std::uint32_t number = word(record_layout::kCommandWord);
  if (role == RecordRole::BlockLine && number == command_word(Command::Begin)) {
    m_out = "BLOCK";
    if (size() > record_layout::kBeginTypeWord &&
        word(record_layout::kBeginTypeWord) == record_layout::kBlockEnd) {
      emit("END");
      m_at = record_layout::kBlockTextWord;
    } else {
      plain_word();
      text_operand();
    }
  } else if (const RecordLayout* layout = record_layout_of(number)) {
    m_out = number == command_word(Command::Empty) ? "EMPTY" : std::string(command_name(number));
    for (int i = 0; i < layout->count; ++i)
      operand(layout->operands[static_cast<std::size_t>(i)], layout->qualifiers);
  } else {
    m_out = "?" + std::to_string(number);
    m_at = size();
  }
  if (!m_ok) emit("<short>");
  else if (m_at < size()) emit("<+" + std::to_string(size() - m_at) + " words>");
  return m_out;
}

}  // namespace

// An index of the verb table by a hash of each verb's text, made once from the table: slot
// h (and the slots after it) hold the row numbers of the verbs whose hash leads there.
constexpr std::size_t kVerbSlots = 1024;  // a power of two, well above the verbs
static_assert(kVerbCount * 3 <= static_cast<int>(kVerbSlots), "the verb index is too full");
constexpr std::uint16_t kNoVerb = 0xFFFF;

constexpr std::size_t verb_slot(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return (h ^ (h >> 15)) & (kVerbSlots - 1);
}

constexpr std::array<std::uint16_t, kVerbSlots> kVerbIndex = [] {
  std::array<std::uint16_t, kVerbSlots> index{};
  for (std::uint16_t& slot : index) slot = kNoVerb;
  for (std::size_t row = 0; row < kVerbs.size(); ++row) {
    std::size_t slot = verb_slot(kVerbs[row].text);
    while (index[slot] != kNoVerb) slot = (slot + 1) & (kVerbSlots - 1);
    index[slot] = static_cast<std::uint16_t>(row);
  }
  return index;
}();

constexpr std::size_t kLongestVerb = [] {
  std::size_t longest = 0;
  for (const Verb& verb : kVerbs) longest = std::max(longest, verb.text.size());
  return longest;
}();

// find_verb: a look-up in the verb index.
Command find_verb(std::string_view text) {
  if (text.empty() || text.size() > kLongestVerb) return Command::Empty;
  for (std::size_t slot = verb_slot(text); kVerbIndex[slot] != kNoVerb;
       slot = (slot + 1) & (kVerbSlots - 1)) {
    const Verb& verb = kVerbs[kVerbIndex[slot]];
    if (verb.text == text) return verb.command;
  }
  return Command::Empty;
}

// The first verb of each command number, made once from the verb table.
constexpr std::array<std::string_view, kHighestCommand + 1> kCommandNames = [] {
  std::array<std::string_view, kHighestCommand + 1> names{};
  for (std::string_view& name : names) name = kNoName;
  for (std::size_t i = kVerbs.size(); i-- > 0;) {
    const std::uint32_t number = command_word(kVerbs[i].command);
    if (number <= static_cast<std::uint32_t>(kHighestCommand)) names[number] = kVerbs[i].text;
  }
  return names;
}();

// command_name: the first verb of that number, looked up by number.
std::string_view command_name(std::uint32_t number) {
  return number <= static_cast<std::uint32_t>(kHighestCommand) ? kCommandNames[number] : kNoName;
}

// begin_form: what a BEGIN of this type takes.
BeginForm begin_form(std::uint32_t type) {
  if (type > static_cast<std::uint32_t>(kHighestBeginType)) return BeginForm::Nothing;
  return kBeginForms[type];
}

// is_block_type: whether lines after a BEGIN of this type are stored raw.
bool is_block_type(std::uint32_t type) { return is_block_form(begin_form(type)); }

// find_begin_type: the type a begin-type keyword names.
BeginType find_begin_type(std::string_view keyword) {
  for (const KeywordValue& entry : kBeginKeywords)
    if (entry.keyword == keyword) return static_cast<BeginType>(entry.value);
  return BeginType::None;
}

// qualifier_table: the entries of one qualifier set.
// record_layout_of: the layout of a command number.
const RecordLayout* record_layout_of(std::uint32_t number) {
  if (number > static_cast<std::uint32_t>(kHighestCommand)) return nullptr;
  return &kRecordLayouts[number];
}

// dump_record: the readable text of one record.
std::string dump_record(std::span<const std::uint32_t> record, RecordRole role) {
  return RecordDump(record).text(role);
}

}  // namespace kvel
