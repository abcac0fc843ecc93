#include "platform/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/text_screen.h"

namespace kvel::platform {

namespace {

constexpr const char* kWindowTitle = "KVEL";

struct SpecialKey {
  SDL_Keycode keycode;
  BiosKey key;
};

// The window's keys that the system tells apart by scan code, with their BIOS keys.
constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_UP, special_key(scan::kUp)},
    {SDLK_DOWN, special_key(scan::kDown)},
    {SDLK_LEFT, special_key(scan::kLeft)},
    {SDLK_RIGHT, special_key(scan::kRight)},
    {SDLK_HOME, special_key(scan::kHome)},
    {SDLK_END, special_key(scan::kEnd)},
    {SDLK_PAGEUP, special_key(scan::kPgUp)},
    {SDLK_PAGEDOWN, special_key(scan::kPgDn)},
    {SDLK_INSERT, special_key(scan::kInsert)},
    {SDLK_DELETE, special_key(scan::kDel)},
    {SDLK_F1, special_key(scan::kF1)},
    {SDLK_F2, special_key(scan::kF2)},
    {SDLK_F3, special_key(scan::kF3)},
    {SDLK_F4, special_key(scan::kF4)},
    {SDLK_F5, special_key(scan::kF5)},
    {SDLK_F6, special_key(scan::kF6)},
    {SDLK_F7, special_key(scan::kF7)},
    {SDLK_F8, special_key(scan::kF8)},
    {SDLK_F9, special_key(scan::kF9)},
    {SDLK_F10, special_key(scan::kF10)},
    {SDLK_RETURN, BiosKey{scan::kEnter, 13, 0}},
    {SDLK_KP_ENTER, BiosKey{scan::kEnter, 13, 0}},
    {SDLK_ESCAPE, BiosKey{scan::kEsc, 27, 0}},
    {SDLK_BACKSPACE, BiosKey{scan::kBackspace, 8, 0}},
    {SDLK_TAB, BiosKey{scan::kTab, 9, 0}},
    {SDLK_KP_MINUS, BiosKey{scan::kKeypadMinus, '-', 0}},
};

// The BIOS shift bits of SDL's modifier state.
std::uint8_t shift_bits(std::uint16_t modifiers) {
  std::uint8_t bits = 0;
  if (modifiers & KMOD_RSHIFT) bits |= kShiftRight;
  if (modifiers & KMOD_LSHIFT) bits |= kShiftLeft;
  if (modifiers & KMOD_CTRL) bits |= kControl;
  if (modifiers & KMOD_ALT) bits |= kAlt;
  return bits;
}

// The code point of a UTF-8 text that is exactly one character; nothing otherwise.
std::optional<char32_t> single_code_point(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                      : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || utf8.size() != length) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (byte(i) & 0x3F);
  }
  return code;
}

}  // namespace

// Special keys by table; Ctrl or Alt with a letter or digit made from the key's character.
std::optional<BiosKey> bios_key_for_sdl_key(std::int32_t keycode, std::uint16_t modifiers) {
  const std::uint8_t shift = shift_bits(modifiers);
  for (const SpecialKey& entry : kSpecialKeys) {
    if (entry.keycode != keycode) continue;
    BiosKey key = entry.key;
    key.shift = shift;
    return key;
  }
  const bool letter = keycode >= SDLK_a && keycode <= SDLK_z;
  const bool digit = keycode >= SDLK_0 && keycode <= SDLK_9;
  if ((modifiers & KMOD_ALT) && (letter || digit)) {
    BiosKey key = alt_key(key_for_char(static_cast<std::uint8_t>(keycode)).scan);
    key.shift = shift;
    return key;
  }
  if ((modifiers & KMOD_CTRL) && letter) {
    BiosKey key = key_for_char(static_cast<std::uint8_t>(keycode & 0x1F));
    key.shift = shift;
    return key;
  }
  return std::nullopt;
}

// A printable character as the key that types it; others through code page 437.
std::optional<BiosKey> bios_key_for_sdl_text(std::string_view utf8, std::uint16_t modifiers) {
  std::optional<char32_t> code = single_code_point(utf8);
  if (!code) return std::nullopt;
  BiosKey key;
  if (*code >= 32 && *code < 127) {
    key = key_for_char(static_cast<std::uint8_t>(*code));
  } else {
    int byte = unicode_to_cp437(*code);
    if (byte < 128) return std::nullopt;  // no character of the upper half of the code page
    key = BiosKey{0, static_cast<std::uint8_t>(byte), 0};
  }
  key.shift = shift_bits(modifiers);
  return key;
}

