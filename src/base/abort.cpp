#include "base/abort.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "main/context.h"
#include "platform/rescue_file.h"

namespace kvel {

namespace {

constexpr std::size_t kTranscriptSize = 2048;  // what the fatal abort printed, for stderr
constexpr std::size_t kMessageSize = 400;      // the fatal abort's first lines
constexpr const char* kRescueName = "abort.vel";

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

// The fatal abort under way: a repeated termination signal during the rescue is ignored, so
// the rescue is never skipped.
volatile std::sig_atomic_t g_aborting = 0;

void on_fatal_signal(int signal_number, siginfo_t* info, void*) {
  static volatile std::sig_atomic_t handling = 0;
  Context& context = *g_signal_context;
  if (handling || g_aborting) {
    // A fault inside the rescue itself cannot be recovered from; anything else (a second
    // SIGTERM, an abort) is left to the rescue that is already running.
    if (signal_number == SIGSEGV || signal_number == SIGILL) {
      if (context.release_terminal) context.release_terminal();
      ::_exit(1);
    }
    return;
  }
  handling = 1;
  context.device->device_dying_notice();
  char text[80];
  std::snprintf(text, sizeof text, "Exit handler called %d %d \n", signal_number,
                info ? info->si_code : 0);
  fatal_abort(context, text);
}

// Operator new that finds no memory: the reserve goes back to the heap and the program ends
// through the fatal abort, which saves the script.
void on_out_of_memory() {
  std::set_new_handler(nullptr);
  Context& context = *g_signal_context;
  context.memory.release_reserve();
  fatal_abort(context, "\n Memory allocation failure (operator new)  \n");
}

// An exception nobody caught: a std::bad_alloc is the memory running out; anything else is
// reported as a fatal error. Either way the script is saved first.
void on_terminate() {
  Context& context = *g_signal_context;
  const char* text = "\n Unexpected fatal error  \n";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      context.memory.release_reserve();
      text = "\n Memory allocation failure (operator new)  \n";
    } catch (...) {
    }
  }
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
  if (!m_context.keyboard.key_waiting()) return 0;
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
  std::set_new_handler(on_out_of_memory);
  std::set_terminate(on_terminate);
}

// Nothing here allocates: the memory may be gone. The texts go through fixed buffers, the
// script is written with RescueFile, and the transcript reaches standard error by write(2).
void fatal_abort(Context& context, std::string_view message) {
  if (g_aborting) {
    // Called again from inside the rescue: the first call still ends the program, this one
    // only makes sure the terminal is given back.
    if (context.release_terminal) context.release_terminal();
    ::_exit(1);
  }
  g_aborting = 1;
  // When the end of the program is an exception (a test's system), the next abort is new.
  struct AbortUnderWay {
    ~AbortUnderWay() { g_aborting = 0; }
  } under_way;
  context.memory.release_reserve();
  context.device->device_dying_notice();
  context.system.delay_ms(1000);
  context.status_line.set_aborting();

  // Without a terminal (a test, a batch run) what is printed here goes to standard error, so
  // it is still seen after the program has ended.
  char transcript[kTranscriptSize];
  std::size_t used = 0;
  auto print = [&](std::string_view text) {
    context.console.print(text);
    std::size_t n = std::min(text.size(), sizeof transcript - used);
    std::memcpy(transcript + used, text.data(), n);
    used += n;
  };
  context.screen.set_window(1, 1, platform::TextScreen::kColumns, platform::TextScreen::kRows);
  context.console.normal_colors();
  context.screen.clear_window();
  char text[kMessageSize];
  std::snprintf(text, sizeof text,
                "\n\n\n\n %.*s \nVel is aborting, Attempting to save file in abort.vel\n",
                static_cast<int>(std::min<std::size_t>(message.size(), kMessageSize / 2)),
                message.data());
  print(text);
  context.buffer.current_file = kRescueName;
  context.buffer.rescue_save(kRescueName);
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
    platform::write_all(STDOUT_FILENO, "\n");
  } else {
    std::fflush(stdout);
    platform::write_all(STDERR_FILENO, {transcript, used});
  }
  std::fflush(nullptr);
  context.system.exit_program(1);
  std::_Exit(1);  // exit_program does not return; this keeps the promise if it did
}

}  // namespace kvel
