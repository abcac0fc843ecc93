// Stopping: the user's abort (Esc polled between lines, the break signal), the handlers of the
// fatal signals, and `fatal_abort`, which rescues the script to "abort.vel" and ends the program.
#pragma once

#include <csignal>
#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/stop_check.h"
#include "platform/system.h"
#include "platform/text_screen.h"

namespace kvel {

class Console;
class StatusLine;
class TextBuffer;

// What the abort works with.
struct AbortServices {
  platform::System& system;
  platform::Keyboard& keyboard;
  platform::TextScreen& screen;
  Console& console;
  StatusLine& status;
  TextBuffer& buffer;
};

// The steps of a fatal abort that belong to higher layers; main connects them.
class AbortPort {
 public:
  // The current device leaves graphics mode so that the text can be read.
  virtual void device_dying_notice() = 0;
  // Hands the terminal back in its normal state; false when there is no real terminal.
  virtual bool release_terminal() = 0;
  // Gives the allocator's reserve block back to the heap.
  virtual void release_reserve() = 0;
  // Puts the terminal back as the shell had it, as a signal handler may: no lock, no
  // allocation, no wait. Nothing when there is no real terminal.
  virtual void restore_terminal_at_once() = 0;

 protected:
  ~AbortPort() = default;
};

class AbortControl final : public platform::StopCheck {
 public:
  explicit AbortControl(const AbortServices& services) : m_services(services) {}
  AbortControl(const AbortControl&) = delete;
  AbortControl& operator=(const AbortControl&) = delete;
  // When the signal handlers act on this object, puts back the ones found before them.
  ~AbortControl();

  // None connected (or null): a fatal abort skips those steps.
  void connect(AbortPort* port) { m_port = port; }

  // The keys that stop a compile or a run: Esc, and Ctrl-C, which the raw terminal gives as a
  // key where the break signal would have come.
  static constexpr std::uint8_t kEscapeKey = 27;
  static constexpr std::uint8_t kBreakKey = 3;
  static constexpr bool is_abort_key(std::uint8_t ch) { return ch == kEscapeKey || ch == kBreakKey; }

  // 1 when the run should stop: the flag is set, or an abort key is waiting (it is taken and
  // sets the flag). Any other waiting key stays in the keyboard buffer. Asked before every
  // line of a run, so the common answer (no break, no flag, no key) is found inline.
  // The keyboard is asked only when it may have something new (Keyboard::StepAsks).
  // The same question as a long read or render asks it (StopCheck).
  bool stop_requested() override { return abort_requested() != 0; }

  int abort_requested() {
    if (s_break_pending || m_flag) return break_or_flag();
    if (m_services.keyboard.quiet_since(m_quiet_mark)) return 0;
    return look_for_abort_key();
  }

  // abort_requested as the run loops ask it before each line: the flag at once (a stop the
  // program requested ends the run before its next line), the break signal and the keyboard
  // every kLinesPerPoll lines, which is well within a blink even for lines that draw.
  static constexpr int kLinesPerPoll = 32;
  int line_poll() {
    if (m_flag) return 1;
    if (--m_lines_to_poll > 0) return 0;
    m_lines_to_poll = kLinesPerPoll;
    return abort_requested();
  }
  // The abort rule for a key already read while a script compiles or runs: an abort key sets
  // the flag, and Ctrl-C also prints "Abort key" on the console, as the break signal does.
  // True when `ch` was an abort key.
  bool take_abort_key(std::uint8_t ch);

  // The flag: set by the break handler, an Esc seen by abort_requested, or a request of the
  // program (a stopped drawing, an aborting subroutine); cleared at each compile.
  int abort_flag() const { return m_flag; }
  void request() { m_flag = 1; }
  void clear() {
    m_flag = 0;
    m_lines_to_poll = 1;
  }

  // Installs the handlers of the break, floating-point, abort, illegal-instruction,
  // segment-violation and termination signals; they act on this object until it is gone.
  void install_signal_handlers();

  // Reports `message`, saves the script to a new "abort.vel" (or "abort1.vel", ... when that
  // name is taken) and ends the program with the fatal status.
  [[noreturn]] void fatal_abort(std::string_view message);
  // The exit status of a fatal abort: 1 unless the program sets another.
  void set_fatal_status(int status) { m_fatal_status = status; }

  // The rescue of a fatal signal: `message` and the script saved as fatal_abort does, with
  // nothing that takes a lock, allocates or waits; then the terminal is put back and the
  // program ends.
  [[noreturn]] void signal_rescue(const char* message);

  // Used by the signal handlers: the break sets the flag.
  void on_break() { m_flag = 1; }
  // The break handler's note that the main flow prints "Abort key" at its next poll.
  static void note_break_signal() { s_break_pending = 1; }
  // A fault during the rescue: the terminal is put back and the program ends.
  [[noreturn]] void end_at_once();

 private:
  // The device leaves graphics mode (without waiting for a key).
  void dying_notice();
  // abort_requested with a break to report or the flag set.
  int break_or_flag();
  // The keyboard's answer: 1 when an abort key was waiting (it is taken).
  int look_for_abort_key();

  AbortServices m_services;
  AbortPort* m_port = nullptr;
  volatile std::sig_atomic_t m_flag = 0;
  int m_lines_to_poll = 1;  // lines until line_poll asks the keyboard
  int m_fatal_status = 1;
  // The keyboard's change mark when it last held no abort key.
  std::uint64_t m_quiet_mark = ~std::uint64_t{0};
  // Set by the break handler (signal handlers cannot carry an object); the main flow prints
  // the notice at its next poll.
  static inline volatile std::sig_atomic_t s_break_pending = 0;
};

}  // namespace kvel
