// Shows the graphics screen in the terminal: the framebuffer scaled to fit, two pixels per
// character cell as half blocks in the 16 PC colours, with the two status lines under it.
// Keys keep coming from the terminal itself. Where the terminal reports mouse buttons, a
// press on the picture is a press of the mouse at the framebuffer pixel in the middle of the
// cell; the terminal has no pointer that moves between presses.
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

// The framebuffer pixel in the middle of 0-based cell (column, row) of `picture`, made of a
// framebuffer of width x height; a cell outside the picture counts as its nearest edge.
MousePosition pixel_of_cell(const TerminalPicture& picture, int width, int height, int column,
                            int row);

class PixelTerminalPresenter : public GraphicsPresenter, private Terminal::PictureSource {
 public:
  // The shortest time between two showings of changed pixels.
  static constexpr std::chrono::milliseconds kRefreshInterval{100};

  explicit PixelTerminalPresenter(Terminal& terminal) : m_terminal(terminal), m_mouse(*this) {}
  ~PixelTerminalPresenter() override;

  PresenterKind kind() const override { return PresenterKind::Terminal; }
  void enter_graphics(const Framebuffer& framebuffer) override;
  void leave_graphics() override;
  void refresh(Refresh when) override;
  void pump_events() override { refresh(Refresh::WhenDue); }
  // Waits for a key typed into the terminal.
  void wait_for_events(int milliseconds) override;
  Mouse& mouse() override { return m_mouse; }

 private:
  // The shown framebuffer painted for the terminal's size.
  const TerminalPicture& picture(int columns, int rows) override;

  // The terminal's mouse reports while the picture is shown.
  class TerminalMouse : public Mouse {
   public:
    explicit TerminalMouse(PixelTerminalPresenter& owner) : m_owner(owner) {}
    int reset() override;
    MousePosition position() override;
    void set_position(int x, int y) override { m_position = {x, y}; }
    int take_presses(MouseButton button) override;
    bool tracks_motion() const override { return false; }
    void forget() { m_left = m_right = 0; }

   private:
    void take_reports();
    PixelTerminalPresenter& m_owner;
    MousePosition m_position;
    int m_left = 0, m_right = 0;
  };

  Terminal& m_terminal;
  const Framebuffer* m_framebuffer = nullptr;
  TerminalPicture m_picture;
  std::uint64_t m_shown_changes = 0;
  std::chrono::steady_clock::time_point m_last_shown{};
  TerminalMouse m_mouse;
};

}  // namespace kvel::platform
