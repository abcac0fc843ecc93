// The p-code interpreter: runs one command record per call and keeps the run state of the
// language's control flow.
//
// Control flow needs no jumps in the records. A false IF, an ELSE that is reached and a FOR
// loop that has ended switch the interpreter into a skip mode in which it passes over records
// until the matching ELSE, END IF or NEXT; NEXT moves the caller's line number back to its FOR
// line. The commands' drawing goes through the graphics core; blocks that belong to other
// modules (text, table, graph, key) and the marker, EPS, plotter, text-definition and BIGFILE
// commands go through the ports of `lang/run_ports.h`, which main connects.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "expr/expr_code.h"
#include "expr/expression_ports.h"
#include "lang/command_table.h"
#include "lang/program_store.h"
#include "lang/run_cache.h"
#include "lang/run_ports.h"

namespace kvel {

namespace platform {
class Keyboard;
}

class AbortControl;
class BoxBlocks;
class Console;
class Expressions;
class GraphicsState;
class Messages;
class Names;
class Subroutines;
class Variables;

// What the interpreter runs with: the stored program, the evaluator and the variables, the
// graphics core with its named objects and box blocks, the subroutine table (SUB's lines, the
// return cell), and the keyboard, console and abort flag of FOPEN's console lines.
struct InterpreterServices {
  Messages& messages;
  AbortControl& abort;
  Console& console;
  platform::Keyboard& keyboard;
  ProgramStore& program;
  Expressions& expressions;
  Variables& variables;
  GraphicsState& graphics;
  Names& names;
  BoxBlocks& boxes;
  Subroutines& subroutines;
};

class Interpreter {
 public:
  static constexpr int kForLevels = 29;     // nested FOR loops
  static constexpr int kPathLevels = 3;     // nested BEGIN PATH blocks
  static constexpr int kBigfileLevels = 9;  // BIGFILE files running inside one another
  static constexpr double kDefaultPageSize = 10;  // cm, the page of a script without SIZE
  static constexpr int kFopenMeasures = 5000;     // FOPEN's measuring loop

