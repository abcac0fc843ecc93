// The key reader: BIOS keys become characters or command codes through four tables, the
// scan-code table, the control-character table and the tables of the second key after ^K and
// after ^Q.
#include "base/key_reader.h"

#include <optional>
#include <span>

namespace kvel {

namespace {

struct KeyCommand {
  std::uint8_t key;  // scan code or character
  int command;
};

// Keys known by their scan code, whatever character they carry.
constexpr KeyCommand kScanTable[] = {
    {platform::scan::kBackspace, kCmdBackspace}, {platform::scan::kRight, kCmdRight},
    {platform::scan::kLeft, kCmdLeft},           {platform::scan::kUp, kCmdUp},
    {platform::scan::kDel, kCmdDelete},          {platform::scan::kDown, kCmdDown},
    {platform::scan::kKeypadMinus, kCmdDeleteLine}, {platform::scan::kF1, kCmdHelp},
    {platform::scan::kF2, kCmdSave},             {platform::scan::kF3, kCmdLoad},
    {platform::scan::kF4, kCmdSaveAs},           {platform::scan::kF5, kCmdErrors},
    {platform::scan::kF9, kCmdGraph},            {platform::scan::kF10, kCmdDraw},
    {platform::scan::kPgUp, kCmdPageUp},         {platform::scan::kPgDn, kCmdPageDown},
    {platform::scan::kHome, kCmdStartOfLine},    {platform::scan::kEnd, kCmdEndOfLine},
};

// Control characters with a command of their own.
constexpr KeyCommand kControlTable[] = {
    {13, kCmdEnter}, {3, kCmdExit},   {4, kCmdCtrlD},     {5, kCmdErrors},
    {8, kCmdHelp},   {19, kCmdShell}, {20, kCmdTrace},    {12, kCmdFindAgain},
    {21, kCmdUndelete}, {25, kCmdDeleteLine}, {26, kCmdQuit}, {27, kCmdQuit},
};

// The second key of a ^K command (block commands and a few others).
constexpr KeyCommand kBlockTable[] = {
    {'b', kCmdBlockStart}, {'v', kCmdBlockMove}, {'k', kCmdBlockEnd},  {'c', kCmdBlockCopy},
    {'y', kCmdCut},        {'u', kCmdPaste},     {'p', kCmdPaste},     {'r', kCmdBlockRead},
    {'w', kCmdBlockWrite}, {'m', kCmdGraph},     {'l', kCmdLoad},      {'d', kCmdDraw},
    {'s', kCmdSave},       {'x', kCmdExit},
};

// The second key of a ^Q command (quick movement).
constexpr KeyCommand kQuickTable[] = {
    {'f', kCmdFind}, {'c', kCmdEndOfFile}, {'r', kCmdTopOfFile},
    // Typed bytes never run commands, so these two have keys of their own: ^Q Y deletes to the
    // end of the line, ^Q U puts the undelete buffer back at the cursor.
    {'y', kCmdDeleteTail}, {'u', kCmdInsertUndelete},
};

// A prefix key, the hint shown while the second key is awaited, and its table.
struct PrefixKey {
  std::uint8_t ch;
  const char* hint;
  const char* unrecognized;
  std::span<const KeyCommand> table;
};

constexpr PrefixKey kPrefixKeys[] = {
    {11, "^K  B=begin block,  P=Paste,  Y=Cut,  K=End block", "Unrecognized block command",
     kBlockTable},
    {17, "^Q  F=Find string,  R=Top of file,  C=End of file",
     "Unrecognized Quick movement command", kQuickTable},
};

constexpr std::uint8_t kAltXScan = platform::scan::kX;
constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kControlToLetter = 96;  // ^B (2) + 96 is 'b'

// The command bound to `key` in `table`, if any.
std::optional<int> look_up(std::span<const KeyCommand> table, std::uint8_t key) {
  for (const KeyCommand& entry : table)
    if (entry.key == key) return entry.command;
  return std::nullopt;
}

}  // namespace

// read_key: Alt-X, then the scan table, then ^K and ^Q with their second key, then the
// control table; anything else is the character itself.
int KeyReader::read_key() {
  for (;;) {
    platform::BiosKey key = m_keyboard.read_key();
    std::uint8_t shift = m_keyboard.shift_state();
    if ((shift & platform::kAlt) && key.scan == kAltXScan) return kCmdQuitNow;
    if (std::optional<int> command = look_up(kScanTable, key.scan)) return *command;
    bool prefixed = false;
    for (std::size_t i = 0; i < std::size(kPrefixKeys); ++i) {
      if (key.ch != kPrefixKeys[i].ch) continue;
      prefixed = true;
      int command = read_prefixed_key(i);
      if (command != 0) return command;
      break;  // unrecognized: start again with a new key
    }
    if (prefixed) continue;
    if (std::optional<int> command = look_up(kControlTable, key.ch)) return *command;
    return key.ch >= kCmdUp ? kTypedCharacter | key.ch : key.ch;
  }
}

// Shows the hint of a prefix key and reads the second key: its character (a control character
// as its letter, lower case) gives the command, or 0 after "Unrecognized ..." is shown.
int KeyReader::read_prefixed_key(std::size_t prefix_index) {
  const PrefixKey& prefix = kPrefixKeys[prefix_index];
  m_status.show(prefix.hint);
  platform::BiosKey second = m_keyboard.read_key();
  int ch = second.ch;
  if (ch < kFirstPrintable) ch += kControlToLetter;
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  if (ch <= 255)
    if (std::optional<int> command = look_up(prefix.table, static_cast<std::uint8_t>(ch)))
      return *command;
  m_status.show(prefix.unrecognized);
  return 0;
}

}  // namespace kvel
