// The wiring of runs without the interactive drawing mode (velrun, the tests and the
// benchmarks): the end of a drawing is the plain wait for RETURN or ESC, the status area's
// messages are printed on the standard output or kept; velrun --calls prints the recorded
// calls.
#pragma once

#include <cstdio>
#include <string_view>

#include "device/drawing_session.h"
#include "device/recording_device.h"

namespace kvel {

class BatchDrawingSession : public DrawingSessionPort {
 public:
  enum class Messages { Kept, Printed };
  explicit BatchDrawingSession(Messages messages = Messages::Kept) : m_messages(messages) {}

  bool end_of_drawing() override { return false; }
  void status_message(std::string_view text) override {
    if (m_messages != Messages::Printed) return;
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  }

 private:
  Messages m_messages;
};

// Prints each recorded call on the standard output, and each message as its plain line.
class CallPrinter : public RecordingObserver {
 public:
  void recorded(std::string_view line) override {
    if (line.starts_with("message ")) return;
    std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
  }
  void message(std::string_view text) override {
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
  }
};

}  // namespace kvel
