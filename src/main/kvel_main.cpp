// kvel: the full-screen editor of VEL scripts, on the real terminal and disk. Drawings are
// shown in a window when there is a display (and VEL_HEADLESS is not set), else in the
// terminal itself.
#include <cstdio>
#include <memory>

#include "main/context.h"
#include "main/language_ports.h"
#include "main/startup.h"
#include "platform/graphics_keyboard.h"
#include "platform/presenter_choice.h"
#include "platform/terminal.h"

namespace {

// What kvel says on standard error.
namespace texts {
constexpr const char* kNeedsTerminal = "kvel: needs a terminal (standard input and output)\n";
constexpr const char* kTerminalCannotRun =
    "kvel: this terminal (TERM=%s) cannot run kvel: it cannot place the cursor\n";
}  // namespace texts

// The real terminal, handed back around a shell and before the program ends.
class TerminalHandover final : public kvel::TerminalHandover {
 public:
  explicit TerminalHandover(kvel::platform::Terminal& terminal) : m_terminal(terminal) {}
  void release() override { m_terminal.suspend(); }
  void reclaim() override { m_terminal.resume(); }
  void restore_at_once() override { m_terminal.restore_at_once(); }

 private:
  kvel::platform::Terminal& m_terminal;
};

}  // namespace

int main(int argc, char** argv) {
  kvel::platform::System system;
  kvel::platform::FileSystem files;
  kvel::platform::TextScreen screen;
  kvel::platform::Terminal terminal;
  if (!terminal.start()) {
    if (terminal.cannot_place_cursor()) {
      std::fprintf(stderr, texts::kTerminalCannotRun, system.getenv("TERM").value_or("").c_str());
      return 1;
    }
    std::fprintf(stderr, texts::kNeedsTerminal);
    return 2;
  }
  screen.set_presenter(&terminal);
  terminal.attach(&screen);

  // The presenter and the keyboard that takes keys from its window and from the terminal.
  kvel::platform::PresenterEnvironment environment{system.getenv("VEL_HEADLESS"),
                                                   system.getenv("DISPLAY"),
                                                   system.getenv("WAYLAND_DISPLAY")};
  std::unique_ptr<kvel::platform::GraphicsPresenter> presenter =
      kvel::platform::open_graphics_presenter(environment, &terminal);
  kvel::platform::GraphicsKeyboard keyboard(terminal, *presenter);

  kvel::Context context({system, files, screen, keyboard, *presenter});
  TerminalHandover handover(terminal);
  context.connect_terminal(&handover);

  kvel::kvel_start(context, argc, argv);
  terminal.stop();
  return 0;
}
