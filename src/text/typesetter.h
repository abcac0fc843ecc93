// The typesetter: every string the system draws as text is expanded (macros and character
// definitions), converted into text p-code (characters with their widths, ligatures and
// kerns, glue, moves, rules, height changes, line and paragraph breaks), broken into lines at
// a width with its glue set, and then drawn through the graphics core or only measured.
//
// One text at a time: the expansion buffer, the shared p-code buffer and the fragment
// buffers of super- and subscripts are reused by every conversion, and every one of them is
// bounded. A text that would overflow one, nests groups too deeply, names an over-long control
// sequence or expands its macros without end is reported and stops there; what was converted
// before stays.
//
// Input side: text/typesetter_input.cpp (categories, control sequences, the primitives, macro
// expansion, inittex.ini). Layout and drawing: text/typesetter_layout.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphics_state.h"
#include "base/console.h"
#include "base/install_paths.h"
#include "base/messages.h"
#include "platform/files.h"
#include "text/font_table.h"
#include "text/math_layout.h"
#include "text/tex_definitions.h"
#include "text/text_pcode.h"

namespace kvel {

// Where the typesetter keeps its definitions file (in the exe directory) and where it
// reports a failed open ("Reason" and the system's text, on the console).
struct TypesetterFiles {
  platform::FileSystem& files;
  const InstallPaths& paths;
  Console& console;
};

class Typesetter : public TextPort {
 public:
  // The buffers grow with the text up to these limits (a text beyond one is reported).
  static constexpr int kExpansionBytes = 1'000'000;  // the text after macro expansion
  static constexpr int kPcodeWords = 2'000'000;      // the shared p-code buffer
  static constexpr int kFragmentBytes = kExpansionBytes;  // a super- or subscript's expansion
  static constexpr int kFragmentWords = kPcodeWords;      // and its p-code
  static constexpr int kArgumentBytes = 100;     // one argument of a primitive or macro
  static constexpr int kReplacementBytes = 1000; // a macro's replacement text
  static constexpr int kGroupLevels = 9;
  static constexpr int kMaxMacroArguments = 8;   // #1 to #8
  static constexpr int kNameLetters = 20;        // a control sequence name
  // Macro and character replacements in a row with no byte of the text passed: more is a
  // loop. A text may make kMaxExpansions plus kExpansionsPerByte for each of its bytes in all.
  static constexpr int kMaxExpansions = 300;
  static constexpr int kExpansionsPerByte = 16;

  // The primitive control sequences in byte order of their names, each with whether it does
  // something (the others are known names that are reported as not implemented).
  struct PrimitiveName {
    std::string_view name;
    bool implemented;
  };
  static std::vector<PrimitiveName> primitive_names();
  static constexpr int kMaxFragmentDepth = 9;    // scripts inside scripts
  static constexpr double kDefaultWidth = 400;   // the width of a text set without one
  static constexpr double kScriptScale = 0.7;
  static constexpr double kSupRaise = 0.8;       // of the script's height
  static constexpr double kSubDrop = 0.3;
  static constexpr double kEmFactor = 0.75;      // 1em = 0.75 text heights
  static constexpr double kGlueFactor = 10.0;    // font stretch and shrink to glue
  static constexpr double kHfill = 10.0;         // hfill stretch and shrink, text heights
  static constexpr double kDefaultLineSkip = 1.0;
  static constexpr double kDefaultParSkip = 2.5;
  static constexpr double kAllowance = 0.1;      // of the skip, between lines

  // Character categories.
  enum Category : std::uint8_t {
    kLetter = 1,
    kSpace = 2,
    kLineBreak = 5,
    kEscape = 6,
    kBeginGroup = 7,
    kEndGroup = 8,
    kIgnored = 9,
    kOther = 10,
    kParagraph = 11,
  };
  static constexpr unsigned char kParagraphByte = 255;
  // Put by macro expansion between a control word that a replacement ends (or that stands
  // before a replacement) and the letters after it, so that they do not join its name; it
  // sets nothing.
  static constexpr unsigned char kBoundaryByte = 0x1F;

