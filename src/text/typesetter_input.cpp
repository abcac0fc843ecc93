// The typesetter's input side: categories, macro expansion, control sequences and their
// arguments, the primitives, math characters, super- and subscripts, and the definitions file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/output_file.h"
#include "text/inittex.h"
#include "text/typesetter.h"
#include "text/typesetter_messages.h"

namespace kvel {

namespace msg = typesetter_msg;

namespace {

// A file name is reported in pieces of this many characters, each a message line.
constexpr std::size_t kPathPiece = 76;
// Macro expansion sets finished text aside in pieces of at least this many bytes.
constexpr std::size_t kFinishedPiece = 4096;

// Tests the ASCII ranges directly, independent of locale and of the category table, so
// set_default_categories can call it while it is still filling that table.
bool is_letter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// The leading decimal number of `s` (0 when there is none).
double leading_number(std::string_view s) {
  // A string_view has no terminating zero, which strtod needs, so the text is copied first;
  // anything past kArgumentBytes bytes is cut off.
  char buffer[Typesetter::kArgumentBytes + 1];
  const std::size_t n = std::min(s.size(), sizeof buffer - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
  // strtod stops at the first byte that is not part of a number, so 1.5em gives 1.5 and the unit
  // is left for length_value to look for.
  return std::strtod(buffer, nullptr);
}

}  // namespace

// The primitives, sorted by name; each is written after the escape character.
const std::array<Typesetter::Primitive, 36> Typesetter::kPrimitives{{
    {"(", 34, &Typesetter::p_math},
    {"^", 23, &Typesetter::p_sup},
    {"_", 22, &Typesetter::p_sub},
    {"char", 2, &Typesetter::p_char},
    {"chardef", 28, &Typesetter::p_chardef},
    {"def", 3, &Typesetter::p_def},
    {"defbegin", 4, &Typesetter::p_not_implemented},
    {"delcode", 5, &Typesetter::p_mathcode},
    {"delimiter", 6, &Typesetter::p_not_implemented},
    {"frac", 7, &Typesetter::p_math_command},
    {"hfill", 30, &Typesetter::p_hfill},
    {"left", 8, &Typesetter::p_math_command},
    {"linegap", 32, &Typesetter::p_linegap},
    {"lineskip", 9, &Typesetter::p_lineskip},
    {"mathchar", 10, &Typesetter::p_mathchar},
    {"mathchardef", 11, &Typesetter::p_mathchardef},
    {"mathcode", 12, &Typesetter::p_mathcode},
    {"movexy", 13, &Typesetter::p_movexy},
    {"newline", 29, &Typesetter::p_newline},
    {"nolimits", 14, &Typesetter::p_not_implemented},
    {"overbrace", 15, &Typesetter::p_not_implemented},
    {"overline", 16, &Typesetter::p_math_command},
    {"parskip", 1, &Typesetter::p_parskip},
    {"presave", 27, &Typesetter::p_presave},
    {"right", 17, &Typesetter::p_not_implemented},
    {"rule", 33, &Typesetter::p_rule},
    {"setfont", 18, &Typesetter::p_setfont},
    {"sethei", 19, &Typesetter::p_sethei},
    {"setstretch", 31, &Typesetter::p_setstretch},
    {"sfont", 20, &Typesetter::p_family},
    {"ssfont", 21, &Typesetter::p_family},
    {"sub", 22, &Typesetter::p_sub},
    {"sup", 23, &Typesetter::p_sup},
    {"tfont", 24, &Typesetter::p_family},
    {"underbrace", 25, &Typesetter::p_not_implemented},
    {"underline", 26, &Typesetter::p_math_command},
}};

// Lists the names in table order; the flag is false for entries that share p_not_implemented, so
// it follows the table without a second list to maintain.
std::vector<Typesetter::PrimitiveName> Typesetter::primitive_names() {
  std::vector<PrimitiveName> names;
  for (const Primitive& p : kPrimitives)
    names.push_back({p.name, p.run != &Typesetter::p_not_implemented});
  return names;
}

// Binary search over kPrimitives, so the table must stay in byte order: punctuation before
// lower-case letters, and a name before the longer ones it begins (char, then chardef). An entry
// out of place may not be found.
const Typesetter::Primitive* Typesetter::find_primitive(std::string_view name) {
  auto it = std::lower_bound(kPrimitives.begin(), kPrimitives.end(), name,
                             [](const Primitive& p, std::string_view n) { return p.name < n; });
  // lower_bound gives the first name not less than the one sought, which may be another name or
  // the end, hence both tests. The result points into the static table and needs no release.
  return it != kPrimitives.end() && it->name == name ? &*it : nullptr;
}

Typesetter::Typesetter(FontTable& fonts, GraphicsState& graphics, Messages& messages,
                       TypesetterFiles files)
    : m_fonts(fonts), m_graphics(graphics), m_messages(messages), m_files(std::move(files)) {
  // Only the tables are set up here. The definitions file is read later, by init_typesetter, when
  // the first text is typeset or compiled.
  set_default_categories();
  m_defs.reset_chardefs();
}

// The loop gives every byte a letter or other category, then the lines after it overwrite the
// special ones, so the order matters.
void Typesetter::set_default_categories() {
  for (int b = 0; b < 256; ++b) {
    // The character code a byte is set with starts out as the byte itself; put_character reads it
    // from here.
    m_value[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
    m_category[static_cast<std::size_t>(b)] = is_letter(static_cast<unsigned char>(b)) ? kLetter : kOther;
  }
  // The zero byte counts as a space, so loops that skip spaces must test for the end of the text
  // themselves. TEXT_BLOCK changes the category of the newline for each text it sets.
  for (unsigned char b : {'\0', ' ', '\t', '\n'}) m_category[b] = kSpace;
  m_category['\\'] = kEscape;
  m_category['{'] = kBeginGroup;
  m_category['}'] = kEndGroup;
  // TEXT_BLOCK writes this byte in place of the second of two newlines.
  m_category[kParagraphByte] = kParagraph;
  // expand_macros puts this byte between a control word and letters that must not join it; being
  // ignored, it ends the word and leaves no trace in the output.
  m_category[kBoundaryByte] = kIgnored;
}

// init_typesetter: categories, the definitions file, then the built-in one-character macros.
void Typesetter::init_typesetter() {
  set_default_categories();
  // Set before the file is read, so a missing or damaged file is reported once and not tried again
  // for each text.
  m_initialised = true;
  load_inittex();
  struct Builtin {
    std::string_view name, text;
  };
  // Escaped characters that would otherwise act as syntax. The escaped blank is a move one space
  // wide, not glue, so a line neither breaks nor stretches there; its empty second argument reads
  // as 0. The escaped brace goes through \char, which sets code 123 without opening a group.
  static constexpr Builtin kBuiltins[] = {
      {" ", "\\movexy{1sp}{}"}, {"\\", "\\newline"}, {"{", "\\char{123}"}, {"}", "\\char{125}"},
      {"_", "\\char{95}"},      {"^", "\\char{94}"}, {"$", "\\char{36}"},
  };
  // Defined whether or not load_inittex succeeded, since its result is not tested.
  for (const Builtin& b : kBuiltins) m_defs.define_macro(b.name, b.text, 0);
}

// ---------------------------------------------------------------------------------------
// inittex.ini

// The path of inittex.ini after a message about it, on lines of its own, so that a long one is
// shown whole.
void Typesetter::report_inittex_path(const std::string& path) {
  const std::string named = "{" + path + "}";
  for (std::size_t at = 0; at < named.size(); at += kPathPiece)
    m_messages.emit_message("%s\n", named.substr(at, kPathPiece).c_str());
}

bool Typesetter::save_inittex() {
  std::vector<std::string> skipped;
  std::vector<std::uint8_t> image = encode_inittex(m_defs, skipped);
  // Definitions the encoder could not store are named one by one and the rest is still written, so
  // a true result does not mean that everything was saved.
  for (const std::string& name : skipped) m_messages.emit_message(msg::kNotSaved, name.c_str());

  // Written under a private temporary name beside it and renamed over it when complete.
  platform::FileSystem& files = m_files.files;
  platform::OutputFile out(files);
  const std::string target = m_files.paths.exe_path(inittex::kFileName);
  if (!out.open(files.resolve(target))) {
    m_messages.emit_message("%s", msg::kNoInittex);
    m_files.console.print("{" + target + "}\n");
    m_files.console.print_reason("Reason", out.error_number());
    return false;
  }
  out.write(image.data(), image.size());
  if (!out.commit()) {
    m_messages.emit_message("%s", msg::kSaveFailed);
    m_files.console.print_reason("Reason", out.error_number());
    return false;
  }
  return true;
}

// Reads the whole file into memory, decodes it into a copy and replaces m_defs only at the end;
// each false return leaves the definitions as they were.
bool Typesetter::load_inittex() {
  const std::string path = m_files.paths.exe_path(inittex::kFileName);
  int error = 0;
  platform::File file = m_files.files.open_read(path, error);
  if (!file.is_open()) {
    m_messages.emit_message("%s", msg::kNoInittex);
    // The file and the reason on the console.
    m_files.console.print("{" + path + "}\n");
    m_files.console.print_reason("Reason", error);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[4096];
  std::size_t n = 0;
  // The limit is tested before each read, so at most one block beyond it is held. A file of
  // exactly the limit is read once more, yields nothing and passes; one byte more takes the size
  // over the limit and is refused below.
  while (bytes.size() <= inittex::kMaxFileBytes &&
         (n = std::fread(block, 1, sizeof block, file.stream())) > 0)
    bytes.insert(bytes.end(), block, block + n);
  // Closed before the size and the contents are judged, so none of the returns below has to do it.
  m_files.files.close(file);
  if (bytes.size() > inittex::kMaxFileBytes) {
    m_messages.emit_message(msg::kInittexTooLarge, inittex::kMaxFileBytes);
    report_inittex_path(path);
    return false;
  }

  // Decoding can fail partway, and a copy keeps half-read definitions out of m_defs.
  TexDefinitions staged = m_defs;
  if (!decode_inittex(bytes, staged)) {
    m_messages.emit_message("%s", msg::kDamagedInittex);
    report_inittex_path(path);
    return false;
  }
  m_defs = std::move(staged);
  return true;
}

// ---------------------------------------------------------------------------------------
// Macro expansion.

bool Typesetter::scan_name(std::string_view text, std::size_t& pos, std::string& name) {
  // Called with pos just after the escape. A first byte that is not a letter is a whole name by
  // itself and the blanks after it are kept; a letter starts a word that runs on over bytes of the
  // letter category. False means only that the name was too long, and both callers then give up
  // the text.
  name.clear();
  // An escape at the very end gives an empty name, which is not a failure.
  if (pos >= text.size() || text[pos] == 0) return true;
  const auto first = static_cast<unsigned char>(text[pos]);
  if (!is_letter(first)) {
    name.push_back(static_cast<char>(first));
    ++pos;
    return true;
  }
  while (pos < text.size() && category(static_cast<unsigned char>(text[pos])) == kLetter) {
    // Tested before the letter is added: a name of exactly kNameLetters letters passes and the
    // next letter fails.
    if (static_cast<int>(name.size()) >= kNameLetters) {
      m_messages.emit_message(msg::kNameTooLong, kNameLetters, name.c_str());
      return false;
    }
    name.push_back(text[pos++]);
  }
  // Blanks that end a control word belong to it, so no glue comes from the blank in \hfill x. The
  // zero test is needed because the zero byte has the space category too.
  while (pos < text.size() && text[pos] != 0 && category(static_cast<unsigned char>(text[pos])) == kSpace)
    ++pos;
  return true;
}

// Each argument is a braced group without its outer braces, a control sequence, or a single byte.
// From {a{b}c}d two arguments come out as a{b}c and d. Blanks between arguments are not skipped: a
// blank there is an argument itself. On success there are always n entries, with empty strings for
// those the text ran out before.
bool Typesetter::parse_args(std::string_view text, std::size_t& pos, int n,
                            std::vector<std::string>& args, bool keep_escape) {
  args.clear();
  // leading_number and code_value copy arguments into buffers of kArgumentBytes + 1, so an
  // argument that passes this limit is not cut there.
  const std::size_t limit = kArgumentBytes - 1;
  auto at_end = [&] { return pos >= text.size() || text[pos] == 0; };
  for (int i = 0; i < n; ++i) {
    std::string arg;
    while (!at_end() && category(static_cast<unsigned char>(text[pos])) == kIgnored) ++pos;
    if (!at_end()) {
      const auto b = static_cast<unsigned char>(text[pos]);
      if (category(b) == kBeginGroup) {
        int depth = 1;
        ++pos;
        while (!at_end()) {
          const std::uint8_t cat = category(static_cast<unsigned char>(text[pos]));
          if (cat == kBeginGroup) ++depth;
          // The depth goes down only at an end-group byte. Inner braces are kept in the argument,
          // while the one that brings the depth to 0 is passed over and dropped. A group that is
          // never closed runs to the end of the text.
          if (cat == kEndGroup && --depth == 0) {
            ++pos;
            break;
          }
          arg.push_back(text[pos++]);
        }
      } else if (category(b) == kEscape) {
        // Macro arguments and the text of a super- or subscript are read again later and need the
        // escape to stay a control sequence. Without keep_escape \foo yields foo, the bare name
        // that \def and \mathchardef store.
        if (keep_escape) arg.push_back(text[pos]);
        ++pos;
        // The blanks after the word are left in the text here, unlike in scan_name.
        if (!at_end() && is_letter(static_cast<unsigned char>(text[pos]))) {
          while (!at_end() && category(static_cast<unsigned char>(text[pos])) == kLetter)
            arg.push_back(text[pos++]);
        } else if (!at_end()) {
          arg.push_back(text[pos++]);
        }
      } else {
        arg.push_back(text[pos++]);
      }
    }
    if (arg.size() > limit) {
      m_messages.emit_message(msg::kArgumentTooLong, static_cast<int>(limit));
      return false;
    }
    args.push_back(std::move(arg));
  }
  return true;
}

// Copies the macro's text and puts argument k in place of #k: #1+#2 with a and b gives a+b. The
// arguments are inserted as they are, so a # inside one is not taken for a marker.
bool Typesetter::replace_arguments(const TexMacro& macro, const std::vector<std::string>& args,
                                   std::string& out) {
  out.clear();
  const std::string& t = macro.text;
  if (t.find('#') == std::string::npos) {
    out = t;
  } else {
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '#') {
        out.push_back(t[i]);
        continue;
      }
      if (i + 1 >= t.size()) break;  // a # at the end is dropped
      // The byte after # is consumed whatever it is. A marker beyond the macro's argument count,
      // or a byte that is no digit, therefore disappears together with its #.
      const char d = t[++i];
      const int k = d - '0';
      if (k >= 1 && k <= macro.arguments && k <= static_cast<int>(args.size()))
        out += args[static_cast<std::size_t>(k - 1)];
    }
  }
  if (out.size() > kReplacementBytes - 1) {
    m_messages.emit_message(msg::kReplacementTooLong, macro.name.c_str());
    return false;
  }
  return true;
}

namespace {

// Whether `s` ends in a control word: letters (no more than a name holds) after an escape
// that is not itself escaped.
bool ends_in_control_word(std::string_view s) {
  // Walks back over the letters, then counts the escapes in front of them. One escape before abc
  // makes a control word; with two, the second is itself escaped and abc is plain text, so only an
  // odd count qualifies.
  std::size_t i = s.size();
  while (i > 0 && is_letter(static_cast<unsigned char>(s[i - 1]))) {
    // More letters than a name can hold cannot be a control word, and stopping here keeps the walk
    // short in long runs of letters.
    if (s.size() - i > static_cast<std::size_t>(Typesetter::kNameLetters)) return false;
    --i;
  }
  if (i == s.size()) return false;
  std::size_t escapes = 0;
  while (i > 0 && s[i - 1] == '\\') {
    --i;
    ++escapes;
  }
  return escapes % 2 == 1;
}

}  // namespace

// Works from left to right at p. A replacement is written over the call and p stays put, so macros
// inside the replacement are expanded in turn; p moves on only past bytes that need nothing more.
// Control sequences that are not macros stay in the text for control_sequence to run. When it
// returns false, out may hold half-expanded text and must not be used.
bool Typesetter::expand_macros(std::string_view text, std::string& out, std::size_t limit) {
  const std::size_t capacity = limit - 1;  // room for the terminating zero
  const std::size_t end = std::min(text.find('\0'), text.size());
  if (end > capacity) {
    m_messages.emit_message(msg::kExpansionTooLong, static_cast<int>(capacity));
    return false;
  }
  // `out` holds the text still being expanded from `p` on; what lies before p is finished and
  // is moved to `done` now and then, so that a replacement only moves the rest of the text.
  std::string done;
  out.assign(text.substr(0, end));
  std::size_t p = 0;
  auto finish_some = [&] {
    // Moving text out costs a shift of the rest, so it waits until a sizeable piece is finished.
    if (p < kFinishedPiece) return;
    const auto last = static_cast<unsigned char>(out[p - 1]);
    // ends_in_control_word looks back from p in out only. Cutting after a letter or an escape
    // could hide a control word from it, so such a cut waits for a later byte.
    if (is_letter(last) || category(last) == kEscape) return;
    done.append(out, 0, p);
    out.erase(0, p);
    p = 0;
  };
  int in_a_row = 0;  // replacements since p last moved on
  bool in_math = false;  // between \( and \)
  long total = 0;
  // Two counters catch runaway macros. in_a_row stops one that keeps replacing itself in place. A
  // macro whose text is x\a under the name a resets in_a_row at each x, so total counts on
  // regardless; its limit grows with the length of the text, to let long texts use many macros.
  const long total_limit = kMaxExpansions + static_cast<long>(kExpansionsPerByte) * static_cast<long>(end);
  std::string name, replacement;
  std::vector<std::string> args;
  // Replaces out[p, q) by `text`, keeping a control word before p or at the end of `text`
  // apart from letters after it.
  auto replace = [&](std::size_t q, std::string_view with) {
    std::string piece;
    // (an empty replacement brings the letters after it next to the control word)
    const char first = !with.empty() ? with[0] : q < out.size() ? out[q] : '\0';
    // If \foo stands for abc, replacing it in \hfill\foo would leave \hfillabc, a different name;
    // the boundary byte goes in between.
    const bool joins_before = is_letter(static_cast<unsigned char>(first)) &&
                              ends_in_control_word(std::string_view(out).substr(0, p));
    if (joins_before) piece.push_back(static_cast<char>(kBoundaryByte));
    piece.append(with);
    // The same at the other end: an escaped backslash followed by abc becomes \newline, the
    // boundary byte, then abc.
    if (q < out.size() && is_letter(static_cast<unsigned char>(out[q])) && ends_in_control_word(with))
      piece.push_back(static_cast<char>(kBoundaryByte));
    // Counts the finished part too and is tested before the change, so done and out together never
    // exceed the capacity.
    if (done.size() + out.size() - (q - p) + piece.size() > capacity) {
      m_messages.emit_message(msg::kExpansionTooLong, static_cast<int>(capacity));
      return false;
    }
    out.replace(p, q - p, piece);
    return true;
  };
  while (p < out.size()) {
    if (in_a_row > kMaxExpansions || total > total_limit) {
      m_messages.emit_message("%s", msg::kLoop);
      return false;
    }
    const auto b = static_cast<unsigned char>(out[p]);
    if (category(b) == kEscape) {
      std::size_t q = p + 1;
      // q ends up after the name and the blanks that belong to it, which is where a macro's
      // arguments begin.
      if (!scan_name(out, q, name)) return false;
      const TexMacro* macro = m_defs.find_macro(name);
      // Inside a formula, math mode's own \sum, \int, \quad, \ne ... go before the standard
      // definitions' macros of these names for ordinary text.
      if (macro && in_math && MathSetter::overrides_macro(name)) macro = nullptr;
      if (macro) {
        ++in_a_row;
        ++total;
        // The arguments go back into the text to be scanned again, so their escapes are kept.
        if (!parse_args(out, q, macro->arguments, args, true)) return false;
        if (!replace_arguments(*macro, args, replacement)) return false;
        if (!replace(q, replacement)) return false;
        continue;
      }
      // Not a macro: the name is passed whole, so that no character definition is applied
      // inside it.
      p = q;
      // Tracked so that the test above applies only inside a formula. The two names are seen here
      // only while no macro bears them.
      if (name == "(") in_math = true;
      if (name == ")") in_math = false;
      in_a_row = 0;
      finish_some();
      continue;
    }
    // A character definition is applied to a bare byte and its text is scanned again. One that
    // contains its own byte at the front never lets p move on and ends at the loop message. Escape
    // bytes are handled above and never get here.
    if (const std::string* def = m_defs.chardef(b)) {
      ++in_a_row;
      ++total;
      if (!replace(p + 1, *def)) return false;
      continue;
    }
    ++p;
    in_a_row = 0;
    finish_some();
  }
  if (!done.empty()) out.insert(0, done);
  return true;
}

// ---------------------------------------------------------------------------------------
// Conversion.

const FontEntry* Typesetter::metrics_of(int font) {
  // Loads the metrics if needed and returns null when the font has none. The callers that need a
  // number then use zero or default metrics, so a text with a font without metrics is still
  // converted.
  m_fonts.ensure_font_metrics(font);
  const FontEntry* entry = m_fonts.font_entry(font);
  return entry && entry->metrics ? entry : nullptr;
}

// The width for a text height of 1; callers multiply by the height in force. The mask keeps the
// index within 256 entries whatever code is passed.
double Typesetter::char_width(int font, int code) {
  const FontEntry* entry = metrics_of(font);
  return entry ? entry->metrics[code & 0xFF].width : 0.0;
}

// Wraps the result of a put call, which has already run when this is entered. The first entry that
// does not fit is reported and stops the text; m_stopped keeps later failures silent. The result
// is passed through so that calls can be chained with &&.
bool Typesetter::emit(Conversion& c, bool fitted) {
  if (!fitted && !m_stopped) {
    m_messages.emit_message(msg::kPcodeTooLong, c.out.capacity());
    stop_text();
  }
  return fitted;
}

// A number with sp is in spaces of the current font at the current height, with em in kEmFactor
// parts of the height, and without a unit is taken as it stands. Because the current font and
// height count, the same argument can give different lengths at different places in a text.
double Typesetter::length_value(std::string_view s) {
  const double v = leading_number(s);
  if (s.find("sp") != std::string_view::npos) {
    const FontEntry* entry = metrics_of(m_p_fnt);
    return v * (entry ? entry->header.space : 0.0) * m_p_hei;
  }
  if (s.find("em") != std::string_view::npos) return v * m_p_hei * kEmFactor;
  return v;
}

// A leading $ makes the number hexadecimal: $41 gives 65, while 41 gives 41. Text without a number
// gives 0.
int Typesetter::code_value(std::string_view s) {
  char buffer[kArgumentBytes + 1];
  const bool hex = !s.empty() && s[0] == '$';
  if (hex) s.remove_prefix(1);
  const std::size_t n = std::min(s.size(), sizeof buffer - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
  return static_cast<int>(std::strtol(buffer, nullptr, hex ? 16 : 10));
}

// Turns expanded text into entries, starting from the current m_p_hei and m_p_fnt and leaving them
// as the text last set them. It returns false when the text was stopped, and out then keeps the
// entries made up to that point, which script and TEXT_BLOCK still use.
bool Typesetter::text_to_pcode(std::string_view text, TextPcode& out) {
  Conversion c{text, 0, out};
  m_stopped = false;
  // The layout and drawing passes start with a height of 1, so the real one must come before any
  // character.
  emit(c, out.put_height(m_p_hei));
  while (!m_stopped && c.pos < text.size() && text[c.pos] != 0) {
    const auto b = static_cast<unsigned char>(text[c.pos]);
    const std::uint8_t cat = category(b);
    if (cat == kIgnored) {
      ++c.pos;
      continue;
    }
    // Cleared by anything but a space or an ignored byte, so a run of blanks gives one glue, even
    // with a boundary byte inside it.
    if (cat != kSpace) c.space = false;
    switch (cat) {
      case kLetter:
      case kOther:
        ++c.pos;
        put_character(c, b);
        break;
      case kSpace: {
        ++c.pos;
        if (c.space) break;
        const FontEntry* entry = metrics_of(m_p_fnt);
        const FontMetricHeader h = entry ? entry->header : FontMetricHeader{};
        // All three parts scale with the height, but m_stretch, set by \setstretch, applies to the
        // stretch only.
        emit(c, out.put_glue(h.space * m_p_hei, h.stretch * m_p_hei * kGlueFactor * m_stretch,
                             h.shrink * m_p_hei * kGlueFactor));
        c.space = true;
        break;
      }
      case kLineBreak:
        ++c.pos;
        emit(c, out.put_newline());
        break;
      case kEscape:
        ++c.pos;
        control_sequence(c);
        break;
      case kBeginGroup:
        ++c.pos;
        // The stack has a fixed size, so the level is checked before it is used as an index.
        if (c.groups >= kGroupLevels) {
          m_messages.emit_message(msg::kTooManyGroups, kGroupLevels);
          stop_text();
          break;
        }
        // Only height and font are local to a group. Definitions, line spacing and the stretch
        // factor set inside it stay in force after its end.
        c.group_stack[static_cast<std::size_t>(c.groups++)] = {m_p_hei, m_p_fnt};
        break;
      case kEndGroup:
        ++c.pos;
        if (c.groups == 0) {
          // The text from the surplus brace on is shown first, to help find the place.
          std::string rest(text.substr(c.pos - 1));
          m_messages.emit_message("%s\n", rest.c_str());
          m_messages.emit_message("%s", msg::kTooManyEnds);
          stop_text();
          break;
        }
        --c.groups;
        m_p_hei = c.group_stack[static_cast<std::size_t>(c.groups)].first;
        m_p_fnt = c.group_stack[static_cast<std::size_t>(c.groups)].second;
        metrics_of(m_p_fnt);
        // The height needs an entry of its own, while the font does not, as each character entry
        // carries its font.
        emit(c, out.put_height(m_p_hei));
        break;
      case kParagraph:
        ++c.pos;
        emit(c, out.put_paragraph());
        break;
      default:
        ++c.pos;
        break;
    }
  }
  return !m_stopped;
}

// A character with the ligatures it forms with the characters after it and its kern.
void Typesetter::put_character(Conversion& c, unsigned char byte) {
  int ch = m_value[byte];
  double kern = 0;
  metrics_of(m_p_fnt);
  while (c.pos < c.text.size() && c.text[c.pos] != 0) {
    const auto next = static_cast<unsigned char>(c.text[c.pos]);
    const std::uint8_t cat = category(next);
    // Only a letter or other byte directly behind takes part; a brace, an escape or a boundary
    // byte in between prevents both ligature and kern.
    if (cat != kLetter && cat != kOther) break;
    const int value = m_value[next];
    if (m_fonts.find_ligature(m_p_fnt, ch, value) != 0) {
      ++c.pos;
      continue;
    }
    // The kern is added to this character's advance, so it shifts the next character, which is
    // left in the text for its own turn.
    kern = m_fonts.find_kern(m_p_fnt, ch, value);
    break;
  }
  emit(c, c.out.put_char(m_p_fnt, ch, (char_width(m_p_fnt, ch) + kern) * m_p_hei));
}

// Looks among the primitives, then the defined math characters, then the math setter's commands,
// so a primitive's name cannot be taken over by \mathchardef. Macros are not looked up, since
// expand_macros has replaced them before. An unknown name is reported and skipped, and the text
// goes on.
void Typesetter::control_sequence(Conversion& c) {
  std::string name;
  if (!scan_name(c.text, c.pos, name)) {
    stop_text();
    return;
  }
  if (const Primitive* p = find_primitive(name)) {
    (this->*(p->run))(c, p->number);
    return;
  }
  if (std::optional<int> code = m_defs.find_mathchar(name)) {
    mathchar(c, *code);
    return;
  }
  if (MathSetter::is_math_command(name)) {
    math_command(c, name);
    return;
  }
  m_messages.emit_message(msg::kUnrecognized, name.c_str());
}

void Typesetter::p_math(Conversion& c, int) {
  // A formula may be broken across lines only in a block that fills a given width, and never
  // inside a super- or subscript.
  emit_math(c, m_math.set(c.text, c.pos, m_p_hei, {}, m_math_breaks && m_fragment_depth == 0));
}

// Handlers receive only the number, so the name is found by searching the table. Each primitive
// run through here needs a number of its own, or it would be set once for every entry that shares
// it.
void Typesetter::p_math_command(Conversion& c, int number) {
  for (const Primitive& p : kPrimitives)
    if (p.number == number) math_command(c, std::string(p.name));
}

void Typesetter::math_command(Conversion& c, const std::string& name) {
  emit_math(c, m_math.set(c.text, c.pos, m_p_hei, name));
}

// Writes a finished formula as entries. Items have positions relative to the formula's start; x, y
// and h follow where the entries written so far leave the pen and the height, so that moves and
// height changes appear only where needed.
void Typesetter::emit_math(Conversion& c, const MathBox& box) {
  double x = 0, y = 0, h = m_p_hei;
  auto move_to = [&](double to_x, double to_y) {
    if (std::fabs(to_x - x) > 1e-9 || std::fabs(to_y - y) > 1e-9)
      emit(c, c.out.put_move(to_x - x, to_y - y));
    x = to_x;
    y = to_y;
  };
  std::size_t next_break = 0;
  for (std::size_t i = 0; i < box.items.size(); ++i) {
    // A break point: glue of the space's width and no stretch, on the baseline.
    for (; next_break < box.breaks.size() && box.breaks[next_break].item == i; ++next_break) {
      const MathBreak& b = box.breaks[next_break];
      move_to(b.x, 0);
      emit(c, c.out.put_glue(b.space, 0, 0));
      // Glue moves the pen as well. As the moves after it are relative, the rest of the formula
      // keeps its spacing when the line is broken here.
      x += b.space;
    }
    const MathItem& item = box.items[i];
    move_to(item.x, item.y);
    // A rule does not advance the pen in layout or drawing, so x stays as it is.
    if (item.rule) {
      emit(c, c.out.put_rule(item.width, item.height));
      continue;
    }
    if (item.em != h) {
      h = item.em;
      emit(c, c.out.put_height(h));
    }
    const double width = char_width(item.font, item.code) * h;
    emit(c, c.out.put_char(item.font, item.code, width));
    x += width;
  }
  // Ends on the baseline at the formula's full width, whatever item came last, so that following
  // text starts there.
  move_to(box.width, 0);
  if (h != m_p_hei) emit(c, c.out.put_height(m_p_hei));
  // Lets a blank after the formula produce glue.
  c.space = false;
}

// A math character: its family's font at that family's scale of the math base height. In a
// super- or subscript the family's script (or script-script) size is used when it has a font.
void Typesetter::mathchar(Conversion& c, int code) {
  // The low byte is the character and the next four bits the family: 0x161 is character 0x61 of
  // family 1. Higher bits are ignored.
  const int ch = code & 0xFF;
  const int family = (code >> 8) & 0xF;
  const int size = std::min(m_fragment_depth, 2);
  MathFamilySize entry = m_defs.family(family, size);
  double scale = entry.scale;
  // No font for this script size: the family's text size is used, reduced once by kScriptScale for
  // a script and twice for a script-script.
  if (entry.font <= 0 && size > 0) {
    entry = m_defs.family(family, 0);
    scale = entry.scale * std::pow(kScriptScale, size);
  }
  if (entry.font <= 0 || entry.font > FontTable::kMaxFont) {
    m_messages.emit_message(msg::kNoFamilyFont, family);
    return;
  }
  const double saved = m_p_hei;
  // Based on the height given to draw_text or measure_text, so a \sethei in the text does not
  // change the size of math characters. The height entry is undone below.
  m_p_hei = scale * m_math_base_height;
  emit(c, c.out.put_height(m_p_hei));
  emit(c, c.out.put_char(entry.font, ch, char_width(entry.font, ch) * m_p_hei));
  m_p_hei = saved;
  emit(c, c.out.put_height(m_p_hei));
}

// Sets a piece of text into its own entries. It is re-entered through script when the piece has
// super- or subscripts of its own, and the depth counter both limits that recursion and tells
// mathchar which size to use.
bool Typesetter::typeset_fragment(std::string_view text, double width, TextPcode& out) {
  if (m_fragment_depth >= kMaxFragmentDepth) {
    m_messages.emit_message(msg::kScriptsTooDeep, kMaxFragmentDepth);
    return false;
  }
  if (!m_initialised) init_typesetter();
  std::string expanded;
  if (!expand_macros(text, expanded, kFragmentBytes)) return false;
  ++m_fragment_depth;
  const bool converted = text_to_pcode(expanded, out);
  --m_fragment_depth;
  if (!converted) return false;
  // Laying the piece out fixes all its glue, so wrap_pcode cannot break the surrounding line
  // inside it later.
  wrap_pcode(out, width == 0 ? kDefaultWidth : width);
  return true;
}

// sup and sub: the argument set on its own at 0.7 of the height, raised or lowered.
void Typesetter::script(Conversion& c, bool superscript) {
  if (!arguments(c, 1, true)) return;
  // Copied because m_args is shared, and setting the fragment can overwrite it with the arguments
  // of inner control sequences.
  const std::string arg = m_args[0];
  const double saved = m_p_hei;
  m_p_hei = saved * kScriptScale;
  TextPcode fragment(kFragmentWords);
  const bool ok = typeset_fragment(arg, 0, fragment);
  const double shift = superscript ? kSupRaise * m_p_hei : -kSubDrop * m_p_hei;
  // A fragment that stopped early is still shown as far as it got; the text itself is stopped
  // further down.
  if (ok || fragment.count() > 0) {
    // Chained so that nothing more is written once an entry does not fit. The second move undoes
    // the vertical shift only, so the text goes on to the right of the script.
    emit(c, c.out.put_move(0, shift)) && emit(c, c.out.append(fragment.words())) &&
        emit(c, c.out.put_move(0, -shift));
  }
  m_p_hei = saved;
  // The fragment brought height entries of its own, so the outer height has to be written again.
  emit(c, c.out.put_height(m_p_hei));
  if (!ok) stop_text();
}

// Fills m_args, which the next call overwrites: a caller that needs an argument after another call
// must copy it first. On failure the text is already stopped and the caller only has to return.
bool Typesetter::arguments(Conversion& c, int n, bool keep_escape) {
  if (!parse_args(c.text, c.pos, n, m_args, keep_escape)) {
    stop_text();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Primitives.

void Typesetter::p_not_implemented(Conversion&, int number) {
  // The arguments are not read, so a group that follows is set as ordinary text.
  m_messages.emit_message(msg::kNotImplemented, number);
}

// Sets a character by code in the current font, past the value table, ligatures and kerns. A code
// outside 0 to 255 is reported and left out, and the text goes on.
void Typesetter::p_char(Conversion& c, int) {
  if (!arguments(c, 1)) return;
  const int code = code_value(m_args[0]);
  if (code < 0 || code > 255) {
    m_messages.emit_message(msg::kBadCharCode, m_args[0].c_str());
    return;
  }
  emit(c, c.out.put_char(m_p_fnt, code, char_width(m_p_fnt, code) * m_p_hei));
}

// Only the first byte of the first argument counts. Definitions are applied by expand_macros,
// which has finished with this text by now, so this one affects texts expanded later.
void Typesetter::p_chardef(Conversion& c, int) {
  if (!arguments(c, 2)) return;
  if (m_args[0].empty()) return;
  m_defs.define_chardef(static_cast<unsigned char>(m_args[0][0]), m_args[1]);
}

// Reads the name, the argument markers and the text: \def\foo#1#2{#1-#2} defines foo with two
// arguments. It runs during conversion, after the whole text has been expanded, so the macro works
// from the next expansion on, and macros already known have been replaced in the text it stores.
void Typesetter::p_def(Conversion& c, int) {
  if (!arguments(c, 1)) return;
  const std::string name = m_args[0];
  int count = 0;
  bool bad_marker = false;
  while (c.pos < c.text.size() && c.text[c.pos] == '#') {
    ++c.pos;
    if (c.pos < c.text.size()) {
      const int d = c.text[c.pos] - '0';
      if (d >= 1 && d <= kMaxMacroArguments) {
        // The highest digit decides, so #2 alone declares two arguments. A # directly before the
        // opening brace is skipped without a message.
        count = std::max(count, d);
        ++c.pos;
      } else if (c.text[c.pos] != '{') {
        // #9, #0 or # and a letter: no argument marker. The macro is left undefined rather
        // than taking the byte after the marker for its text.
        m_messages.emit_message(msg::kBadArgumentMarker, c.text[c.pos], name.c_str());
        bad_marker = true;
        ++c.pos;
      }
    }
  }
  // Read even after a bad marker, so that the macro's text is consumed and not typeset.
  if (!arguments(c, 1)) return;
  if (bad_marker) return;
  if (name.empty()) {
    m_messages.emit_message("%s", msg::kNoMacroName);
    return;
  }
  if (static_cast<int>(name.size()) > kNameLetters) {
    m_messages.emit_message(msg::kNameTooLong, kNameLetters, name.c_str());
    return;
  }
  m_defs.define_macro(name, m_args[0], count);
}

// mathcode and delcode: an entry of the math-code table (characters 0 to 127).
void Typesetter::p_mathcode(Conversion& c, int) {
  if (!arguments(c, 2)) return;
  if (m_args[0].empty()) return;
  m_defs.set_mathcode(static_cast<unsigned char>(m_args[0][0]), code_value(m_args[1]));
}

// The natural width of 0 is what tells SET_GLUE that this glue takes up the free space of a line.
void Typesetter::p_hfill(Conversion& c, int) {
  emit(c, c.out.put_glue(0, kHfill * m_p_hei, kHfill * m_p_hei));
}

// Extra distance for the allowance between lines in wrap_pcode. TEXT_BLOCK does not reset it,
// unlike the line and paragraph skips.
void Typesetter::p_linegap(Conversion& c, int) {
  if (arguments(c, 1)) m_linegap = length_value(m_args[0]);
}
// A factor that wrap_pcode multiplies by the text height. Layout runs after the whole text is
// converted, so the last value given applies to all its lines.
void Typesetter::p_lineskip(Conversion& c, int) {
  if (arguments(c, 1)) m_lineskip = length_value(m_args[0]);
}
void Typesetter::p_parskip(Conversion& c, int) {
  if (arguments(c, 1)) m_parskip = length_value(m_args[0]);
}
// Affects only blanks converted after it, as the stretch is worked out when the glue is written.
void Typesetter::p_setstretch(Conversion& c, int) {
  if (arguments(c, 1)) m_stretch = length_value(m_args[0]);
}

void Typesetter::p_mathchar(Conversion& c, int) {
  if (arguments(c, 1)) mathchar(c, code_value(m_args[0]));
}

// Found by control_sequence during conversion, so unlike a macro the name can be used later in the
// same text.
void Typesetter::p_mathchardef(Conversion& c, int) {
  if (!arguments(c, 2)) return;
  if (m_args[0].empty()) {
    m_messages.emit_message("%s", msg::kNoMacroName);
    return;
  }
  if (static_cast<int>(m_args[0].size()) > kNameLetters) {
    m_messages.emit_message(msg::kNameTooLong, kNameLetters, m_args[0].c_str());
    return;
  }
  m_defs.define_mathchar(m_args[0], code_value(m_args[1]));
}

void Typesetter::p_movexy(Conversion& c, int) {
  if (!arguments(c, 2)) return;
  const double dx = length_value(m_args[0]);
  const double dy = length_value(m_args[1]);
  emit(c, c.out.put_move(dx, dy));
}

void Typesetter::p_newline(Conversion& c, int) { emit(c, c.out.put_newline()); }

// Saves the definitions as they stand at this point of the text, including those made earlier in
// it.
void Typesetter::p_presave(Conversion&, int) {
  m_messages.emit_message("%s", msg::kSaving);
  save_inittex();
}

// The pen stays at the rule's corner; a \movexy is needed to continue beyond it.
void Typesetter::p_rule(Conversion& c, int) {
  if (!arguments(c, 2)) return;
  const double w = length_value(m_args[0]);
  const double h = length_value(m_args[1]);
  emit(c, c.out.put_rule(w, h));
}

void Typesetter::p_setfont(Conversion& c, int) {
  if (!arguments(c, 1)) return;
  m_p_fnt = m_fonts.cvtfont(m_args[0]);
  metrics_of(m_p_fnt);
}

// The argument is measured before the height changes, so em and sp refer to the old height.
void Typesetter::p_sethei(Conversion& c, int) {
  if (!arguments(c, 1)) return;
  const double h = length_value(m_args[0]);
  emit(c, c.out.put_height(h));
  m_p_hei = h;
}

// tfont, sfont and ssfont: the text, script and script-script size of a family.
void Typesetter::p_family(Conversion& c, int number) {
  if (!arguments(c, 3)) return;
  int family = static_cast<int>(leading_number(m_args[0]));
  // A family outside 0 to 15 is replaced by 1, which keeps the index in range.
  if (family > 15 || family < 0) family = 1;
  const int font = m_fonts.cvtfont(m_args[1]);
  const double scale = length_value(m_args[2]);
  // The primitive's number in kPrimitives selects the size, so these numbers and the table must
  // change together.
  const int size = number == 24 ? 0 : number == 20 ? 1 : 2;
  m_defs.set_family(family, size, font, scale);
}

void Typesetter::p_sub(Conversion& c, int) { script(c, false); }
void Typesetter::p_sup(Conversion& c, int) { script(c, true); }

}  // namespace kvel
