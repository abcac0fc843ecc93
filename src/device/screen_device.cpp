#include "device/device.h"

#include "main/context.h"

namespace kvel {

void ScreenDevice::device_message(std::string_view text) {
  std::string line(text);
  line += '\n';
  m_context.console.print(line);
}

}  // namespace kvel
