// The keyboard while a drawing may be on the screen: keys typed into the graphics window
// come first, and the terminal's keys work as well.
#pragma once

#include "platform/graphics_presenter.h"
#include "platform/keyboard.h"

namespace kvel::platform {

class GraphicsKeyboard : public Keyboard {
 public:
  // How long a wait for a key sleeps between two looks at the terminal while a window shows.
  static constexpr int kPollMilliseconds = 10;

  GraphicsKeyboard(Keyboard& terminal, GraphicsPresenter& presenter)
      : Keyboard(StepAsks::ByClock), m_terminal(terminal), m_presenter(presenter) {}

  // A key from the window if one is queued; else, while the window shows, the first key of
  // either; else the terminal's own wait.
  BiosKey read_key() override;
  bool key_waiting() override;
  BiosKey peek_key() override;
  std::uint8_t shift_state() override { return m_shift; }

 private:
  BiosKey taken(BiosKey key);

  Keyboard& m_terminal;
  GraphicsPresenter& m_presenter;
  std::uint8_t m_shift = 0;
};

}  // namespace kvel::platform