  Typesetter(FontTable& fonts, GraphicsState& graphics, Messages& messages,
             TypesetterFiles files);
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  // --- Entry points ---
  // Typesets `text` at the current point in a box `width` wide (0: no width) placed by the
  // justification code, `height` user units high; the current point stays where it was.
  double draw_text(std::string_view text, double width, int justify, double height) override;
  // The box of `text` set with the current font, `height` high (the text height of the
  // graphics state when not given); the drawing box is unchanged.
  Box measure_text(std::string_view text, double width, double height);
  Box measure_text(std::string_view text, double width = 0);
  // The end point of `text` set at the current text height, measured from its start.
  Point measure_text_end(std::string_view text);
  // Draws the text last measured, placed by the justification code.
  void draw_measured_text(int justify);
  // The TEXTDEF command: runs `text` for its definitions; nothing is drawn.
  void compile_textdef(std::string_view text);
  // Converts and lays out `text`, `height` high, into the shared p-code and runs TEXT_DRAW on
  // it.
  void TEXT_BLOCK(std::string_view text, double width, double height);

  // --- Definitions ---
  void init_typesetter();
  // The start of every drawing: only ^ and _ keep character definitions.
  void reset_chardefs() override { m_defs.reset_chardefs(); }
  // Writes inittex.ini (through a temporary file and a rename); false when it failed.
  bool save_inittex();
  // Reads inittex.ini over the current definitions; false when it was missing or damaged.
  bool load_inittex();
  const TexDefinitions& definitions() const { return m_defs; }

  // --- Layout (public for the tests and velrun --typeset) ---
  // Breaks `pcode` into lines of `width`, setting each broken line's glue. With `fills`
  // (a text given a width) the hfill glue of the last line and of a line ended by a newline
  // or paragraph break stretches to the width, while their other glue keeps its width.
  void wrap_pcode(TextPcode& pcode, double width, bool fills = false);
  // Sets the glue of entries [from, to) so that a line of natural width `actual` with these
  // stretch and shrink sums fills `width`; the set width. `natural` leaves the glue as it is,
  // but with `fills` its hfill glue (no natural width) stretches to the width.
  double SET_GLUE(TextPcode& pcode, int from, int to, double actual, double width, double stretch,
                  double shrink, bool natural = false, bool fills = false);
  // Draws (or, while measuring, only measures) `pcode`; its height entries size the
  // characters.
  void TEXT_DRAW(const TextPcode& pcode);

  const TextPcode& pcode() const { return m_pcode; }
  Box last_box() const { return m_last_box; }
  Point last_end() const { return m_last_end; }
  double stretch_factor() const { return m_stretch; }

 private:
  // The path of inittex.ini after a message about it, in pieces that the messages show whole.
  void report_inittex_path(const std::string& path);
  // One conversion of a text into p-code.
  struct Conversion {
    std::string_view text;
    std::size_t pos = 0;
    TextPcode& out;
    bool space = false;
    int groups = 0;
    std::array<std::pair<double, int>, kGroupLevels> group_stack{};
  };
  using PrimitiveRun = void (Typesetter::*)(Conversion&, int number);
  struct Primitive {
    std::string_view name;
    int number;
    PrimitiveRun run;
  };
  static const std::array<Primitive, 36> kPrimitives;
  static const Primitive* find_primitive(std::string_view name);

  // --- Input (typesetter_input.cpp) ---
  void set_default_categories();
  std::uint8_t category(unsigned char byte) const { return m_category[byte]; }
  // Copies `text` into `out` with every macro and character definition replaced; false (with
  // a message) when it would pass `limit` bytes or loops.
  bool expand_macros(std::string_view text, std::string& out, std::size_t limit);
  // Scans a control-sequence name at `pos` (just after the escape); false (reported) when it
  // is longer than kNameLetters letters.
  bool scan_name(std::string_view text, std::size_t& pos, std::string& name);
  // Reads `n` arguments at `pos`; false (reported) when one is too long. A control sequence
  // given as an argument is its name, or with `keep_escape` the whole control sequence (the
  // arguments of macros, super- and subscripts are texts).
  bool parse_args(std::string_view text, std::size_t& pos, int n, std::vector<std::string>& args,
                  bool keep_escape = false);
  // Builds a macro's replacement; false (reported) when it is too long.
  bool replace_arguments(const TexMacro& macro, const std::vector<std::string>& args,
                         std::string& out);
  // Converts `text` (expanded) into `out`; false when the text was stopped.
  bool text_to_pcode(std::string_view text, TextPcode& out);
  void put_character(Conversion& c, unsigned char byte);
  void control_sequence(Conversion& c);
  void mathchar(Conversion& c, int code);
  // Emits an entry; on overflow reports and stops the text.
  bool emit(Conversion& c, bool fitted);
  void stop_text() { m_stopped = true; }
  double length_value(std::string_view s);
  static int code_value(std::string_view s);
  // The metrics of `font` (loaded if needed); null when it has none.
  const FontEntry* metrics_of(int font);
  double char_width(int font, int code);
  // Typesets `text` on its own into `out` (a super- or subscript).
  bool typeset_fragment(std::string_view text, double width, TextPcode& out);
  void script(Conversion& c, bool superscript);

