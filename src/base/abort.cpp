#include "base/abort.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>

#include "base/console.h"
#include "base/status_line.h"
#include "base/text_buffer.h"
#include "platform/rescue_file.h"

namespace kvel {

namespace {

// What the abort says.
namespace texts {
constexpr const char* kAbortKey = "Abort key\n";
constexpr const char* kFloatingPointError = "Floating point error ";  // signal, code
constexpr const char* kDivideByZero = "Divide by zero \n";
constexpr const char* kIntegerDivideByZero = "Interger Divide by zero \n";
constexpr const char* kNumericOverflow = "Numeric overflow \n";
constexpr const char* kFloatingPointExit = "Floating point Exit handler called";
constexpr const char* kExitHandler = "Exit handler called ";  // signal, code
constexpr const char* kOutOfMemory = "\n Memory allocation failure (operator new)  \n";
constexpr const char* kUnexpectedError = "\n Unexpected fatal error  \n";
constexpr const char* kAborting = "\n\n\n\n %.*s \nVel is aborting, Attempting to save file in %s\n";
// The same for a signal handler, in pieces: the message, then the file's name.
constexpr const char* kAbortingStart = "\n\n\n\n ";
constexpr const char* kAbortingFile = " \nVel is aborting, Attempting to save file in ";
constexpr const char* kSaved = "File is now saved (hopefully)\n";
constexpr const char* kNotSaved = "File could not be saved: no new file could be made here\n";
// Printed after the rescue when the message speaks of memory ("alloc", "Init").
constexpr const char* kShortOfMemoryWords[] = {"alloc", "Init"};
constexpr const char* kShortOfMemory[] = {
    "\nVEL is short of memory!!\n\n",
    "If you are using very large datasets you should try\n",
    "the BIGFILE option, otherwise you probably have too\n",
    "many memory resident programs on your pc and to make VEL work\n",
    "you should remove these from your CONFIG.SYS and AUTOEXEC.BAT\n",
    "\n  (make coppies of these files before altering them)\n",
};
}  // namespace texts

constexpr std::size_t kTranscriptSize = 2048;  // what the fatal abort printed, for stderr
constexpr std::size_t kMessageSize = 400;      // the fatal abort's first lines
// The rescue file: "abort.vel", or "abort1.vel", "abort2.vel", ... when that is taken.
constexpr const char* kRescueStem = "abort";
constexpr const char* kRescueExtension = ".vel";

// The abort control the signal handlers act on (signal handlers cannot carry one); cleared
// when it goes, so a late signal never reaches freed memory.
AbortControl* g_signal_target = nullptr;
void on_break_signal(int) {
  AbortControl::note_break_signal();
  if (g_signal_target) g_signal_target->on_break();
  std::signal(SIGINT, on_break_signal);
}

// A fatal signal with no program to rescue does what it does by default.
void default_action(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  ::_exit(1);
}

// The fatal abort under way: a repeated termination signal during the rescue is ignored, so
// the rescue is never skipped.
volatile std::sig_atomic_t g_aborting = 0;

// A fault of the program itself (as opposed to a signal sent to it): met again during the
// rescue, it cannot be recovered from.
bool is_fault(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGILL || signal_number == SIGBUS ||
         signal_number == SIGFPE;
}

// The handlers of the fatal signals rescue the script through AbortControl::signal_rescue,
// which takes no lock and waits for nothing: the signal may have stopped the program inside
// the allocator or a stdio call, or while it waits for a terminal that has gone.
bool rescue_under_way(int signal_number) {
  if (!g_aborting) {
    g_aborting = 1;
    return false;
  }
  if (is_fault(signal_number)) g_signal_target->end_at_once();
  return true;
}

// "Floating point error %d %d \n" and "Exit handler called %d %d \n" with their numbers,
// made without printf.
void signal_text(char (&text)[80], const char* start, int signal_number, int code) {
  text[0] = '\0';
  platform::append_text(text, sizeof text, start);
  platform::append_number(text, sizeof text, signal_number);
  platform::append_text(text, sizeof text, " ");
  platform::append_number(text, sizeof text, code);
  platform::append_text(text, sizeof text, " \n");
}

void on_floating_point_error(int signal_number, siginfo_t* info, void*) {
  if (!g_signal_target) default_action(signal_number);
  if (rescue_under_way(signal_number)) return;
  int code = info ? info->si_code : 0;
  char text[80];
  signal_text(text, texts::kFloatingPointError, signal_number, code);
  platform::write_all(STDERR_FILENO, text);
  switch (code) {
    case FPE_FLTDIV: g_signal_target->signal_rescue(texts::kDivideByZero);
    case FPE_INTDIV: g_signal_target->signal_rescue(texts::kIntegerDivideByZero);
    case FPE_FLTOVF:
    case FPE_INTOVF: g_signal_target->signal_rescue(texts::kNumericOverflow);
    default: g_signal_target->signal_rescue(texts::kFloatingPointExit);
  }
}

void on_fatal_signal(int signal_number, siginfo_t* info, void*) {
  if (!g_signal_target) default_action(signal_number);
  if (rescue_under_way(signal_number)) return;
  char text[80];
  signal_text(text, texts::kExitHandler, signal_number, info ? info->si_code : 0);
  g_signal_target->signal_rescue(text);
}

// Operator new that finds no memory: the program ends through the fatal abort, which saves
// the script.
void on_out_of_memory() {
  std::set_new_handler(nullptr);
  if (!g_signal_target) throw std::bad_alloc();
  g_signal_target->fatal_abort(texts::kOutOfMemory);
}

// An exception nobody caught: a std::bad_alloc is the memory running out; anything else is
// reported as a fatal error. Either way the script is saved first.
void on_terminate() {
  if (!g_signal_target) std::abort();
  const char* text = texts::kUnexpectedError;
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      text = texts::kOutOfMemory;
    } catch (...) {
    }
  }
  g_signal_target->fatal_abort(text);
}

