// vinstall: installs KVEL from its distribution disks, on the real terminal and disk. It takes
// no arguments; it is started from the first disk's directory.
#include <cstdio>

#include "install/install_screen.h"
#include "install/installer.h"
#include "platform/disk.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"

namespace {

// The installer's beep for a rejected key is the terminal's bell.
class TerminalBell final : public kvel::install::Bell {
 public:
  explicit TerminalBell(kvel::platform::Terminal& terminal) : m_terminal(terminal) {}
  void beep() override { m_terminal.beep(); }

 private:
  kvel::platform::Terminal& m_terminal;
};

}  // namespace

int main(int argc, char** argv) {
  kvel::platform::System system;
  kvel::platform::Disk disk;
  kvel::platform::TextScreen screen;
  kvel::platform::Terminal terminal;
  if (!terminal.start()) {
    std::fprintf(stderr, "vinstall: needs a terminal (standard input and output)\n");
    return 2;
  }
  screen.set_presenter(&terminal);
  terminal.attach(&screen);

  kvel::install::InstallerSetup setup;
  setup.program_path = system.program_path(argc > 0 ? argv[0] : "vinstall");
  setup.monochrome = !terminal.shows_colors() || system.getenv("KVEL_BLACKWHITE").has_value();
  TerminalBell bell(terminal);
  kvel::install::InstallScreen install_screen(screen, terminal, system, bell,
                                              kvel::install::colour_set(setup.monochrome));
  kvel::install::Installer installer(install_screen, system, disk, setup);
  int status = installer.run();
  terminal.stop();
  return status;
}
