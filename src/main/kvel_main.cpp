// kvel: the full-screen editor of VEL scripts, on the real terminal and disk.
#include <cstdio>

#include "main/context.h"
#include "main/startup.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  kvel::platform::System system;
  kvel::platform::FileSystem files;
  kvel::platform::TextScreen screen;
  kvel::platform::Terminal terminal;
  if (!terminal.start()) {
    std::fprintf(stderr, "kvel: needs a terminal (standard input and output)\n");
    return 2;
  }
  screen.set_presenter(&terminal);
  terminal.attach(&screen);

  kvel::Context context({system, files, screen, terminal});
  context.release_terminal = [&terminal] { terminal.suspend(); };
  context.reclaim_terminal = [&terminal] { terminal.resume(); };

  kvel::kvel_start(context, argc, argv);
  terminal.stop();
  return 0;
}
