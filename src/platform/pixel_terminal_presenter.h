// Shows the graphics screen in the terminal: the framebuffer scaled to fit, two pixels per
// character cell as half blocks in the 16 PC colours, with the two status lines under it.
// Keys keep coming from the terminal itself; there is no mouse.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/framebuffer.h"
#include "platform/graphics_presenter.h"
#include "platform/terminal.h"
#include "platform/terminal_picture.h"

namespace kvel::platform {

// The picture of `framebuffer` for a terminal of `columns` x `rows` cells: the framebuffer
// shrunk (or grown) evenly to fit the cells above the two status lines. Each terminal pixel
// stands for a box of framebuffer pixels and takes the rarest colour that covers at least a
// line's worth of the box (half its shorter side), else the commonest, so that thin lines
// survive the shrinking unbroken.
TerminalPicture make_terminal_picture(const Framebuffer& framebuffer, int columns, int rows);

class PixelTerminalPresenter : public GraphicsPresenter {
 public:
  // The shortest time between two showings of changed pixels.
  static constexpr std::chrono::milliseconds kRefreshInterval{100};

  explicit PixelTerminalPresenter(Terminal& terminal) : m_terminal(terminal) {}
  ~PixelTerminalPresenter() override;

  PresenterKind kind() const override { return PresenterKind::Terminal; }
  void enter_graphics(const Framebuffer& framebuffer) override;
  void leave_graphics() override;
  void refresh(Refresh when) override;
  void pump_events() override { refresh(Refresh::WhenDue); }
  // Waits for a key typed into the terminal.
  void wait_for_events(int milliseconds) override;

 private:
  Terminal& m_terminal;
  const Framebuffer* m_framebuffer = nullptr;
  TerminalPicture m_picture;
  std::uint64_t m_shown_changes = 0;
  std::chrono::steady_clock::time_point m_last_shown{};
};

}  // namespace kvel::platform
