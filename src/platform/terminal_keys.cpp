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

}  // namespace kvel::platform