// The signals the program handles, and what was installed for each before it.
constexpr int kHandledSignals[] = {SIGINT,  SIGFPE,  SIGABRT, SIGILL,
                                   SIGSEGV, SIGBUS,  SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kHandledSignals)];

void install(int signal_number, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

AbortControl::~AbortControl() {
  if (g_signal_target != this) return;
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i)
    sigaction(kHandledSignals[i], &g_previous[i], nullptr);
  g_signal_target = nullptr;
}

void AbortControl::dying_notice() {
  if (m_port) m_port->device_dying_notice();
}


int AbortControl::break_or_flag() {
  if (s_break_pending) {
    s_break_pending = 0;
    m_services.console.print(texts::kAbortKey);
  }
  if (m_flag) return 1;
  return look_for_abort_key();
}

int AbortControl::look_for_abort_key() {
  platform::Keyboard& keyboard = m_services.keyboard;
  platform::BiosKey key;
  if (!keyboard.peek_between_steps(key) || !is_abort_key(key.ch)) {
    m_quiet_mark = keyboard.change_mark();
    return 0;
  }
  return take_abort_key(keyboard.read_key().ch) ? 1 : 0;
}

bool AbortControl::take_abort_key(std::uint8_t ch) {
  if (!is_abort_key(ch)) return false;
  if (ch == kBreakKey) m_services.console.print(texts::kAbortKey);
  m_flag = 1;
  return true;
}

void AbortControl::install_signal_handlers() {
  // The handlers found before are kept once, so that the last owner puts them back.
  if (!g_signal_target)
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i)
      sigaction(kHandledSignals[i], nullptr, &g_previous[i]);
  g_signal_target = this;
  std::signal(SIGINT, on_break_signal);
  install(SIGFPE, on_floating_point_error);
  install(SIGABRT, on_fatal_signal);
  install(SIGILL, on_fatal_signal);
  install(SIGSEGV, on_fatal_signal);
  install(SIGBUS, on_fatal_signal);
  install(SIGTERM, on_fatal_signal);
  // A closed terminal (or a killed tmux session) ends the program as termination does.
  install(SIGHUP, on_fatal_signal);
  std::set_new_handler(on_out_of_memory);
  std::set_terminate(on_terminate);
}

