// The end of a drawing for a run without the interactive drawing mode (velrun, the tests and
// the benchmarks): the plain wait for RETURN or ESC, and optionally the status area's
// messages printed on the standard output.
#pragma once

#include <cstdio>
#include <string_view>

#include "device/drawing_session.h"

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

}  // namespace kvel