// SDL's video with its own signal handling switched off (the program has its own), on the
// driver the kind of display calls for. The window's pixels are copied by SDL's software
// framebuffer, not through an OpenGL renderer, which would load a GL driver for nothing; a
// drawing on the screen does not keep the screen saver away.
std::unique_ptr<SdlPresenter> SdlPresenter::open(SdlDisplay display) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (display == SdlDisplay::Offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string_view name = driver ? driver : "";
  bool accepted = display == SdlDisplay::Offscreen ? name == "offscreen"
                                                   : name == "x11" || name == "wayland";
  if (!accepted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_StopTextInput();
  return std::unique_ptr<SdlPresenter>(new SdlPresenter());
}

// The largest whole factor that fits the display, within 1 and the maximum.
int SdlPresenter::scale_for(int width, int height, int display_width, int display_height) {
  if (width <= 0 || height <= 0) return 1;
  int across = (display_width - kDisplayMarginX) / width;
  int down = (display_height - kDisplayMarginY) / height;
  return std::clamp(std::min(across, down), 1, kMaximumScale);
}

// Closes the window and stops SDL's video.
SdlPresenter::~SdlPresenter() {
  leave_graphics();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Opens the window, enlarged to fit the display, and shows the framebuffer in it.
void SdlPresenter::enter_graphics(const Framebuffer& framebuffer) {
  leave_graphics();
  m_framebuffer = &framebuffer;
  SDL_Rect usable{0, 0, framebuffer.width(), framebuffer.height()};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  m_scale = scale_for(framebuffer.width(), framebuffer.height(), usable.w, usable.h);
  const int width = framebuffer.width() * m_scale, height = framebuffer.height() * m_scale;
  m_window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_SHOWN);
  if (!m_window) return;
  m_canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
  if (!m_canvas) {
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
    return;
  }
  m_mouse.forget();
  SDL_StartTextInput();
  SDL_RaiseWindow(m_window);
  take_events();
  draw();
}

// Keeps the keys typed so far and closes the window.
void SdlPresenter::leave_graphics() {
  if (m_window) {
    take_events();
    SDL_StopTextInput();
    SDL_FreeSurface(m_canvas);
    SDL_DestroyWindow(m_window);
    m_canvas = nullptr;
    m_window = nullptr;
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  m_framebuffer = nullptr;
  m_swallow_minus = false;
}

// Takes the window's events and shows the pixels: at once, or when they changed and the
// refresh interval has passed.
void SdlPresenter::refresh(Refresh when) {
  if (!m_window) return;
  auto now = std::chrono::steady_clock::now();
  if (when == Refresh::WhenDue && now - m_last_refresh < kRefreshInterval) return;
  m_last_refresh = now;
  take_events();
  if (m_window && (when == Refresh::Now || m_framebuffer->changes() != m_shown_changes)) draw();
}

// Takes the pending events and shows new pixels when due.
void SdlPresenter::pump_events() {
  take_events();
  refresh(Refresh::WhenDue);
}

// Sleeps until an event arrives or the time is up, then takes the events.
void SdlPresenter::wait_for_events(int milliseconds) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, milliseconds)) handle(event);
  pump_events();
}

// Handles every event waiting in SDL's queue.
void SdlPresenter::take_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
}

// One event: keys into the key queue, the pointer into the mouse, a closed window as Esc, an
// uncovered window redrawn.
void SdlPresenter::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      m_key_modifiers = event.key.keysym.mod;
      // The keypad minus also types a "-", which must not come twice.
      m_swallow_minus = event.key.keysym.sym == SDLK_KP_MINUS;
      if (std::optional<BiosKey> key = bios_key_for_sdl_key(event.key.keysym.sym, m_key_modifiers))
        push_key(*key);
      break;
    }
    case SDL_TEXTINPUT: {
      bool swallow = m_swallow_minus && std::string_view(event.text.text) == "-";
      m_swallow_minus = false;
      // Text typed with Ctrl or Alt held came as a key already.
      if (swallow || (m_key_modifiers & (KMOD_CTRL | KMOD_ALT))) break;
      if (std::optional<BiosKey> key = bios_key_for_sdl_text(event.text.text, m_key_modifiers))
        push_key(*key);
      break;
    }
    case SDL_MOUSEMOTION:
      m_mouse.moved_to(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT)
        m_mouse.pressed(MouseButton::Left, event.button.x, event.button.y);
      else if (event.button.button == SDL_BUTTON_RIGHT)
        m_mouse.pressed(MouseButton::Right, event.button.x, event.button.y);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE)
        push_key(BiosKey{scan::kEsc, 27, 0});
      else if (m_window && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
        draw();
      break;
    default:
      break;
  }
}

