#include "platform/keyboard.h"

#include <cctype>

namespace kvel::platform {

namespace {

// Scan codes of the main keyboard's keys for the ASCII characters 32-126 (US layout).
constexpr std::uint8_t kScanForAscii[95] = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10,                          // 0-9
    39, 39, 51, 13, 52, 53, 3,                                       // :;<=>?@
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,              // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,              // N-Z
    26, 43, 27, 7,  12, 41,                                          // [\]^_`
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,              // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,              // n-z
    26, 43, 27, 41};                                                 // {|}~

// Scan codes of the control characters 0-31 (Ctrl with a letter key, and the named keys).
constexpr std::uint8_t kScanForControl[32] = {
    3,  30, 48, 46, 32, 18, 33, 34, 35, 15, 36, 37, 38, 28, 49, 24,
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 1,  43, 27, 7,  12};

}  // namespace

BiosKey key_for_char(std::uint8_t ch) {
  if (ch == 8) return BiosKey{scan::kBackspace, 8, 0};
  if (ch < 32) return BiosKey{kScanForControl[ch], ch, 0};
  if (ch < 127) return BiosKey{kScanForAscii[ch - 32], ch, 0};
  return BiosKey{0, ch, 0};
}

void ScriptedKeyboard::type(std::string_view text) {
  for (char c : text) push(key_for_char(static_cast<std::uint8_t>(c)));
}

BiosKey ScriptedKeyboard::read_key() {
  if (m_keys.empty()) {
    if (m_when_empty == WhenEmpty::Throw) throw Exhausted{};
    m_shift = 0;
    return key_for_char(13);
  }
  BiosKey key = m_keys.front();
  m_keys.pop_front();
  mark_change();
  m_shift = key.shift;
  return key;
}

}  // namespace kvel::platform
