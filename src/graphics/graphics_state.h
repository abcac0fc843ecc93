// The graphics state: the page, the current point, the pen and the saved states. So far only
// the end of a drawing exists, which the driver calls after every run.
#pragma once

namespace kvel {

class Context;

class GraphicsState {
 public:
  explicit GraphicsState(Context& context) : m_context(context) {}

  // Ends the drawing: the device shows it and returns to text mode.
  void close_page() { ++pages_closed; }

  int pages_closed = 0;

 private:
  [[maybe_unused]] Context& m_context;
};

}  // namespace kvel