// Enlarges the framebuffer into the canvas, palette colour by palette colour, and copies the
// canvas into the window.
void SdlPresenter::draw() {
  if (!m_window || !m_canvas || !m_framebuffer) return;
  SDL_Surface* surface = SDL_GetWindowSurface(m_window);
  if (!surface) return;
  std::array<std::uint32_t, kPaletteSize> colours{};
  for (int i = 0; i < kPaletteSize; ++i)
    colours[static_cast<std::size_t>(i)] = SDL_MapRGB(m_canvas->format, kPcPalette[i].r,
                                                      kPcPalette[i].g, kPcPalette[i].b);
  if (SDL_MUSTLOCK(m_canvas)) SDL_LockSurface(m_canvas);
  const int width = m_framebuffer->width(), height = m_framebuffer->height();
  auto* pixels = static_cast<std::uint8_t*>(m_canvas->pixels);
  for (int y = 0; y < height; ++y) {
    auto* first_row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y * m_scale) *
                                                                    static_cast<std::size_t>(m_canvas->pitch));
    const std::uint8_t* source = m_framebuffer->row(y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t colour = colours[source[x] & (kPaletteSize - 1)];
      std::fill_n(first_row + static_cast<std::ptrdiff_t>(x) * m_scale, m_scale, colour);
    }
    for (int copy = 1; copy < m_scale; ++copy)
      std::memcpy(pixels + static_cast<std::size_t>(y * m_scale + copy) * static_cast<std::size_t>(m_canvas->pitch),
                  first_row, static_cast<std::size_t>(width * m_scale) * sizeof(std::uint32_t));
  }
  if (SDL_MUSTLOCK(m_canvas)) SDL_UnlockSurface(m_canvas);
  SDL_BlitSurface(m_canvas, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(m_window);
  m_shown_changes = m_framebuffer->changes();
}

// --- The window's mouse

// Present (two buttons) while the window is shown; the pointer is hidden and the press
// counts start again.
int SdlPresenter::WindowMouse::reset() {
  m_owner.take_events();
  forget();
  if (!m_owner.m_window) return 0;
  SDL_ShowCursor(SDL_DISABLE);
  return 2;
}

// Shows the system pointer over the window.
void SdlPresenter::WindowMouse::show_pointer() {
  if (m_owner.m_window) SDL_ShowCursor(SDL_ENABLE);
}

// Hides the system pointer over the window.
void SdlPresenter::WindowMouse::hide_pointer() {
  if (m_owner.m_window) SDL_ShowCursor(SDL_DISABLE);
}

// Where the pointer was last seen over the window, in framebuffer pixels.
MousePosition SdlPresenter::WindowMouse::position() {
  m_owner.take_events();
  return m_position;
}

// Moves the system pointer onto the middle of the framebuffer pixel (x, y).
void SdlPresenter::WindowMouse::set_position(int x, int y) {
  if (!m_owner.m_window || !m_owner.m_framebuffer) return;
  x = std::clamp(x, 0, m_owner.m_framebuffer->width() - 1);
  y = std::clamp(y, 0, m_owner.m_framebuffer->height() - 1);
  m_position = {x, y};
  const int scale = m_owner.m_scale;
  SDL_WarpMouseInWindow(m_owner.m_window, x * scale + scale / 2, y * scale + scale / 2);
}

// The presses of a button since the last call for it.
int SdlPresenter::WindowMouse::take_presses(MouseButton button) {
  m_owner.take_events();
  int& count = button == MouseButton::Left ? m_left : m_right;
  int presses = count;
  count = 0;
  return presses;
}

// The pointer moved to window pixel (window_x, window_y).
void SdlPresenter::WindowMouse::moved_to(int window_x, int window_y) {
  if (!m_owner.m_framebuffer) return;
  const int scale = m_owner.m_scale;
  m_position = {std::clamp(window_x / scale, 0, m_owner.m_framebuffer->width() - 1),
                std::clamp(window_y / scale, 0, m_owner.m_framebuffer->height() - 1)};
}

// A button went down at window pixel (window_x, window_y).
void SdlPresenter::WindowMouse::pressed(MouseButton button, int window_x, int window_y) {
  moved_to(window_x, window_y);
  ++(button == MouseButton::Left ? m_left : m_right);
}

}  // namespace kvel::platform