  // Primitives.
  void p_not_implemented(Conversion& c, int number);
  void p_char(Conversion& c, int number);
  void p_chardef(Conversion& c, int number);
  void p_def(Conversion& c, int number);
  void p_mathcode(Conversion& c, int number);
  void p_hfill(Conversion& c, int number);
  void p_linegap(Conversion& c, int number);
  void p_lineskip(Conversion& c, int number);
  void p_parskip(Conversion& c, int number);
  void p_setstretch(Conversion& c, int number);
  void p_mathchar(Conversion& c, int number);
  void p_mathchardef(Conversion& c, int number);
  void p_movexy(Conversion& c, int number);
  void p_newline(Conversion& c, int number);
  void p_presave(Conversion& c, int number);
  void p_rule(Conversion& c, int number);
  void p_setfont(Conversion& c, int number);
  void p_sethei(Conversion& c, int number);
  void p_family(Conversion& c, int number);
  void p_sub(Conversion& c, int number);
  void p_sup(Conversion& c, int number);
  // \( opens a formula; \frac, \left, \overline and \underline set one as a formula.
  void p_math(Conversion& c, int number);
  void p_math_command(Conversion& c, int number);
  // Sets the math construct `name` (read) at the conversion's position.
  void math_command(Conversion& c, const std::string& name);
  // Emits a laid-out formula: its characters, rules and the moves between them.
  void emit_math(Conversion& c, const MathBox& box);
  // Reads `n` arguments into m_args; false when the text was stopped.
  bool arguments(Conversion& c, int n, bool keep_escape = false);

  // `text` as the typesetter reads it: a valid UTF-8 text's characters beyond ASCII become
  // the fonts' codes; one that no font holds is reported once and left out.
  std::string read_characters(std::string_view text);

  // --- Layout (typesetter_layout.cpp) ---
  // Runs TEXT_BLOCK with measuring on and the drawing box saved; the box of what was set.
  Box measure_block(std::string_view text, double width, double height);

  FontTable& m_fonts;
  GraphicsState& m_graphics;
  Messages& m_messages;
  TypesetterFiles m_files;
  TexDefinitions m_defs;
  MathSetter m_math{m_fonts, m_messages, m_defs};

  // Converter state.
  int m_p_fnt = 1;
  double m_p_hei = 1;
  double m_stretch = 1.0;
  double m_linegap = 0;
  double m_lineskip = kDefaultLineSkip;
  double m_parskip = kDefaultParSkip;
  double m_math_base_height = 1;
  int m_fragment_depth = 0;
  bool m_math_breaks = false;  // a text set to a width: formulas may break across lines
  bool m_stopped = false;
  bool m_initialised = false;
  std::array<std::uint8_t, 256> m_category{};
  std::array<std::uint8_t, 256> m_value{};
  std::vector<std::string> m_args;

  // Shared buffers and results.
  std::string m_expanded;
  TextPcode m_pcode{kPcodeWords};
  bool m_measure_only = false;
  Box m_last_box;
  Point m_last_end;
};

// One line per entry of `pcode` ("char FONT CODE WIDTH", "glue W STRETCH SHRINK", ...),
// numbers with %g and values within 1e-9 of zero as 0.
std::vector<std::string> describe_text_pcode(const TextPcode& pcode);

}  // namespace kvel
