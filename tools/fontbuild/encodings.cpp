/*
 * Works out which glyph names each of the 256 character codes may take, either from the fixed
 * table here or from an encoding vector read from a file. Both ways fill the same Encoding, in
 * which an empty list means that the code has no glyph. FontBuilder::build walks each list and
 * takes the first name that the font has, so the order of alternatives matters. A separate ranking
 * of the codes tells the builder which glyphs it may drop when the data grows too large. The
 * functions share no state and can be called in any order.
 */
#include "encodings.h"

#include <fstream>
#include <sstream>

namespace kvel::fontbuild {

namespace {

// One entry per code, alternatives separated by '|', "" for none.
constexpr std::array<const char*, 256> kTextNames = {
    // 0-31: TeX's OT1 extras; code 0 holds no glyph (the vector file's index word 0 is the
    // length of its glyph data), so Gamma goes to 129, a code that code page 1252 leaves free.
    "", "Delta", "Theta", "Lambda", "Xi", "Pi", "Sigma", "Upsilon", "Phi", "Psi", "Omega",
    "ff", "fi", "fl", "ffi", "ffl", "dotlessi", "dotlessj|uni0237", "grave", "acute", "caron",
    "breve", "macron", "ring", "cedilla", "germandbls", "ae", "oe", "oslash", "AE", "OE",
    "Oslash",
    // 32-127: printable ASCII.
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero",
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
    "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F",
    "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
    "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "dieresis",
    // 128-159: code page 1252.
    "Euro|euro", "Gamma", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger",
    "daggerdbl", "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "", "Zcaron", "",
    "", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash",
    "emdash", "tilde", "trademark", "scaron", "guilsinglright", "oe", "", "zcaron",
    "Ydieresis",
    // 160-191.
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen",
    "registered", "macron", "degree", "plusminus", "twosuperior", "threesuperior", "acute",
    "mu|uni00B5|micro", "paragraph", "periodcentered", "cedilla", "onesuperior",
    "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    // 192-255.
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex",
    "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis",
    "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn",
    "germandbls", "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae",
    "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute",
    "icircumflex", "idieresis", "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde",
    "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute",
    "thorn", "ydieresis",
};

// The alternatives of one entry.
std::vector<std::string> split_names(const std::string& entry) {
  // `dotlessj|uni0237` gives two names in that order. An empty entry gives an empty list, since
  // the first getline already finds nothing.
  std::vector<std::string> names;
  std::stringstream parts(entry);
  std::string name;
  while (std::getline(parts, name, '|'))
    if (!name.empty()) names.push_back(name);
  return names;
}

}  // namespace

// text_encoding: the table above, alternatives split.
Encoding text_encoding() {
  Encoding encoding;
  // The table and the encoding both have 256 entries, so the index serves for both.
  for (std::size_t code = 0; code < encoding.size(); ++code)
    encoding[code] = split_names(kTextNames[code]);
  return encoding;
}

// read_enc_file: the vector's names in order; .notdef is no glyph.
bool read_enc_file(const std::string& path, Encoding& encoding, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // The names between '[' and ']', each starting with '/'; '%' starts a comment.
  std::string text, line;
  // The lines are joined so that a vector may run over many of them. The added space keeps the
  // last name of one line apart from the first of the next: `/A` and `/B` must not become `/A/B`.
  while (std::getline(in, line)) {
    // Comments go before the brackets are looked for, so a bracket inside a comment cannot open or
    // close the vector.
    auto comment = line.find('%');
    if (comment != std::string::npos) line.erase(comment);
    text += line + ' ';
  }
  auto open = text.find('[');
  auto close = text.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close < open) {
    error = "no encoding vector in " + path;
    return false;
  }
  // Only what lies strictly between the brackets: with `[` at 10 and `]` at 50, the 39 characters
  // from 11 on.
  std::stringstream words(text.substr(open + 1, close - open - 1));
  std::string word;
  std::size_t code = 0;
  // Cleared only now, so a failure above leaves the caller's encoding as it was, while a vector of
  // fewer than 256 names leaves the remaining codes empty.
  encoding = {};
  // Names beyond the 256th are ignored.
  while (words >> word && code < encoding.size()) {
    // A word without a slash uses up no code, so the names after it keep their places.
    if (word.empty() || word[0] != '/') continue;
    std::string name = word.substr(1);
    // `.notdef` leaves its code empty but still counts: in `/.notdef /A` the A goes to code 1.
    if (name != ".notdef") encoding[code] = {name};
    ++code;
  }
  return true;
}

// text_code_priority: ASCII and the accented letters, then signs and TeX extras.
int text_code_priority(int code) {
  // Code 127, the dieresis, lies outside this range and ranks 1 with the other TeX extras.
  if (code >= 32 && code <= 126) return 2;
  // 215 and 247 are the multiply and divide signs among the letters, so é at 233 ranks 2 and 215
  // ranks 1. There is no upper bound: the caller passes codes up to 255.
  if (code >= 192 && code != 215 && code != 247) return 2;
  return 1;
}

}  // namespace kvel::fontbuild
