/*
 * Replays queued moments as mouse input, one per wait, adding up presses until they are taken or
 * reset.
 */
#include "platform/scripted_pointer.h"

namespace kvel::platform {

bool ScriptedMouse::advance() {
  if (m_moments.empty()) return false;
  const Moment moment = m_moments.front();
  m_moments.pop_front();
  m_position = moment.position;
  m_left += moment.left;
  m_right += moment.right;
  return true;
}

// Two buttons when present; the pointer is hidden and the press counts start again.
int ScriptedMouse::reset() {
  // Without a mouse, the counts and pointer state stay as they were.
  if (!present) return 0;
  m_pointer_shown = false;
  m_left = m_right = 0;
  return 2;
}

void ScriptedMouse::set_position(int x, int y) {
  m_position = {x, y};
  m_moved_to.push_back(m_position);
}

int ScriptedMouse::take_presses(MouseButton button) {
  // A reference, so zeroing it clears the member itself.
  int& count = button == MouseButton::Left ? m_left : m_right;
  const int presses = count;
  count = 0;
  return presses;
}

void ScriptedPresenter::wait_for_events(int milliseconds) {
  ++waits;
  if (scripted_mouse.advance()) return;
  // The idle count never restarts, even if moments are pushed later; the 100001st empty wait
  // throws.
  if (++m_idle_waits > kIdleWaitLimit) throw Stuck{};
}

}  // namespace kvel::platform
