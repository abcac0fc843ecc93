// A drawing on the screen as the user sees it, from the page's opening to the end of the
// drawing: the status area, the pacing of messages, the end-of-drawing wait (or the
// interactive drawing mode in its place) and the kept picture.
//
// While a drawing is on the screen, messages are written into the status area (the previous
// message above the new one) and the `s` and `g` keys step through them one at a time. At the
// end of the drawing the screen shows "Press <RETURN> to continue" and waits; then it returns
// to text mode, and with VEL_SNAPSHOT=DIR the finished screen is kept as DIR/NNNN.png.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/abort.h"
#include "base/console.h"
#include "base/key_reader.h"
#include "base/messages.h"
#include "device/screen_raster.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/system.h"

namespace kvel {

// What a drawing session uses: the keyboard for the pacing, the key reader for the end of
// the drawing, the console and the abort flag for a break, the messages, files and
// environment for the kept picture.
struct DrawingSessionServices {
  platform::System& system;
  platform::FileSystem& files;
  platform::Keyboard& keyboard;
  KeyReader& keys;
  Console& console;
  AbortControl& abort;
  Messages& messages;
};

// What follows a drawing on the screen and hears the messages of its status area; main/
// connects the program's own (the interactive drawing mode), velrun its batch one.
class DrawingSessionPort {
 public:
  virtual ~DrawingSessionPort() = default;
  // The end of a drawing: true when it ran the interactive drawing mode (which returns on
  // RETURN or ESC); false has the plain wait for those keys in its place.
  virtual bool end_of_drawing() = 0;
  // Each message shown in the status area.
  virtual void status_message(std::string_view text) {}
};

class DrawingSession {
 public:
  // The status area: cleared from this many rows above the bottom, the two texts written with
  // their bottoms this many rows above it, from this column.
  static constexpr int kStatusClearRows = 19;
  static constexpr int kUpperStatusRise = 10;
  static constexpr int kLowerStatusRise = 2;
  static constexpr int kStatusColumn = 4;
  static constexpr std::size_t kPreviousMessageLength = 78;
  // The first number of a VEL_SNAPSHOT file.
  static constexpr int kFirstSnapshot = 1;

  DrawingSession(const DrawingSessionServices& services, ScreenRaster& screen)
      : m_services(services), m_screen(screen) {}
  DrawingSession(const DrawingSession&) = delete;
  DrawingSession& operator=(const DrawingSession&) = delete;

  // A message line while the drawing is on the screen: the status area, then the pacing.
  void show_message(std::string_view text);
  // Writes `previous` and `text` into the status area, without pacing.
  void show_status(std::string_view previous, std::string_view text);
  // The end of the drawing: the prompt, then the connected end of drawing (when
  // `interactive`) or the plain wait for RETURN or ESC.
  void end_drawing(bool interactive);
  // The end of the drawing of a program that is dying: no prompt and no wait.
  void end_drawing_at_once();
  // Keeps the finished screen as the next DIR/NNNN.png when VEL_SNAPSHOT names a directory.
  void keep_snapshot();

  bool step_mode() const { return m_step; }
  const std::string& previous_message() const { return m_previous_message; }

  // Connected once by main/; until then drawings end with the plain wait.
  void connect(DrawingSessionPort& port) { m_port = &port; }

 private:
  // The end of a drawing: waits for RETURN or ESC.
  void wait_for_return_or_escape();
  // The pacing of messages by the `s` and `g` keys.
  void pace_messages();
  // Waits for a key; ESC or Ctrl-C there stops the run as the abort poll would.
  platform::BiosKey wait_for_key();

  DrawingSessionServices m_services;
  ScreenRaster& m_screen;
  DrawingSessionPort* m_port = nullptr;
  std::string m_previous_message;
  bool m_step = false;
  int m_next_snapshot = kFirstSnapshot;
};

}  // namespace kvel
