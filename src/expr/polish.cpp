#include "expr/polish.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <string>

#include "expr/expr_code.h"
#include "expr/function_table.h"
#include "base/messages.h"
#include "expr/expression_ports.h"
#include "expr/variables.h"
#include "expr/expr_texts.h"
#include "platform/c_numbers.h"

namespace kvel {

namespace {


// One operator waiting on the operator stack.
struct PendingOperator {
  std::uint32_t code;
  int priority;
};

// The state of one (sub-)expression: a function argument is compiled as a sub-expression of
// its own, with its own type, brackets and operators, on the shared token list.
struct Level {
  int type = 0;              // type of the last operand or function
  bool expecting_operand = true;
  int depth = 0;             // kBracketPriority per open bracket
  // Only the first `pending` entries are ever read, so the stack is not cleared.
  std::array<PendingOperator, ExpressionCompiler::kOperatorStack> operators;
  int pending = 0;
  bool operator_seen = false;
  bool unquoted_string_seen = false;
};

// A name that may be a function: what its call needs.
struct Callee {
  std::string_view name;
  bool subroutine;
  std::uint32_t code;
  int result_type;
  int declared;                 // parameters that may be given
  const int* parameter_types;   // index 0 = first parameter
  int parameter_type_count;
  int operands;                 // values the evaluator takes (built-ins only)
};

// The writers of a compiled expression's words: its header (the code and the count of the
// words after it, filled in when the expression ends) and a number constant.
int begin_expression(RecordBuffer& out) {
  out.append(expr_code::kCompiled);
  const int length_index = out.length;
  out.append(0);
  return length_index;
}
void end_expression(RecordBuffer& out, int length_index) {
  out.words[static_cast<std::size_t>(length_index)] =
      static_cast<std::uint32_t>(out.length - length_index - 1);
}
void write_number(RecordBuffer& out, double value) {
  DoubleWords words = encode_double(value);
  out.append(expr_code::kNumberConstant);
  out.append(words.low);
  out.append(words.high);
}

// Whether `token` reads as a number: only digits, `.` and `E`, and not the lone `E`.
bool looks_like_number(std::string_view token) {
  if (token.empty() || token == "E" || token == "-") return false;
  return token.find_first_not_of("0123456789.E") == std::string_view::npos;
}

// One top-level compilation: the walk over the token list of the text.
class CompileRun {
 public:
  CompileRun(Messages& messages, Variables& variables, const ExpressionPorts& ports,
             TokenTable& tokens)
      : m_messages(messages), m_variables(variables), m_ports(ports), m_tokens(tokens) {}

  TokenTable& tokens() { return m_tokens; }
  bool compile(RecordBuffer& out, int& type, bool nested);

 private:
  bool at_end() const { return m_current > m_tokens.count(); }
  std::string_view token() const { return m_tokens.token(m_current); }
  std::string_view next_token() const {
    return m_current + 1 <= m_tokens.count() ? m_tokens.token(m_current + 1) : std::string_view{};
  }
  bool fail(RecordBuffer& out, int saved_length, bool saved_overflow, int& type);
  bool compile_operand(RecordBuffer& out, Level& level);
  bool compile_operator(RecordBuffer& out, Level& level);
  bool compile_number(RecordBuffer& out, Level& level);
  bool compile_call(RecordBuffer& out, Level& level, const Callee& callee);
  bool push_operator(RecordBuffer& out, Level& level, std::uint32_t code, int priority,
                     Associativity associativity);
  void write_variable(RecordBuffer& out, Level& level, const VariableRef& variable);
  void write_string(RecordBuffer& out, Level& level, std::string_view text);
  void report(const char* format, ...) __attribute__((format(printf, 2, 3)));

