// Where the graphics screen is shown: the interface of the presenters (a window, the
// terminal, or none), with the keys typed into the display and the display's mouse, in the
// form of the DOS mouse driver's functions 0 to 5.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/keyboard.h"

namespace kvel::platform {

class Framebuffer;

enum class PresenterKind { None, Terminal, Window };

// When `refresh` shows the pixels: only when they changed and the last showing is a while
// ago (cheap enough to call after every drawing operation), or at once.
enum class Refresh { WhenDue, Now };

enum class MouseButton { Left, Right };

struct MousePosition {
  int x = 0, y = 0;  // in framebuffer pixels
  bool operator==(const MousePosition&) const = default;
};

// The pointer of a display, as the DOS mouse driver offers it. This base is "no mouse": a
// reset reports no buttons and everything else does nothing.
class Mouse {
 public:
  virtual ~Mouse() = default;
  // Function 0: resets the driver (pointer hidden, press counts cleared) and reports the
  // number of buttons; 0 means there is no mouse.
  virtual int reset() { return 0; }
  // Functions 1 and 2.
  virtual void show_pointer() {}
  virtual void hide_pointer() {}
  // Functions 3 and 4: the pointer's position in pixels of the framebuffer.
  virtual MousePosition position() { return {}; }
  virtual void set_position(int x, int y) {}
  // Function 5: the presses of `button` since the last call for that button; the count
  // starts again from 0.
  virtual int take_presses(MouseButton button) { return 0; }
  // Whether the position follows the pointer as it moves over the screen (a window's
  // pointer), or changes only where a button is pressed (a terminal's mouse reports, with no
  // pointer of its own on the picture).
  virtual bool tracks_motion() const { return true; }
};

class GraphicsPresenter {
 public:
  // The keys a display keeps until they are read, as the BIOS buffer would; later keys are
  // dropped.
  static constexpr std::size_t kKeyQueueLimit = 64;

  virtual ~GraphicsPresenter() = default;
  virtual PresenterKind kind() const = 0;

  // The screen switched to graphics mode: start showing `framebuffer` (a window appears).
  // The framebuffer stays in place until `leave_graphics`.
  virtual void enter_graphics(const Framebuffer& framebuffer) = 0;
  // The screen returned to text mode: stop showing it (the window goes away).
  virtual void leave_graphics() = 0;
  // Shows the framebuffer's latest pixels (see `Refresh`).
  virtual void refresh(Refresh when) = 0;
  // Takes the display's pending events: keys into the key queue, pointer moves and presses
  // into the mouse; shows new pixels when due.
  virtual void pump_events() {}
  // Waits up to `milliseconds` for an event of the display (or just that long).
  virtual void wait_for_events(int milliseconds) {}
  // True while the display takes keys of its own (a window is shown).
  virtual bool takes_keys() const { return false; }
  virtual Mouse& mouse() { return m_no_mouse; }

  // The keys typed into the display, oldest first.
  bool key_waiting() const { return !m_keys.empty(); }
  std::optional<BiosKey> peek_key() const;
  std::optional<BiosKey> take_key();

 protected:
  // Queues a key typed into the display; false when the queue is full and the key is lost.
  bool push_key(BiosKey key);
  void clear_keys() { m_keys.clear(); }

 private:
  std::deque<BiosKey> m_keys;
  Mouse m_no_mouse;
};

// No presenter: the framebuffer stays off screen.
class NullPresenter : public GraphicsPresenter {
 public:
  PresenterKind kind() const override { return PresenterKind::None; }
  void enter_graphics(const Framebuffer&) override {}
  void leave_graphics() override {}
  void refresh(Refresh) override {}
};

}  // namespace kvel::platform
