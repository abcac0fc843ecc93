// The key reader the editor, the compile-and-run driver, the drawing and the forms share: a
// key from the keyboard as a character or a command code, with the two-key commands of ^K and
// ^Q (their hint and refusal go to the status line).
#pragma once

#include <cstddef>

#include "base/status_line.h"
#include "platform/keyboard.h"

namespace kvel {

// Command codes that `read_key` returns for keys that are not plain characters.
enum EditorCommand : int {
  kCmdUp = 200, kCmdDown = 201, kCmdLeft = 202, kCmdRight = 203, kCmdPageDown = 204,
  kCmdPageUp = 205, kCmdDeleteLine = 206, kCmdDeleteTail = 207, kCmdQuit = 208,
  kCmdEndOfFile = 209, kCmdTopOfFile = 210, kCmdDelete = 211, kCmdBlockStart = 212,
  kCmdCut = 213, kCmdBlockCopy = 214, kCmdBlockEnd = 215, kCmdPaste = 216, kCmdBlockMove = 217,
  kCmdEndOfLine = 218, kCmdStartOfLine = 219, kCmdCtrlD = 220, kCmdEnter = 222,
  kCmdTrace = 223, kCmdBlockRead = 224, kCmdBlockWrite = 225, kCmdHelp = 226,
  kCmdBackspace = 227, kCmdUndelete = 228, kCmdFind = 229, kCmdFindAgain = 231,
  kCmdSaveAs = 232, kCmdSave = 233, kCmdLoad = 234, kCmdExit = 235, kCmdDraw = 236,
  kCmdGraph = 237, kCmdErrors = 238, kCmdInsertUndelete = 240, kCmdQuitNow = 241,
  kCmdShell = 242,
};
// A typed character whose byte is also a command code (200 and above, as a UTF-8 keyboard gives
// for ±, π, ≡, ß, ° ...) comes as this flag with its byte: typing never runs a command, the
// command codes come from keys alone.
inline constexpr int kTypedCharacter = 0x1000;
inline constexpr int kTypedByteMask = 0xFF;

// The byte of a typed character code, whether or not it carries kTypedCharacter.
constexpr int typed_byte(int code) {
  return (code & kTypedCharacter) ? code & kTypedByteMask : code;
}

class KeyReader {
 public:
  KeyReader(platform::Keyboard& keyboard, StatusLine& status)
      : m_keyboard(keyboard), m_status(status) {}

  // A key from the keyboard as a character or a command code.
  int read_key();

 private:
  int read_prefixed_key(std::size_t prefix_index);

  platform::Keyboard& m_keyboard;
  StatusLine& m_status;
};

}  // namespace kvel