void AbortControl::end_at_once() {
  if (m_port) m_port->restore_terminal_at_once();
  ::_exit(m_fatal_status);
}

// signal_rescue: the script to a new abort file with write(2), the terminal put back as the
// shell had it, the transcript on standard error, the end. No dying notice (the drawing's end
// waits for a key), no pause, no stdio, no allocation.
void AbortControl::signal_rescue(const char* message) {
  m_services.status.set_aborting();
  TextBuffer::RescueName name;
  const bool saved = m_services.buffer.rescue_save(kRescueStem, kRescueExtension, name);
  if (m_port) m_port->restore_terminal_at_once();
  platform::write_all(STDERR_FILENO, texts::kAbortingStart);
  platform::write_all(STDERR_FILENO, message);
  platform::write_all(STDERR_FILENO, texts::kAbortingFile);
  platform::write_all(STDERR_FILENO, name[0] ? name : "abort.vel");
  platform::write_all(STDERR_FILENO, "\n");
  platform::write_all(STDERR_FILENO, saved ? texts::kSaved : texts::kNotSaved);
  ::_exit(m_fatal_status);
}

// Nothing here allocates: the memory may be gone. The texts go through fixed buffers, the
// script is written with RescueFile, and the transcript reaches standard error by write(2).
void AbortControl::fatal_abort(std::string_view message) {
  // Called again from inside the rescue: the first call still ends the program, this one
  // only makes sure the terminal is given back.
  if (g_aborting) end_at_once();
  g_aborting = 1;
  // When the end of the program is an exception (a test's system), the next abort is new.
  struct AbortUnderWay {
    ~AbortUnderWay() { g_aborting = 0; }
  } under_way;
  // The reserve goes back to the heap, for what restoring the terminal needs.
  if (m_port) m_port->release_reserve();
  dying_notice();
  m_services.system.delay_ms(1000);
  m_services.status.set_aborting();

  // Without a terminal (a test, a batch run) what is printed here goes to standard error, so
  // it is still seen after the program has ended.
  char transcript[kTranscriptSize];
  std::size_t used = 0;
  auto print = [&](std::string_view text) {
    m_services.console.print(text);
    std::size_t n = std::min(text.size(), sizeof transcript - used);
    std::memcpy(transcript + used, text.data(), n);
    used += n;
  };
  m_services.screen.set_window(1, 1, platform::TextScreen::kColumns, platform::TextScreen::kRows);
  m_services.console.normal_colors();
  m_services.screen.clear_window();
  TextBuffer::RescueName name;
  const bool saved = m_services.buffer.rescue_save(kRescueStem, kRescueExtension, name);
  char text[kMessageSize];
  std::snprintf(text, sizeof text, texts::kAborting,
                static_cast<int>(std::min<std::size_t>(message.size(), kMessageSize / 2)),
                message.data(), name[0] ? name : "abort.vel");
  print(text);
  if (name[0]) m_services.buffer.set_file_name(name);
  print(saved ? texts::kSaved : texts::kNotSaved);
  if (std::any_of(std::begin(texts::kShortOfMemoryWords), std::end(texts::kShortOfMemoryWords),
                  [&](const char* word) { return message.find(word) != std::string_view::npos; }))
    for (const char* line : texts::kShortOfMemory) print(line);
  m_services.screen.present();
  if (m_port && m_port->release_terminal()) {
    // the terminal has printed what the screen shows
    platform::write_all(STDOUT_FILENO, "\n");
  } else {
    std::fflush(stdout);
    platform::write_all(STDERR_FILENO, {transcript, used});
  }
  m_services.system.exit_program(m_fatal_status);
  std::_Exit(1);  // exit_program does not return; this keeps the promise if it did
}

}  // namespace kvel
