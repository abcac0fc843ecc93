// The real window on a real X server (run by sdl_window_test.sh under an Xvfb of its own, on
// a 2560 x 1600 screen): it appears in graphics mode, shows the framebuffer enlarged three
// times as the X server has it, takes keys and the pointer through the X server, and goes
// away in text mode; clicks in it at the end of a drawing place a line in the script.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "main/context.h"
#include "main/interactive_wiring.h"
#include "platform/files.h"
#include "platform/graphics_keyboard.h"
#include "platform/system.h"
#include "platform/text_screen.h"
#include "platform/presenter_choice.h"
#include "platform/raster.h"
#include "platform/sdl_presenter.h"

// Xlib's headers come last: their macros (None, Bool, Status, ...) would clash with the
// names above. `None` is not needed here and would hide PresenterKind::None.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef None

namespace kvel::platform {
namespace {

constexpr int kExpectedScale = 3;  // 640 x 480 on the 2560 x 1600 screen of the test server

// Calls `done` until it says yes, letting SDL and the X server work in between; false after
// five seconds.
bool eventually(GraphicsPresenter& presenter, const std::function<bool()>& done) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < give_up) {
    presenter.pump_events();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int g_x_errors = 0;
int count_x_error(Display*, XErrorEvent*) {
  ++g_x_errors;
  return 0;
}

class RealWindow : public ::testing::Test {
 protected:
  // One presenter for all the tests, as a program has: SDL's video is started once, and each
  // test opens and closes windows on it.
  static void SetUpTestSuite() {
    const char* display_name = std::getenv("DISPLAY");
    if (!display_name || s_presenter) return;
    PresenterEnvironment environment;
    environment.display = display_name;
    s_presenter = open_graphics_presenter(environment, nullptr);
  }

  void SetUp() override {
    const char* display_name = std::getenv("DISPLAY");
    ASSERT_NE(display_name, nullptr) << "run me through sdl_window_test.sh";
    ASSERT_TRUE(s_presenter);
    presenter = s_presenter.get();
    ASSERT_EQ(presenter->kind(), PresenterKind::Window) << SDL_GetError();
    window = static_cast<SdlPresenter*>(presenter);
    x = XOpenDisplay(display_name);
    ASSERT_NE(x, nullptr);
    raster.set_presenter(presenter);
    ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok);
    ASSERT_NE(window->window(), nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window->window(), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    x_window = info.info.x11.window;
    ASSERT_TRUE(eventually(*presenter, [&] {
      XWindowAttributes attributes;
      return XGetWindowAttributes(x, x_window, &attributes) && attributes.map_state == IsViewable;
    })) << "the window never showed";
  }
  void TearDown() override {
    raster.set_presenter(nullptr);
    if (x) XCloseDisplay(x);
  }

  // The window's top left corner on the X screen.
  void window_origin(int& left, int& top) {
    Window child;
    XTranslateCoordinates(x, x_window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  }
  // Moves the X pointer to the middle of framebuffer pixel (px, py).
  void point_at(int px, int py) {
    int left = 0, top = 0;
    window_origin(left, top);
    XTestFakeMotionEvent(x, DefaultScreen(x), left + px * kExpectedScale + 1, top + py * kExpectedScale + 1,
                         CurrentTime);
    XFlush(x);
  }
  void press_key(KeySym symbol, bool shifted = false) {
    KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(x, shift, True, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, symbol), True, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, symbol), False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(x, shift, False, CurrentTime);
    XFlush(x);
  }
  // Whether the X server shows every framebuffer pixel in its palette colour, all over the
  // enlarged area.
  bool window_shows_framebuffer() {
    const int width = 640 * kExpectedScale, height = 480 * kExpectedScale;
    XImage* image = XGetImage(x, x_window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return false;
    bool same = true;
    for (int y = 0; y < height && same; ++y)
      for (int column = 0; column < width && same; ++column) {
        unsigned long pixel = XGetPixel(image, column, y);
        Rgb want = kPcPalette[raster.get_pixel(column / kExpectedScale, y / kExpectedScale)];
        same = Rgb{static_cast<std::uint8_t>(pixel >> 16 & 0xFF), static_cast<std::uint8_t>(pixel >> 8 & 0xFF),
                   static_cast<std::uint8_t>(pixel & 0xFF)} == want;
      }
    XDestroyImage(image);
    return same;
  }

  // Opened once for the whole program and shared by every suite: SDL's video then starts only
  // once, since a second start can fail on a busy X server.
  static inline std::unique_ptr<GraphicsPresenter> s_presenter;
  GraphicsPresenter* presenter = nullptr;
  SdlPresenter* window = nullptr;
  Display* x = nullptr;
  Window x_window = 0;
  Raster raster;
};

TEST_F(RealWindow, TheXServerShowsTheFramebufferEnlargedByAWholeFactor) {
  EXPECT_EQ(window->scale(), kExpectedScale);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(x, x_window, &attributes));
  EXPECT_EQ(attributes.width, 640 * kExpectedScale);
  EXPECT_EQ(attributes.height, 480 * kExpectedScale);

  for (int colour = 0; colour < kPaletteSize; ++colour) {
    raster.set_fill_style(FillStyle::Solid, colour);
    raster.bar(colour * 40, 0, colour * 40 + 39, 100);
  }
  raster.set_color(14);
  raster.line(0, 479, 639, 120);
  raster.set_color(9);
  raster.arc(320, 300, 0, 360, 100);
  raster.set_color(15);
  raster.out_text_xy(4, 477, "Press <RETURN> to continue");
  raster.present();
  EXPECT_TRUE(eventually(*presenter, [&] { return window_shows_framebuffer(); }));

  // Later drawing shows up by itself, without an explicit present.
  raster.set_fill_style(FillStyle::Solid, 12);
  raster.bar(500, 400, 600, 450);
  EXPECT_TRUE(eventually(*presenter, [&] {
    presenter->refresh(Refresh::WhenDue);
    return window_shows_framebuffer();
  }));
}

TEST_F(RealWindow, KeysTypedIntoTheWindowReachTheKeyboard) {
  point_at(10, 10);
  XSetInputFocus(x, x_window, RevertToParent, CurrentTime);
  XSync(x, False);
  ScriptedKeyboard terminal;
  GraphicsKeyboard keyboard(terminal, *presenter);
  press_key(XK_a);
  press_key(XK_b, true);
  press_key(XK_Return);
  press_key(XK_Up);
  press_key(XK_F10);
  std::vector<BiosKey> keys;
  eventually(*presenter, [&] {
    while (keyboard.key_waiting()) keys.push_back(keyboard.read_key());
    return keys.size() >= 5;
  });
  const std::vector<BiosKey> expected = {key_for_char('a'), BiosKey{48, 'B', kShiftLeft},
                                         BiosKey{scan::kEnter, 13, 0}, special_key(scan::kUp),
                                         special_key(scan::kF10)};
  EXPECT_EQ(keys, expected);
}

TEST_F(RealWindow, ThePointerIsTheMouse) {
  Mouse& mouse = presenter->mouse();
  EXPECT_EQ(mouse.reset(), 2);
  point_at(100, 50);
  EXPECT_TRUE(eventually(*presenter, [&] { return mouse.position() == MousePosition{100, 50}; }))
      << mouse.position().x << "," << mouse.position().y;
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XTestFakeButtonEvent(x, 3, True, CurrentTime);
  XTestFakeButtonEvent(x, 3, False, CurrentTime);
  XFlush(x);
  int left = 0, right = 0;
  EXPECT_TRUE(eventually(*presenter, [&] {
    left += mouse.take_presses(MouseButton::Left);
    right += mouse.take_presses(MouseButton::Right);
    return left == 1 && right == 1;
  })) << left << " " << right;

  mouse.set_position(200, 120);
  EXPECT_TRUE(eventually(*presenter, [&] {
    Window root, child;
    int root_x, root_y, window_x, window_y;
    unsigned int buttons;
    XQueryPointer(x, x_window, &root, &child, &root_x, &root_y, &window_x, &window_y, &buttons);
    return window_x / kExpectedScale == 200 && window_y / kExpectedScale == 120;
  }));
  EXPECT_EQ(mouse.position(), (MousePosition{200, 120}));
  mouse.show_pointer();
  mouse.hide_pointer();
}

TEST_F(RealWindow, TheWindowGoesAwayInTextModeAndComesBack) {
  raster.restore_crt_mode();
  EXPECT_EQ(window->window(), nullptr);
  EXPECT_EQ(presenter->mouse().reset(), 0);
  XErrorHandler previous = XSetErrorHandler(count_x_error);
  g_x_errors = 0;
  XWindowAttributes attributes;
  XGetWindowAttributes(x, x_window, &attributes);
  XSync(x, False);
  EXPECT_GT(g_x_errors, 0) << "the old window still exists";
  XSetErrorHandler(previous);

  raster.set_graph_mode(kVgaHighMode);
  EXPECT_NE(window->window(), nullptr);
}

// The window's presenter, with a hook that runs at every wait for its events: the drawing
// mode waits there between its polls, and the test clicks from there, one click at a time.
class HookedPresenter : public GraphicsPresenter {
 public:
  explicit HookedPresenter(GraphicsPresenter& window) : m_window(window) {}
  PresenterKind kind() const override { return m_window.kind(); }
  void enter_graphics(const Framebuffer& framebuffer) override { m_window.enter_graphics(framebuffer); }
  void leave_graphics() override { m_window.leave_graphics(); }
  void refresh(Refresh when) override { m_window.refresh(when); }
  void pump_events() override { m_window.pump_events(); }
  void wait_for_events(int milliseconds) override {
    m_window.wait_for_events(milliseconds);
    if (on_wait) on_wait();
  }
  bool takes_keys() const override { return m_window.takes_keys(); }
  Mouse& mouse() override { return m_window.mouse(); }
  std::function<void()> on_wait;

 private:
  GraphicsPresenter& m_window;
};

class RealWindowDrawing : public RealWindow {
 protected:
  void SetUp() override {
    const char* display_name = std::getenv("DISPLAY");
    ASSERT_NE(display_name, nullptr) << "run me through sdl_window_test.sh";
    ASSERT_TRUE(s_presenter);
    presenter = s_presenter.get();
    ASSERT_EQ(presenter->kind(), PresenterKind::Window) << SDL_GetError();
    window = static_cast<SdlPresenter*>(presenter);
    x = XOpenDisplay(display_name);
    ASSERT_NE(x, nullptr);
  }
};

TEST_F(RealWindowDrawing, ClicksInTheWindowAtTheEndOfADrawingPlaceALine) {
  System system;
  FileSystem files;
  TextScreen screen;
  ScriptedKeyboard terminal;
  HookedPresenter hooked(*presenter);
  GraphicsKeyboard keyboard(terminal, hooked);
  kvel::Context context({system, files, screen, keyboard, hooked});
  context.buffer.append_line("size 10 10");

  // The pixel of page point (x, y) of the 10 x 10 page on the 640 x 480 screen.
  auto pixel = [](double page_x, double page_y) {
    return std::pair<int, int>{static_cast<int>(page_x * 637 * 1.8 / 21) + 1,
                               458 - static_cast<int>(page_y * 457 * 1.8 / 18)};
  };
  auto click = [&](std::pair<int, int> at, bool both) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window->window() || !SDL_GetWindowWMInfo(window->window(), &info)) return false;
    x_window = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, x_window, &attributes) || attributes.map_state != IsViewable)
      return false;
    point_at(at.first, at.second);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    if (both) XTestFakeButtonEvent(x, 3, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    if (both) XTestFakeButtonEvent(x, 3, False, CurrentTime);
    XSync(x, False);
    return true;
  };
  // Each click once the one before it has shown in the script; both buttons leave.
  int step = 0, waits = 0;
  hooked.on_wait = [&] {
    if (++waits > 3000) throw std::runtime_error("the clicks never reached the script");
    const int appended = context.buffer.count() - 1;
    if (step == 0 && click(pixel(2, 3), false)) step = 1;
    if (step == 1 && appended == 1 && click(pixel(4, 3), false)) step = 2;
    if (step == 2 && appended == 2 && click(pixel(7, 7), true)) step = 3;
  };
  context.driver.compile_and_run();
  ASSERT_EQ(context.buffer.count(), 3);
  EXPECT_EQ(context.buffer.line_text(2), "amove 2 3");
  EXPECT_EQ(context.buffer.line_text(3), "rline 2 0");
  EXPECT_TRUE(context.buffer.changed());
  EXPECT_EQ(window->window(), nullptr);
}

TEST(RealDisplay, HeadlessKeepsTheWindowAwayEvenWithADisplay) {
  PresenterEnvironment environment;
  environment.display = std::getenv("DISPLAY");
  environment.headless = "1";
  EXPECT_EQ(open_graphics_presenter(environment, nullptr)->kind(), PresenterKind::None);
}

}  // namespace
}  // namespace kvel::platform
