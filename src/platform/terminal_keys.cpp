#include "platform/terminal_keys.h"

#include <cstddef>
#include <string_view>

namespace kvel::platform {

namespace {

struct Ss3Key {
  char final;
  BiosKey key;
};

// The keypad in application mode (VT100 / xterm), then the cursor and function keys that
// some terminals send as SS3.
const Ss3Key kSs3Keys[] = {
    {'m', BiosKey{scan::kKeypadMinus, '-', 0}},
    {'M', BiosKey{scan::kEnter, 13, 0}},
    {'k', key_for_char('+')}, {'j', key_for_char('*')}, {'o', key_for_char('/')},
    {'l', key_for_char(',')}, {'n', key_for_char('.')}, {'X', key_for_char('=')},
    {'p', key_for_char('0')}, {'q', key_for_char('1')}, {'r', key_for_char('2')},
    {'s', key_for_char('3')}, {'t', key_for_char('4')}, {'u', key_for_char('5')},
    {'v', key_for_char('6')}, {'w', key_for_char('7')}, {'x', key_for_char('8')},
    {'y', key_for_char('9')},
    {'A', special_key(scan::kUp)},   {'B', special_key(scan::kDown)},
    {'C', special_key(scan::kRight)}, {'D', special_key(scan::kLeft)},
    {'H', special_key(scan::kHome)}, {'F', special_key(scan::kEnd)},
    {'P', special_key(scan::kF1)},   {'Q', special_key(scan::kF2)},
    {'R', special_key(scan::kF3)},   {'S', special_key(scan::kF4)},
};

// Stand-ins for code page 437 characters 128-255, sixteen to a line.
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"   // 128 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"   // 144 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--?\?!<>"   // 160 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "###|++++++|+++++"   // 176 shades, single and double lines
    "++++-++++++++=++"   // 192 corners, ─ and ═
    "+++++++++++#####"   // 208 corners, blocks
    "asGpSsutFOOd8fen"   // 224 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><()/~o..vn2# ";  // 240 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ nbsp
static_assert(kHighStandIns.size() == 128);

constexpr std::uint8_t kFirstHigh = 128;
constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kHouse = 127;  // ⌂

}  // namespace

std::optional<BiosKey> csi_key(std::string_view parameters, char final) {
  // ESC [ 1 ; 5 A and the like: the modifiers after the semicolon do not change the key.
  std::string_view number = parameters.substr(0, parameters.find(';'));
  if (final != '~') {
    if (!number.empty() && number != "1") return std::nullopt;
    for (const Ss3Key& entry : kSs3Keys)
      if (entry.final == final && final >= 'A' && final <= 'S' && final != 'M') return entry.key;
    return std::nullopt;
  }
  struct Tilde {
    std::string_view number;
    std::uint8_t scan;
  };
  static constexpr Tilde kTildeKeys[] = {
      {"1", scan::kHome},  {"2", scan::kInsert}, {"3", scan::kDel},  {"4", scan::kEnd},
      {"5", scan::kPgUp},  {"6", scan::kPgDn},   {"7", scan::kHome}, {"8", scan::kEnd},
      {"11", scan::kF1},   {"12", scan::kF2},    {"13", scan::kF3},  {"14", scan::kF4},
      {"15", scan::kF5},   {"17", scan::kF6},    {"18", scan::kF7},  {"19", scan::kF8},
      {"20", scan::kF9},   {"21", scan::kF10},
  };
  for (const Tilde& entry : kTildeKeys)
    if (entry.number == number) return special_key(entry.scan);
  return std::nullopt;
}

std::optional<BiosKey> ss3_key(std::uint32_t final) {
  for (const Ss3Key& entry : kSs3Keys)
    if (static_cast<std::uint32_t>(static_cast<unsigned char>(entry.final)) == final)
      return entry.key;
  return std::nullopt;
}

char ascii_stand_in(std::uint8_t ch) {
  if (ch >= kFirstHigh) return kHighStandIns[static_cast<std::size_t>(ch - kFirstHigh)];
  if (ch == 0) return ' ';
  if (ch < kFirstPrintable || ch == kHouse) return '.';  // the glyphs of the control codes
  return static_cast<char>(ch);
}

namespace {

// PC colour index to the terminal's ANSI colour index.
constexpr short kAnsiForPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr int kFullColors = 16, kFullPairs = 256;
constexpr int kBasicColors = 8, kBasicPairs = 64;

}  // namespace

int color_mode_for(int colors, int pairs) {
  if (colors >= kFullColors && pairs >= kFullPairs) return kFullColors;
  if (colors >= kBasicColors && pairs >= kBasicPairs) return kBasicColors;
  return 0;
}

CellColors cell_colors(int mode, std::uint8_t foreground, std::uint8_t background) {
  CellColors colors;
  if (mode != kFullColors && mode != kBasicColors) return colors;
  int fg = foreground & 15, bg = background & 15;
  if (mode == kBasicColors) {
    colors.bold = fg >= 8;
    fg &= 7;
    bg &= 7;
  }
  if (fg == bg) {
    // A blank on the background; any other foreground makes a pair that is not pair 0.
    colors.blank = true;
    colors.bold = false;
    fg = bg == 0 ? 7 : 0;
  }
  colors.pair = static_cast<short>(bg * mode + fg);
  return colors;
}

PairColors pair_colors(int mode, short pair) {
  if ((mode != kFullColors && mode != kBasicColors) || pair < 1 || pair >= mode * mode) return {};
  return {kAnsiForPc[pair % mode], kAnsiForPc[pair / mode]};
}

}  // namespace kvel::platform
