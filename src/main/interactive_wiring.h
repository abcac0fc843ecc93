// Connects the interactive drawing mode and EPS inclusion to the program: the mode draws
// through the graphics core, reads the editor's keys, appends to the script buffer and uses
// the screen's raster, the device's mapping and the session's status area; EPS files are read
// through the file system and reported through the messages.
#pragma once

#include <memory>

#include "device/drawing_session.h"
#include "device/interactive_mode.h"
#include "graphics/eps.h"

namespace kvel {

class Context;

// The end of each drawing on the screen runs the interactive drawing mode.
class InteractiveWiring : public DrawingSessionPort {
 public:
  explicit InteractiveWiring(Context& context);
  InteractiveWiring(const InteractiveWiring&) = delete;
  InteractiveWiring& operator=(const InteractiveWiring&) = delete;
  ~InteractiveWiring();

  InteractiveMode& mode() { return *m_mode; }
  bool end_of_drawing() override {
    m_mode->interactive_mode();
    return true;
  }
  EpsInclusion& eps() { return *m_eps; }

 private:
  class Drawing;
  class Screen;
  class Keys;
  class Script;

  std::unique_ptr<Drawing> m_drawing;
  std::unique_ptr<Screen> m_screen;
  std::unique_ptr<Keys> m_keys;
  std::unique_ptr<Script> m_script;
  std::unique_ptr<InteractiveMode> m_mode;
  std::unique_ptr<EpsInclusion> m_eps;
};

}  // namespace kvel
