#include "platform/graphics_presenter.h"

namespace kvel::platform {

// The oldest key typed into the display, left in the queue.
std::optional<BiosKey> GraphicsPresenter::peek_key() const {
  if (m_keys.empty()) return std::nullopt;
  return m_keys.front();
}

// The oldest key typed into the display, taken from the queue.
std::optional<BiosKey> GraphicsPresenter::take_key() {
  if (m_keys.empty()) return std::nullopt;
  BiosKey key = m_keys.front();
  m_keys.pop_front();
  return key;
}

// Queues a key unless the queue is full.
bool GraphicsPresenter::push_key(BiosKey key) {
  if (m_keys.size() >= kKeyQueueLimit) return false;
  m_keys.push_back(key);
  return true;
}

}  // namespace kvel::platform
