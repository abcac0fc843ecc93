#include "platform/presenter_choice.h"

#include "platform/pixel_terminal_presenter.h"
#include "platform/sdl_presenter.h"
#include "platform/terminal.h"

namespace kvel::platform {

// Any VEL_HEADLESS value but empty or "0" keeps the screen off.
bool headless_requested(const std::optional<std::string>& setting) {
  return setting && !setting->empty() && *setting != "0";
}

// A non-empty DISPLAY or WAYLAND_DISPLAY.
bool display_named(const PresenterEnvironment& environment) {
  return (environment.display && !environment.display->empty()) ||
         (environment.wayland_display && !environment.wayland_display->empty());
}

// A window first (unless headless), then the terminal, then nothing.
PresenterKind choose_presenter_kind(bool headless, bool window_opens, bool terminal_available) {
  if (!headless && window_opens) return PresenterKind::Window;
  if (terminal_available) return PresenterKind::Terminal;
  return PresenterKind::None;
}

// SDL is only tried when a display is named, so that it never takes over a console of its
// own accord.
std::unique_ptr<GraphicsPresenter> open_graphics_presenter(const PresenterEnvironment& environment,
                                                           Terminal* terminal) {
  const bool headless = headless_requested(environment.headless);
  std::unique_ptr<SdlPresenter> window;
  if (!headless && display_named(environment)) window = SdlPresenter::open(SdlDisplay::Real);
  switch (choose_presenter_kind(headless, window != nullptr, terminal && terminal->active())) {
    case PresenterKind::Window:
      return window;
    case PresenterKind::Terminal:
      return std::make_unique<PixelTerminalPresenter>(*terminal);
    case PresenterKind::None:
      break;
  }
  return std::make_unique<NullPresenter>();
}

}  // namespace kvel::platform
