#include "platform/graphics_keyboard.h"

namespace kvel::platform {

// Remembers the shift state of a key handed out.
BiosKey GraphicsKeyboard::taken(BiosKey key) {
  m_shift = key.shift;
  return key;
}

// Waits on both the window and the terminal while the window takes keys.
BiosKey GraphicsKeyboard::read_key() {
  for (;;) {
    m_presenter.pump_events();
    if (std::optional<BiosKey> key = m_presenter.take_key()) return taken(*key);
    if (!m_presenter.takes_keys()) return taken(m_terminal.read_key());
    if (m_terminal.key_waiting()) return taken(m_terminal.read_key());
    m_presenter.wait_for_events(kPollMilliseconds);
  }
}

// Looks at the window (after taking its events) and at the terminal; never blocks.
bool GraphicsKeyboard::key_waiting() {
  m_presenter.pump_events();
  return m_presenter.key_waiting() || m_terminal.key_waiting();
}

// The key the next read would take.
BiosKey GraphicsKeyboard::peek_key() {
  if (std::optional<BiosKey> key = m_presenter.peek_key()) return *key;
  return m_terminal.peek_key();
}

}  // namespace kvel::platform
