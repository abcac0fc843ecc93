// Shows the graphics screen in a real window through SDL2: the window appears when the screen
// switches to graphics mode and goes away when it returns to text mode. It is the framebuffer
// enlarged by a whole factor that fits the display. Keys typed into it become BIOS keys, and
// its pointer is the mouse.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/framebuffer.h"
#include "platform/graphics_presenter.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace kvel::platform {

// The BIOS key for a key pressed in the window, from SDL's key code and modifier state, for
// the keys that give no text of their own (arrows, function keys, Enter, Esc, Backspace,
// Tab, the keypad minus, Ctrl and Alt with a letter or digit); nothing for the others.
std::optional<BiosKey> bios_key_for_sdl_key(std::int32_t keycode, std::uint16_t modifiers);
// The BIOS key for one character of text typed into the window (UTF-8), if code page 437 has
// it; the shift bits come from the modifier state.
std::optional<BiosKey> bios_key_for_sdl_text(std::string_view utf8, std::uint16_t modifiers);

// Which SDL video drivers `SdlPresenter::open` accepts.
enum class SdlDisplay {
  Real,       // a display a person sees (X11 or Wayland)
  Offscreen,  // SDL's off-screen driver, for tests without a display
};

class SdlPresenter : public GraphicsPresenter {
 public:
  // The shortest time between two showings of changed pixels.
  static constexpr std::chrono::milliseconds kRefreshInterval{40};
  // Room left around the window on the display for its frame and the desktop's panels.
  static constexpr int kDisplayMarginX = 32;
  static constexpr int kDisplayMarginY = 64;
  static constexpr int kMaximumScale = 8;

  // Starts SDL's video on the kind of display asked for; nothing when it cannot.
  static std::unique_ptr<SdlPresenter> open(SdlDisplay display);
  // The whole factor by which a framebuffer of width x height is enlarged on a display whose
  // usable area is display_width x display_height: the largest that fits with the margins,
  // at least 1, at most `kMaximumScale`.
  static int scale_for(int width, int height, int display_width, int display_height);

  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;
  ~SdlPresenter() override;

  PresenterKind kind() const override { return PresenterKind::Window; }
  void enter_graphics(const Framebuffer& framebuffer) override;
  void leave_graphics() override;
  void refresh(Refresh when) override;
  void pump_events() override;
  void wait_for_events(int milliseconds) override;
  bool takes_keys() const override { return m_window != nullptr; }
  Mouse& mouse() override { return m_mouse; }

  // The window while it is shown (for tests that look at it), and its enlargement.
  SDL_Window* window() const { return m_window; }
  int scale() const { return m_scale; }

 private:
  // The window's pointer as the mouse: present while the window is shown.
  class WindowMouse : public Mouse {
   public:
    explicit WindowMouse(SdlPresenter& owner) : m_owner(owner) {}
    int reset() override;
    void show_pointer() override;
    void hide_pointer() override;
    MousePosition position() override;
    void set_position(int x, int y) override;
    int take_presses(MouseButton button) override;

    void moved_to(int window_x, int window_y);
    void pressed(MouseButton button, int window_x, int window_y);
    void forget() { m_left = m_right = 0; }

   private:
    SdlPresenter& m_owner;
    MousePosition m_position;
    int m_left = 0, m_right = 0;
  };

  SdlPresenter() : m_mouse(*this) {}
  void take_events();
  void handle(const SDL_Event& event);
  void draw();

  const Framebuffer* m_framebuffer = nullptr;
  SDL_Window* m_window = nullptr;
  SDL_Surface* m_canvas = nullptr;  // the enlarged picture, in 32-bit pixels
  int m_scale = 1;
  bool m_swallow_minus = false;       // the keypad minus was queued; its "-" text is not
  std::uint16_t m_key_modifiers = 0;  // the modifiers of the last key pressed
  std::uint64_t m_shown_changes = 0;
  std::chrono::steady_clock::time_point m_last_refresh{};
  WindowMouse m_mouse;
};

}  // namespace kvel::platform
