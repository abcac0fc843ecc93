#include "device/drawing_session.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace kvel {

namespace {

constexpr std::string_view kContinuePrompt = "Press <RETURN> to continue";

// What the drawing session reports (printf formats, checked against their arguments where
// they are used).
namespace texts {
constexpr const char* kCannotWrite = "Unable to write the drawing to {%s} \n";
constexpr const char* kReason = "Reason: %s\n";
}  // namespace texts

// Keys of the message pacing and of the end of a drawing.
constexpr char kStepKey = 's';
constexpr char kGoKey = 'g';
constexpr std::uint8_t kEscapeChar = 27;

}  // namespace

// show_message: the previous message keeps the first characters of this one.
void DrawingSession::show_message(std::string_view text) {
  show_status(m_previous_message, text);
  m_previous_message = std::string(text.substr(0, kPreviousMessageLength));
  if (m_port) m_port->status_message(text);
  pace_messages();
}

// Clears the status area to black and writes the two lines in white with the bitmap font,
// left-bottom justified; the pen, the fill, the text settings and the position stay as they
// were. The presenters that cannot show the pixel font get the texts as well.
void DrawingSession::show_status(std::string_view previous, std::string_view text) {
  platform::Raster& screen = m_screen.raster();
  const platform::RasterPoint position = screen.position();
  const int colour = screen.get_color();
  const platform::FillStyle fill_style = screen.get_fill_style();
  const int fill_colour = screen.get_fill_color();
  const platform::TextDirection direction = screen.get_text_direction();
  const int char_size = screen.get_char_size();
  const platform::HorizontalJustify horizontal = screen.get_horizontal_justify();
  const platform::VerticalJustify vertical = screen.get_vertical_justify();

  const int max_x = screen.get_max_x(), max_y = screen.get_max_y();
  screen.set_fill_style(platform::FillStyle::Solid, 0);
  screen.bar(1, max_y - kStatusClearRows, max_x, max_y);
  screen.set_color(screen.get_max_color());
  screen.set_text_style(platform::kDefaultFont, platform::TextDirection::Horizontal, 1);
  screen.set_text_justify(platform::HorizontalJustify::Left, platform::VerticalJustify::Bottom);
  screen.out_text_xy(kStatusColumn, max_y - kUpperStatusRise, previous);
  screen.out_text_xy(kStatusColumn, max_y - kLowerStatusRise, text);
  screen.set_status_lines(previous, text);

  screen.set_text_style(platform::kDefaultFont, direction, char_size);
  screen.set_text_justify(horizontal, vertical);
  screen.set_color(colour);
  screen.set_fill_style(fill_style, fill_colour);
  screen.move_to(position.x, position.y);
}

// end_drawing: the previous message is forgotten and a key typed during the drawing dropped.
void DrawingSession::end_drawing(bool interactive) {
  show_status(m_previous_message, kContinuePrompt);
  m_previous_message.clear();
  if (m_services.keyboard.key_waiting()) m_services.keyboard.read_key();
  m_screen.raster().present();
  if (!interactive || !m_port || !m_port->end_of_drawing()) wait_for_return_or_escape();
}

void DrawingSession::end_drawing_at_once() {
  m_previous_message.clear();
  m_screen.raster().present();
}

// The keys of the editor's key reader: RETURN or ESC end the drawing.
void DrawingSession::wait_for_return_or_escape() {
  for (;;) {
    int key = m_services.keys.read_key();
    if (key == kCmdEnter || key == kCmdQuit) return;
  }
}

// In step mode every message waits for a key (`g` leaves step mode). A key typed meanwhile
// other than ESC is taken (`s` enters step mode), the keys after it are dropped, and the
// message waits for one more key. ESC stays for the abort poll.
void DrawingSession::pace_messages() {
  platform::Keyboard& keyboard = m_services.keyboard;
  if (m_step) {
    platform::BiosKey key = wait_for_key();
    if (std::tolower(key.ch) == kGoKey) m_step = false;
  }
  if (keyboard.key_waiting() && keyboard.peek_key().ch != kEscapeChar) {
    platform::BiosKey key = keyboard.read_key();
    if (std::tolower(key.ch) == kStepKey) m_step = true;
    while (keyboard.key_waiting()) keyboard.read_key();
    wait_for_key();
  }
}

// Shows the latest pixels and waits for a key. An ESC or Ctrl-C read here sets the abort
// flag, as the abort poll would have done had the key been left for it.
platform::BiosKey DrawingSession::wait_for_key() {
  m_screen.raster().present();
  platform::BiosKey key = m_services.keyboard.read_key();
  m_services.abort.take_abort_key(key.ch);
  return key;
}

// With VEL_SNAPSHOT=DIR the screen goes to DIR/NNNN.png, the first number from the last one
// on that is not taken by a file already there; a failure is reported as a message.
void DrawingSession::keep_snapshot() {
  std::optional<std::string> directory = m_services.system.getenv("VEL_SNAPSHOT");
  if (!directory || directory->empty()) return;
  std::string base = *directory;
  if (base.back() != '/') base += '/';
  std::string path;
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.png", m_next_snapshot++);
    path = base + name;
    if (!m_services.files.exists(path)) break;
  }
  platform::PngResult result = m_screen.write_screen(path);
  if (result.ok) return;
  m_services.messages.emit_message(texts::kCannotWrite, path.c_str());
  m_services.messages.emit_message(texts::kReason, result.message.c_str());
}

}  // namespace kvel
