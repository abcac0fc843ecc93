// The output device interface the graphics core draws through, and the screen device.
#pragma once

#include <string>
#include <string_view>

namespace kvel {

class Context;

class Device {
 public:
  virtual ~Device() = default;
  // Shows one finished message line (without its newline).
  virtual void device_message(std::string_view text) = 0;
  // Before the program dies: close an open drawing so the user sees the screen again.
  virtual void device_dying_notice() = 0;
};

// The PC screen. Until drawings can be shown, the screen is always in text mode, so messages
// go to the console.
class ScreenDevice : public Device {
 public:
  explicit ScreenDevice(Context& context) : m_context(context) {}
  void device_message(std::string_view text) override;
  void device_dying_notice() override {}
  bool graphics_active() const { return m_graphics_active; }

 private:
  Context& m_context;
  bool m_graphics_active = false;
};

}  // namespace kvel
