// Which presenter shows the graphics screen, chosen when the program starts: a window when
// SDL can open one on a display and VEL_HEADLESS is not set, else the terminal when there
// is one, else none.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics_presenter.h"

namespace kvel::platform {

class Terminal;

// The environment settings the choice depends on.
struct PresenterEnvironment {
  std::optional<std::string> headless;         // VEL_HEADLESS
  std::optional<std::string> display;          // DISPLAY (X11)
  std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
};

// True when VEL_HEADLESS asks for no window: set to anything but empty or "0".
bool headless_requested(const std::optional<std::string>& setting);
// True when the environment names a display a window could go on.
bool display_named(const PresenterEnvironment& environment);

PresenterKind choose_presenter_kind(bool headless, bool window_opens, bool terminal_available);

// Opens the chosen presenter; never null (none is a `NullPresenter`). `terminal` may be null
// or inactive when there is no terminal.
std::unique_ptr<GraphicsPresenter> open_graphics_presenter(const PresenterEnvironment& environment,
                                                           Terminal* terminal);

}  // namespace kvel::platform
