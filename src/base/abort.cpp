#include "base/abort.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main/context.h"

namespace kvel {

namespace {

// The context the signal handlers act on (signal handlers cannot carry one).
Context* g_signal_context = nullptr;
// Set by the break handler; the main flow prints the notice at its next poll.
volatile std::sig_atomic_t g_break_pending = 0;

void on_break(int) {
  g_break_pending = 1;
  if (g_signal_context) g_signal_context->abort.abort_flag = 1;
  std::signal(SIGINT, on_break);
}

void on_floating_point_error(int signal_number, siginfo_t* info, void*) {
  Context& context = *g_signal_context;
  context.device->device_dying_notice();
  int code = info ? info->si_code : 0;
  char text[80];
  std::snprintf(text, sizeof text, "Floating point error %d %d \n", signal_number, code);
  context.console.print(text);
  switch (code) {
    case FPE_FLTDIV: fatal_abort(context, "Divide by zero \n");
    case FPE_INTDIV: fatal_abort(context, "Interger Divide by zero \n");
    case FPE_FLTOVF:
    case FPE_INTOVF: fatal_abort(context, "Numeric overflow \n");
    default: fatal_abort(context, "Floating point Exit handler called");
  }
}

void on_fatal_signal(int signal_number, siginfo_t* info, void*) {
  // A second fatal signal while rescuing the script ends the program at once.
  static volatile std::sig_atomic_t handling = 0;
  if (handling) ::_exit(1);
  handling = 1;
  Context& context = *g_signal_context;
  context.device->device_dying_notice();
  char text[80];
  std::snprintf(text, sizeof text, "Exit handler called %d %d \n", signal_number,
                info ? info->si_code : 0);
  fatal_abort(context, text);
}

void install(int signal_number, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

int AbortControl::abort_requested() {
  if (g_break_pending) {
    g_break_pending = 0;
    m_context.console.print("Abort key\n");
  }
  if (abort_flag) return 1;
  if (!m_context.keyboard.key_waiting_between_steps()) return 0;
  // The terminal is in raw mode, so Ctrl-C arrives as a key; while a script compiles or runs
  // it acts as the break signal.
  std::uint8_t ch = m_context.keyboard.peek_key().ch;
  if (ch == 3) {
    m_context.keyboard.read_key();
    m_context.console.print("Abort key\n");
    abort_flag = 1;
    return 1;
  }
  if (ch == 27) {
    m_context.keyboard.read_key();
    abort_flag = 1;
    return 1;
  }
  return 0;
}

void install_signal_handlers(Context& context) {
  g_signal_context = &context;
  std::signal(SIGINT, on_break);
  install(SIGFPE, on_floating_point_error);
  install(SIGABRT, on_fatal_signal);
  install(SIGILL, on_fatal_signal);
  install(SIGSEGV, on_fatal_signal);
  install(SIGTERM, on_fatal_signal);
}

void fatal_abort(Context& context, std::string_view message) {
  context.device->device_dying_notice();
  context.system.delay_ms(1000);
  context.status_line.set_aborting();

  // Without a terminal (a test, a batch run) what is printed here goes to standard error, so
  // it is still seen after the program has ended.
  std::string transcript;
  auto print = [&](std::string_view text) {
    context.console.print(text);
    transcript += text;
  };
  context.screen.set_window(1, 1, platform::TextScreen::kColumns, platform::TextScreen::kRows);
  context.console.normal_colors();
  context.screen.clear_window();
  std::string text = "\n\n\n\n ";
  text += message;
  text += " \nVel is aborting, Attempting to save file in abort.vel\n";
  print(text);
  context.buffer.current_file = "abort.vel";
  context.buffer.save_script();
  print("File is now saved (hopefully)\n");
  if (message.find("alloc") != std::string_view::npos ||
      message.find("Init") != std::string_view::npos) {
    print("\nVEL is short of memory!!\n\n");
    print("If you are using very large datasets you should try\n");
    print("the BIGFILE option, otherwise you probably have too\n");
    print("many memory resident programs on your pc and to make VEL work\n");
    print("you should remove these from your CONFIG.SYS and AUTOEXEC.BAT\n");
    print("\n  (make coppies of these files before altering them)\n");
  }
  context.screen.present();
  if (context.release_terminal) {
    context.release_terminal();  // prints what the screen shows
    std::fputs("\n", stdout);
  } else {
    std::fwrite(transcript.data(), 1, transcript.size(), stderr);
  }
  std::fflush(nullptr);
  context.system.exit_program(1);
  std::_Exit(1);  // exit_program does not return; this keeps the promise if it did
}

}  // namespace kvel