  Messages& m_messages;
  Variables& m_variables;
  const ExpressionPorts& m_ports;
  TokenTable& m_tokens;
  int m_current = 1;
};

// Reports through the message routine.
void CompileRun::report(const char* format, ...) {
  char text[Messages::kFormatBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const std::size_t format_length = std::strlen(format);
  m_messages.emit_formatted(text, format_length > 0 && format[format_length - 1] == '\n');
}

// The abort rule: report, abandon what this expression wrote, type 0.
bool CompileRun::fail(RecordBuffer& out, int saved_length, bool saved_overflow, int& type) {
  m_messages.emit_message("%s", expr_texts::kAborting);
  out.length = saved_length;
  out.overflowed = saved_overflow;
  type = kTypeNothing;
  return false;
}

// expression -> operand { operator operand } : one compiled expression with its header,
// ended by the end of the tokens, a comma, or `)` at its own depth 0.
bool CompileRun::compile(RecordBuffer& out, int& type, bool nested) {
  const int saved_length = out.length;
  const bool saved_overflow = out.overflowed;
  out.overflowed = false;  // set again below only by this expression's own appends
  const int length_index = begin_expression(out);

  Level level;
  level.type = type;
  level.operator_seen = (type == kTypeNumber);
  for (;;) {
    if (level.expecting_operand) {
      if (at_end()) {
        report(expr_texts::kOperandMissing);
        return fail(out, saved_length, saved_overflow, type);
      }
      if (!compile_operand(out, level)) return fail(out, saved_length, saved_overflow, type);
    } else {
      std::string_view tok = token();
      if (at_end() || tok.starts_with(' ') || tok.starts_with(',') ||
          (tok == ")" && level.depth == 0))
        break;
      if (level.unquoted_string_seen) {
        report(expr_texts::kUnquotedString);
        return fail(out, saved_length, saved_overflow, type);
      }
      if (!compile_operator(out, level)) return fail(out, saved_length, saved_overflow, type);
    }
    if (out.overflowed) break;
  }

  if (!at_end() && token().starts_with(' ')) ++m_current;
  if (!nested && level.depth != 0) report(expr_texts::kMissingRightBrackets);
  while (level.pending > 0) out.append(level.operators[static_cast<std::size_t>(--level.pending)].code);
  if (out.overflowed) {
    report(expr_texts::kBufferFull,
           static_cast<int>(out.words.size()));
    return fail(out, saved_length, saved_overflow, type);
  }
  end_expression(out, length_index);
  out.overflowed = saved_overflow;
  type = level.type;
  return true;
}

// operand -> number | function ( args ) | prefix-operator | variable | "string" | ( | ) | name
bool CompileRun::compile_operand(RecordBuffer& out, Level& level) {
  std::string_view tok = token();
  if (looks_like_number(tok)) return compile_number(out, level);

  const BuiltinFunction& row = find_builtin(tok);
  int id = row.id_number();
  if (id > static_cast<int>(Builtin::Abs)) {
    Callee callee{row.name,           false,
                  builtin_code(id),   row.result_type,
                  row.parameter_count, row.parameter_types.data(),
                  static_cast<int>(row.parameter_types.size()), row.operands};
    return compile_call(out, level, callee);
  }
  if (id > 0) {
    ++m_current;
    return push_operator(out, level, builtin_code(id), level.depth + kPrefixPriority,
                         kPrefixAssociativity);
  }

  SubroutineSignature subroutine = m_ports.functions->find_subroutine(tok);
  if (subroutine.number > 0) {
    int count = std::min(subroutine.parameter_count, SubroutineSignature::kMaxParameters);
    Callee callee{tok, true, subroutine_code(subroutine.number), subroutine.result_type, count,
                  subroutine.parameter_types.data() + 1, count, count};
    return compile_call(out, level, callee);
  }

  VariableRef variable = m_variables.find_variable(tok);
  if (variable.found()) {
    write_variable(out, level, variable);
    ++m_current;
    return true;
  }
  if (tok.starts_with('"')) {
    std::string_view text = tok.substr(1);
    if (text.ends_with('"')) text.remove_suffix(1);
    write_string(out, level, text);
    ++m_current;
    return true;
  }
  if (tok == "(") {
    level.depth += kBracketPriority;
    ++m_current;
    return true;
  }
  if (tok == ")") {
    if (level.depth > 0) {
      level.depth -= kBracketPriority;
      level.expecting_operand = false;
      ++m_current;
      return true;
    }
    report(expr_texts::kTooManyRightBrackets);
  }
  // An unknown name: a new variable once an operator has been seen (or a number is
  // expected), otherwise the upper-cased word itself as a string.
  if (level.operator_seen) {
    variable = m_variables.create_variable(tok);
    if (!variable.found()) return false;
    write_variable(out, level, variable);
  } else {
    write_string(out, level, tok);
    level.unquoted_string_seen = true;
  }
  ++m_current;
  return true;
}

// number -> digits [. digits] [E [sign] digits], the tokenizer's pieces of a signed exponent
// (1.5E, -, 3) joined again.
bool CompileRun::compile_number(RecordBuffer& out, Level& level) {
  std::string text(token());
  while (text.ends_with('E') && (next_token() == "-" || next_token() == "+")) {
    ++m_current;
    text += token();
    if (m_current + 1 <= m_tokens.count()) {
      ++m_current;
      text += token();
    }
    if (static_cast<int>(text.size()) >= ExpressionCompiler::kNumberText) break;
  }
  if (static_cast<int>(text.size()) >= ExpressionCompiler::kNumberText) {
    report(expr_texts::kNumberTooLong, text.c_str());
    return false;
  }
  write_number(out, platform::parse_c_number(text));
  if (level.type == kTypeString) report(expr_texts::kExpectingString, text.c_str());
  level.type = kTypeNumber;
  level.expecting_operand = false;
  ++m_current;
  return true;
}

// call -> name ( [ expression { , expression } ] ) : each argument compiled as a nested
// expression with the parameter's type, then the function's code.
bool CompileRun::compile_call(RecordBuffer& out, Level& level, const Callee& callee) {
  ++m_current;
  if (at_end() || token() != "(") {
    report(callee.subroutine ? expr_texts::kSubLeftBracket
                             : expr_texts::kFunctionLeftBracket);
    return false;
  }
  int given = 0;
  if (next_token() == ")") {
    m_current += 2;
  } else {
    for (;;) {
      ++m_current;  // past `(` or `,`
      ++given;
      if (given > callee.declared) {
        report(callee.subroutine ? expr_texts::kTooManySubArguments
                                 : expr_texts::kTooManyArguments,
               given, callee.declared);
        return false;
      }
      std::array<std::uint32_t, ExpressionCompiler::kArgumentWords> words{};
      RecordBuffer argument{words};
      int type = given <= callee.parameter_type_count
                     ? callee.parameter_types[static_cast<std::size_t>(given - 1)]
                     : kTypeNothing;
      if (!compile(argument, type, true)) return false;
      // A placeholder argument the evaluator does not take is checked but not kept.
      if (callee.subroutine || given <= callee.operands) {
        if (argument.length > out.room()) {
          report(expr_texts::kBufferFull,
                 static_cast<int>(out.words.size()));
          return false;
        }
        for (int i = 0; i < argument.length; ++i) out.append(words[static_cast<std::size_t>(i)]);
      }
      if (at_end()) {
        report(expr_texts::kRightBracket);
        return false;
      }
      if (token() == ")") {
        ++m_current;
        break;
      }
      if (token() != ",") {
        report(expr_texts::kUnexpectedInArguments, m_tokens.c_str(m_current));
        return false;
      }
    }
  }
  if (!callee.subroutine && given < callee.operands) {
    report(expr_texts::kTooFewArguments, given, callee.operands);
    return false;
  }
  if (3 - callee.result_type == level.type) {
    report(expr_texts::kWrongType, type_name(callee.result_type).data());
    return false;
  }
  out.append(callee.code);
  if (!callee.subroutine || callee.result_type == kTypeNumber ||
      callee.result_type == kTypeString)
    level.type = callee.result_type;
  level.expecting_operand = false;
  return true;
}

// operator -> + | - | * | / | ^ | = | < | <= | <> | > | >= | .AND. | .OR.
bool CompileRun::compile_operator(RecordBuffer& out, Level& level) {
  level.operator_seen = true;
  std::string_view tok = token();
  std::optional<Operator> op;
  switch (tok.empty() ? '\0' : tok[0]) {
    case '+': op = Operator::Add; break;
    case '-': op = Operator::Subtract; break;
    case '*': op = Operator::Multiply; break;
    case '/': op = Operator::Divide; break;
    case '^': op = Operator::Power; break;
    case '=': op = Operator::Equal; break;
    case '<':
      op = Operator::Less;
      if (next_token().starts_with('=')) {
        op = Operator::LessEqual;
        ++m_current;
      } else if (next_token().starts_with('>')) {
        op = Operator::NotEqual;
        ++m_current;
      }
      break;
    case '>':
      op = Operator::Greater;
      if (next_token().starts_with('=')) {
        op = Operator::GreaterEqual;
        ++m_current;
      }
      break;
    case '.':
      if (tok == ".AND.") op = Operator::And;
      if (tok == ".OR.") op = Operator::Or;
      break;
    default: break;
  }
  ++m_current;
  if (op) {
    const OperatorInfo& info = operator_info(*op);
    if (level.type < 1 || level.type > 3) level.type = kTypeNumber;
    level.expecting_operand = true;
    return push_operator(out, level, binary_operator_code(*op, level.type),
                         info.priority + level.depth, info.associativity);
  }
  if (tok == ")") level.depth -= kBracketPriority;  // any other token is skipped
  return true;
}

// Writes every pending operator that binds at least as tightly (left-associative) or more
// tightly (right-associative) as the new one, then stacks the new one.
bool CompileRun::push_operator(RecordBuffer& out, Level& level, std::uint32_t code, int priority,
                               Associativity associativity) {
  while (level.pending > 0) {
    const PendingOperator& top = level.operators[static_cast<std::size_t>(level.pending - 1)];
    bool binds = associativity == Associativity::Left ? top.priority >= priority
                                                      : top.priority > priority;
    if (!binds) break;
    out.append(top.code);
    --level.pending;
  }
  if (level.pending >= ExpressionCompiler::kOperatorStack) {
    report(expr_texts::kTooComplex,
           ExpressionCompiler::kOperatorStack);
    return false;
  }
  level.operators[static_cast<std::size_t>(level.pending++)] = {code, priority};
  return true;
}

// Code 3 or 4 with the variable's index; the type becomes the variable's.
void CompileRun::write_variable(RecordBuffer& out, Level& level, const VariableRef& variable) {
  out.append(variable.type == kTypeString ? expr_code::kStringVariable
                                          : expr_code::kNumberVariable);
  out.append(static_cast<std::uint32_t>(variable.index));
  level.type = variable.type;
  level.expecting_operand = false;
}

// Code 5 with the text; the type becomes String.
void CompileRun::write_string(RecordBuffer& out, Level& level, std::string_view text) {
  if (out.append(expr_code::kStringConstant)) out.append_text(text);
  level.type = kTypeString;
  level.expecting_operand = false;
}

}  // namespace

// A plain number, digits and points alone (the most common operand), compiled straight to
// what the walk over its one token writes: the header and the constant. False, with nothing
// written, for any other text, where a string is expected, or when the record has no room for
// it (the walk then says what is wrong).
bool ExpressionCompiler::plain_number(std::string_view text, RecordBuffer& record, int& type) {
  constexpr int kWords = 5;  // header, its length, the constant's code and its two words
  if (text.empty() || static_cast<int>(text.size()) >= kNumberText || type == kTypeString ||
      record.room() < kWords)
    return false;
  for (char c : text)
    if ((c < '0' || c > '9') && c != '.') return false;
  const int length_index = begin_expression(record);
  write_number(record, platform::parse_c_number(text));
  end_expression(record, length_index);
  type = kTypeNumber;
  return true;
}

// polish: tokenizes the text under the expression separators and compiles it.
void ExpressionCompiler::polish(std::string_view text, RecordBuffer& record, int& type) {
  // (A plain number holds no zero byte: one with a zero byte is cut there and walked.)
  if (plain_number(text, record, type)) {
    m_tokenizer.use_command_separators();  // as after a walk
    return;
  }
  std::size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  // The compiler's own token table serves every expression; a compilation started while
  // another one runs gets a table of its own.
  std::optional<TokenTable> own_tokens;
  TokenTable* tokens = &m_tokens;
  if (m_busy) tokens = &own_tokens.emplace(kTokenSlots, kTokenText);
  BusyMark busy(m_busy);
  CompileRun run(m_messages, m_variables, m_ports, *tokens);
  Tokenizer& tokenizer = m_tokenizer;
  tokenizer.use_expression_separators();
  bool complete = tokenizer.tokenize(text, run.tokens());
  tokenizer.use_command_separators();
  if (text.empty() || run.tokens().count() == 0) {
    m_messages.emit_message(expr_texts::kZeroLength);
    return;
  }
  if (!complete) {
    m_messages.emit_message("%s", expr_texts::kAborting);
    type = kTypeNothing;
    return;
  }
  run.compile(record, type, false);
}

}  // namespace kvel
