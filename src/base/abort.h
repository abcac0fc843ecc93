// Stopping: the user's abort (Esc polled between lines, the break signal), the handlers of the
// fatal signals, and `fatal_abort`, which rescues the script to "abort.vel" and ends the program.
#pragma once

#include <csignal>
#include <string_view>

namespace kvel {

class Context;

class AbortControl {
 public:
  explicit AbortControl(Context& context) : m_context(context) {}

  // 1 when the run should stop: the flag is set, or Esc is waiting (it is taken and sets the
  // flag). Any other waiting key stays in the keyboard buffer.
  int abort_requested();

  // Set by the break handler or by an Esc seen by abort_requested; reset at each compile.
  int abort_flag = 0;

 private:
  Context& m_context;
};

// Installs the handlers of the break, floating-point, abort, illegal-instruction,
// segment-violation and termination signals for this context.
void install_signal_handlers(Context& context);

// Reports `message`, saves the script to "abort.vel" and ends the program with status 1.
[[noreturn]] void fatal_abort(Context& context, std::string_view message);

}  // namespace kvel