  explicit Interpreter(const InterpreterServices& services);
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs `record`; may change `line` to move the run to another line (the caller continues
  // with the line after it). `stop_index` receives the read index at which the command ended.
  void do_pcode(int& line, std::span<const std::uint32_t> record, int& stop_index);
  // Runs the stored program from its first line to its last. Before each line the abort test
  // is asked (the run ends when it says so), then `trace`, when given, is handed the line's
  // number.
  void run_program(RunTrace* trace);
  // Runs the stored lines from `first` up to `end` (not included), asking the abort test
  // before each, as the body of a called subroutine runs; a command may move the line.
  void run_lines(int first, int end);
  // Runs the body of subroutine `number`, its lines from `first` up to `end`, as run_lines
  // runs them: from the second call on, a body whose lines are all assignments, IF, ELSE,
  // END IF and RETURN lines of number programs and lines without a command runs what was
  // decoded of them, an IF or ELSE that starts a skip going straight to the line that ends it.
  void run_body(int number, int first, int end);

  // Clears the per-compile run state (not whether SIZE was seen, which the driver clears).
  // The FOR and path depths carry over from one run to the next.
  void reset();

  // Whether the page is open: a SIZE line has run, or the default page was opened for the
  // first command of a script without one. The driver clears it before each run; the next
  // command that is not SIZE then opens the default page.
  bool size_seen() const { return !in_mode(kNoPage); }
  void clear_size_seen() { set_mode(kNoPage); }
  // The page counts as open already (lines run without a default page).
  void mark_size_seen() { clear_mode(kNoPage); }
  // The records handed to do_pcode since the last reset.
  int records_run() const { return m_records_run; }
  // The record do_pcode was last handed.
  int current_record() const { return m_current_record; }

  // Connects the ports that are given (not null); the others keep what they had.
  void connect(const InterpreterPorts& ports);
  const InterpreterPorts& ports() const { return m_ports; }

  // Whether lines that run again use what was decoded of them (number programs, a FOR's
  // start and bound) or read their words every time. On by default; both give the same
  // results and messages, which the tests compare.
  void use_decoded(bool on) { m_use_decoded = on; }

  // The run state, for tests and traces.
  int for_depth() const { return m_for_depth; }
  int path_depth() const { return m_path_depth; }
  bool skipping() const { return (m_modes & kSkipModes) != 0; }

  // Whether the dispatch tables are in the order of the numbers they are indexed by.
  static constexpr bool tables_in_order();

 private:
  // What a port that is not connected does: blocks are passed over (a text block's lines go
  // to the typesetter as one text), commands do nothing.
  class StandIns final : public TextBlockOwner, public GraphBlockOwner, public DrawingCommands,
                         public ScriptFiles {
   public:
    explicit StandIns(Interpreter& interpreter) : m_interpreter(interpreter) {}
    void text_block(BlockPosition& position, double width) override {
      m_interpreter.default_text_block(position.line, width);
    }
    void table_block(BlockPosition& position) override { m_interpreter.skip_block(position.line); }
    void compile_textdef(std::string_view) override {}
    void graph_block(BlockPosition& position) override { m_interpreter.skip_block(position.line); }
    void key_block(BlockPosition& position) override { m_interpreter.skip_block(position.line); }
    void draw_marker(int, double) override {}
    void include_eps(std::string_view, double, double) override {}
    void use_plotter_fonts() override {}
    void open_include(std::string_view) override {}
    void run_bigfile(std::string_view) override {}

   private:
    Interpreter& m_interpreter;
  };

  // One command being run: the caller's line number, the record and the read index.
  struct Step {
    int& line;
    std::span<const std::uint32_t> record;
    int index = record_layout::kFirstOperand;
    bool stored = false;  // the record is the program's stored record of `line`
  };
  // The value of one expression operand.
  struct Value {
    ExprValue bits;
    std::string text;
    int type = kTypeNothing;
  };
  using Handler = void (Interpreter::*)(Step&);
  struct BeginOperation {
    BeginType type;
    Handler run;
  };
  // A line of a loop body run by run_passes: its command word (0 for none), and for an
  // assignment the variable and the value's program.
  struct BodyLine {
    int line = 0;
    std::uint32_t number = 0;
    int variable = 0;
    NumberProgram program;
  };
  static constexpr int kBodyLines = 16;  // longer loop bodies run line by line
  // A line of a subroutine body run by run_decoded_body.
  struct BodyStep {
    enum class Kind : std::uint8_t { Blank, Assignment, If, Else, EndIf, Return };
    Kind kind = Kind::Blank;
    std::uint32_t number = 0;  // the command word (0 for none)
    int variable = 0;          // an assignment's variable
    int jump = 0;              // IF (when false) and ELSE: the line that ends the skip
    NumberProgram program;     // the value, the condition
  };
  // What is kept of a subroutine's body: decoded at its second call, for one stored program.
  struct SubBody {
    enum class State : std::uint8_t { New, Seen, Ready, Unusable };
    State state = State::New;
    std::uint64_t version = 0;
    int first = 0;
    int end = 0;
    int running = 0;  // runs in progress: the steps are not decoded again meanwhile
    std::vector<BodyStep> steps;  // the lines first..end-1
  };
  static constexpr int kSubBodyLines = 64;  // longer bodies run line by line
  struct ForLevel {
    int line = 0;     // the FOR line
    double step = 1;  // evaluated once, at the loop's first pass
    // The start and the bound decoded at the second pass (Programs), or read from the
    // record's words on every pass (Words).
    enum class Decoded : std::uint8_t { NotYet, Programs, Words };
    Decoded decoded = Decoded::NotYet;
    bool run_start = false;  // the start can report something, so each pass evaluates it
    const std::uint32_t* words = nullptr;  // the stored record the loop began with
    std::uint64_t version = 0;             // and the program version it belongs to
    int variable = 0;
    int end = 0;  // the read index past the line's operands
    NumberProgram start;
    NumberProgram bound;
    // The bound's value in place when it is a constant (bound_constant) or a global.
    const ExprValue* bound_slot = nullptr;
    ExprValue bound_constant;
    // The program version under which NEXT found a FOR record at `line` (0: not yet).
    std::uint64_t checked_version = 0;
    // The lines between a FOR line and its NEXT, when each is an assignment of a number
    // program (calling nothing) or a line without a command: the passes after the second run
    // them in one loop (run_passes) in place of the line by line run. Decoded with the start
    // and the bound, and kept while the same loop starts again at this level.
    enum class Body : std::uint8_t { NotYet, Lines, None };
    Body body = Body::NotYet;
    int next_line = 0;
    std::vector<BodyLine> lines;
  };
  struct PathLevel {
    double x = 0;  // the current point at BEGIN PATH
    double y = 0;
    std::uint32_t fill = 0;  // 0 = no fill
    bool stroke = false;
    bool clip = false;
  };

  // The commands' table holds plain functions, each calling its member directly: a call
  // through a member pointer costs a line more than one through a function pointer.
  using Operation = void (*)(Interpreter&, Step&);
  template <Handler H>
  static void operation_of(Interpreter& self, Step& step) {
    (self.*H)(step);
  }
  static const std::array<Operation, kHighestCommand + 1> kOperations;
  static const std::array<BeginOperation, kHighestBeginType + 1> kBeginOperations;
  static const std::array<BeginOperation, kHighestBeginType + 1> kEndOperations;

  // Entry steps.
  [[gnu::always_inline]] int run_record(int& line, std::span<const std::uint32_t> record,
                                        bool stored);
  // The run cache's entry of a stored record once it is decoded; nullptr before that, for a
  // record that is not stored, or one whose operands are not number programs. `decode` fills
  // the entry the second time its line runs and says whether it could.
  using Decoder = bool (Interpreter::*)(const Step& step, RunCache::Entry& entry);
  [[gnu::always_inline]] RunCache::Entry* cached(const Step& step, Decoder decode) {
    if (!step.stored || !m_use_decoded) return nullptr;
    RunCache::Entry& entry =
        m_cache.entry(step.line, step.record.data(), m_services.program.version());
    if (entry.state == RunCache::Entry::State::Ready) return &entry;
    return not_yet_cached(step, entry, decode);
  }
  // cached for an entry that is not Ready: moves it on a state.
  RunCache::Entry* not_yet_cached(const Step& step, RunCache::Entry& entry, Decoder decode);
  bool decode_assignment(const Step& step, RunCache::Entry& entry);
  bool decode_if(const Step& step, RunCache::Entry& entry);
  void decode_for_level(const Step& step, ForLevel& level);
  void decode_loop_body(const Step& step, ForLevel& level);
  bool loop_pass(Step& step, ForLevel& level);
  void run_passes(Step& step, ForLevel& level);
  // What run_record does for every line before its command: the line is the current record
  // and the message line, it is counted, and its comment is passed.
  [[gnu::always_inline]] void enter_line(int line, std::uint32_t number, bool comments);
  [[gnu::always_inline]] bool step_loop(const ForLevel& level, int variable, double to);
  [[gnu::noinline]] void start_loop(Step& step);
  bool decode_else(const Step& step, RunCache::Entry& entry);
  enum Mode : std::uint8_t;
  bool jump_over_skip(Step& step, RunCache::Entry& entry, Mode mode);
  [[gnu::always_inline]] void pass_over(int line, int target, bool comments);
  [[gnu::cold, gnu::noinline]] void pass_comments(int line, int target);
  bool decode_body(SubBody& body);
  [[gnu::always_inline]] void run_decoded_body(SubBody& body);
  [[gnu::noinline]] SubBody* prepared_body(SubBody& body, int number, int first, int end);
  int skip_end(int line, Mode mode) const;
  [[gnu::noinline]] void assignment_words(Step& step);
  [[gnu::noinline]] double loop_bound_words(Step& step, int& variable);
  // The global numbers, which the decoded number programs read in place.
  const ExprValue* globals() const;
  // The subroutines, which the decoded number programs call.
  const UserFunctions* functions() const;
  bool decode_return(const Step& step, RunCache::Entry& entry);
  // Runs the first program of a decoded line (kept while it runs); false when it did not run.
  [[gnu::always_inline]] inline bool run_entry(RunCache::Entry& entry, ExprValue& value);
  bool skip_record(Step& step, std::uint32_t number);
  [[gnu::cold, gnu::noinline]] void pass_command_comment(std::uint32_t number);
  std::uint32_t end_type(const Step& step) const;

  // Where a qualifier area starts in the record.
  struct QualifierArea {
    int start;
  };
  // The operands of a command C record, read in the order of its layout into one value each:
  // a double for a number or an x or y, a string for a string expression, a Value for one of
  // any type, the word of a plain word or connector, the packed word of a marker, the text of
  // raw text, the area of a qualifier area (the read index moves past its words) and the
  // factor of a size factor. `auto [x, y, area] = operands<Command::Aline>(step);`
  template <Command C>
  auto operands(Step& step);
  template <Command C, std::size_t... I>
  auto operands_at(Step& step, std::index_sequence<I...>);
  template <OperandKind K, QualifierSet Q>
  auto operand(Step& step);

  // Operand readers; none reads past the record.
  Value evaluate(Step& step);
  Value evaluate_at(const Step& step, int position);
  double number(Step& step);
  std::uint32_t packed(Step& step);
  std::string string(Step& step);
  std::uint32_t word(Step& step);
  std::uint32_t word_at(const Step& step, int index) const;
  // Qualifier slots of the area that starts at `area`: the slot word, and the operand a
  // distance slot points at.
  std::uint32_t slot(const Step& step, int area, int slot_number) const;
  std::optional<Value> slot_operand(const Step& step, int area, int slot_number);
  std::uint32_t slot(const Step& step, QualifierArea area, int slot_number) const {
    return slot(step, area.start, slot_number);
  }
  std::optional<Value> slot_operand(const Step& step, QualifierArea area, int slot_number) {
    return slot_operand(step, area.start, slot_number);
  }

  // Commands (one per verb, in the order of the command numbers).
  void nothing(Step& step);
  void aline(Step& step);
  void amove(Step& step);
  void arc_command(Step& step);
  void arcto_command(Step& step);
  void begin(Step& step);
  void bezier_command(Step& step);
  void box_command(Step& step);
  void circle_command(Step& step);
  void closepath(Step& step);
  void curve(Step& step);
  void dfont(Step& step);
  void else_command(Step& step);
  void end(Step& step);
  void fill(Step& step);
  void fopen(Step& step);
  void for_command(Step& step);
  void gsave(Step& step);
  void if_command(Step& step);
  void join(Step& step);
  void marker(Step& step);
  void move(Step& step);
  void narc_command(Step& step);
  void newpath(Step& step);
  void next(Step& step);
  void rbezier(Step& step);
  void reverse(Step& step);
  void rline(Step& step);
  void rmove(Step& step);
  void rotate(Step& step);
  void save(Step& step);
  void scale(Step& step);
  void set(Step& step);
  void size(Step& step);
  void stroke(Step& step);
  void sub(Step& step);
  void text(Step& step);
  void translate(Step& step);
  void write(Step& step);
  void return_command(Step& step);
  void assignment(Step& step);
  void call(Step& step);
  void grestore(Step& step);
  void postscript(Step& step);
  void draw(Step& step);
  void plotter(Step& step);
  void bigfile(Step& step);
  void textdef(Step& step);

  // BEGIN and END, per begin type.
  void begin_path(Step& step);
  void begin_box(Step& step);
  void begin_scale(Step& step);
  void begin_rotate(Step& step);
  void begin_translate(Step& step);
  void begin_odd(Step& step);
  void begin_name(Step& step);
  void begin_text(Step& step);
  void begin_graph(Step& step);
  void begin_axis(Step& step);
  void begin_key(Step& step);
  void begin_origin(Step& step);
  void begin_table(Step& step);
  void begin_clip(Step& step);
  void begin_illegal(Step& step);
  void end_path(Step& step);
  void end_box(Step& step);
  void end_transform(Step& step);
  void end_nothing(Step& step);
  void end_clip(Step& step);
  void end_invalid(Step& step);

  // A saved state for a BEGIN SCALE, ROTATE, TRANSLATE or ORIGIN block; false (reported by
  // the graphics core) when the stack of saved states is full, and the block is then refused.
  bool open_transform_block();

  // Passes over the lines of the block whose BEGIN is line `line`: `line` is left at the
  // block's end line (the last line when the block was never ended). The stand-in of the
  // block readers until their modules connect.
  void skip_block(int& line);
  // The stand-in of the text block: the block's lines, each ended by a newline, are handed to
  // the typesetter as one text.
  void default_text_block(int& line, double width);

  // Reads one line typed on the keyboard (up to Enter; Esc or Ctrl-C also stop the run).
  void read_console_line();

  InterpreterServices m_services;
  StandIns m_stand_ins{*this};
  InterpreterPorts m_ports{&m_stand_ins, &m_stand_ins, &m_stand_ins, &m_stand_ins};
  int m_current_record = 0;
  int m_records_run = 0;
  std::string m_assigned_text;  // the text of the last string assignment, kept for its room
  RunCache m_cache;
  bool m_use_decoded = true;
  bool m_tracing = false;  // run_program hands each line to a trace

  // The skip modes and whether the page is still to be opened, one bit each, so that a plain
  // line tests a single word. The skip modes and the counts of blocks met while skipping are
  // reset at every compile.
  enum Mode : std::uint8_t {
    kSkipToElse = 1,   // a false IF: skip until ELSE or END IF
    kSkipToEndif = 2,  // ELSE reached while running: skip until END IF
    kSkipToNext = 4,   // a FOR loop ended: skip until its NEXT
    kNoPage = 8,       // no SIZE yet: the next command opens the default page
  };
  static constexpr std::uint8_t kSkipModes = kSkipToElse | kSkipToEndif | kSkipToNext;
  bool in_mode(Mode mode) const { return (m_modes & mode) != 0; }
  void set_mode(Mode mode) { m_modes = static_cast<std::uint8_t>(m_modes | mode); }
  void clear_mode(Mode mode) { m_modes = static_cast<std::uint8_t>(m_modes & ~mode); }
  std::uint8_t m_modes = kNoPage;
  int m_if_nesting = 0;
  int m_for_nesting = 0;
  bool m_next_returned = false;

  // Stacks whose depths carry over from one run to the next.
  std::array<ForLevel, kForLevels + 1> m_for{};  // levels 1..kForLevels
  int m_for_depth = 0;
  std::array<PathLevel, kPathLevels + 1> m_paths{};  // levels 1..kPathLevels
  // The decoded subroutine bodies, by subroutine number (1..kSubBodies - 1).
  static constexpr int kSubBodies = 100;
  std::array<SubBody, kSubBodies> m_sub_bodies{};
  int m_path_depth = 0;

  // Blocks refused at their BEGIN because their stack was full: their END does nothing.
  int m_refused_paths = 0;
  int m_refused_transforms = 0;
  int m_bigfile_depth = 0;
};

}  // namespace kvel
