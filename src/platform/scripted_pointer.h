// A display for tests and batch runs that shows nothing and has a scripted mouse: the
// pointer goes through a list of moments, one for each time the program waits for the
// display's events, each moment a position and the button presses made there.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/graphics_presenter.h"

namespace kvel::platform {

class ScriptedMouse : public Mouse {
 public:
  struct Moment {
    MousePosition position;
    int left = 0;   // presses of the left button at this moment
    int right = 0;  // presses of the right button
  };

  // Whether there is a mouse (two buttons); none until a test says so.
  bool present = false;
  // Whether its position follows the pointer, or only the presses (as a terminal's does).
  bool motion = true;

  void push(Moment moment) { m_moments.push_back(moment); }
  std::size_t pending() const { return m_moments.size(); }
  // The next moment: its position becomes the pointer's and its presses are counted.
  // False when there was none left.
  bool advance();

  int reset() override;
  void show_pointer() override { m_pointer_shown = true; }
  void hide_pointer() override { m_pointer_shown = false; }
  MousePosition position() override { return m_position; }
  void set_position(int x, int y) override;
  int take_presses(MouseButton button) override;
  bool tracks_motion() const override { return motion; }

  bool pointer_shown() const { return m_pointer_shown; }
  // The positions the program moved the pointer to, oldest first.
  const std::deque<MousePosition>& moved_to() const { return m_moved_to; }

 private:
  std::deque<Moment> m_moments;
  std::deque<MousePosition> m_moved_to;
  MousePosition m_position;
  int m_left = 0, m_right = 0;
  bool m_pointer_shown = false;
};

// Shows nothing, like the null presenter; its mouse is the scripted one, and each wait for
// events moves it to its next moment. A program that keeps waiting long
// after the script has ended is stuck: the wait throws `Stuck`.
class ScriptedPresenter : public NullPresenter {
 public:
  // Waits after the last moment before the presenter gives up.
  static constexpr int kIdleWaitLimit = 100000;
  struct Stuck {};

  Mouse& mouse() override { return scripted_mouse; }
  void wait_for_events(int milliseconds) override;

  ScriptedMouse scripted_mouse;
  int waits = 0;

 private:
  int m_idle_waits = 0;
};

}  // namespace kvel::platform
