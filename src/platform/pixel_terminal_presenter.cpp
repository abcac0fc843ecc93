#include "platform/pixel_terminal_presenter.h"

#include <algorithm>
#include <array>

namespace kvel::platform {

namespace {

constexpr int kStatusRows = 2;  // terminal rows under the picture for the status lines

// The colour that stands for the framebuffer box [x0, x1) x [y0, y1) (see
// `make_terminal_picture`).
std::uint8_t box_colour(const Framebuffer& framebuffer, int x0, int x1, int y0, int y1) {
  std::array<int, kPaletteSize> counts{};
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = framebuffer.row(y);
    for (int x = x0; x < x1; ++x) ++counts[row[x] & (kPaletteSize - 1)];
  }
  // A thin line crossing the box leaves at least half a side of pixels in it, or in the
  // neighbour it shares its pixels with.
  const int line_worth = (std::min(x1 - x0, y1 - y0) + 1) / 2;
  int rarest = -1, commonest = 0;
  for (int colour = 0; colour < kPaletteSize; ++colour) {
    if (counts[colour] > counts[commonest]) commonest = colour;
    if (counts[colour] >= line_worth && (rarest < 0 || counts[colour] < counts[rarest]))
      rarest = colour;
  }
  return static_cast<std::uint8_t>(rarest >= 0 ? rarest : commonest);
}

// The framebuffer pixels [first, end) that terminal pixel `index` of `count` covers along an
// axis of `size` pixels; at least one.
void box_span(int index, int count, int size, int& first, int& end) {
  first = static_cast<int>(static_cast<std::int64_t>(index) * size / count);
  end = static_cast<int>(static_cast<std::int64_t>(index + 1) * size / count);
  first = std::min(first, size - 1);
  end = std::clamp(end, first + 1, size);
}

}  // namespace

// Scales the framebuffer into the cells above the status lines, keeping its proportions
// (a half-block pixel is about square).
TerminalPicture make_terminal_picture(const Framebuffer& framebuffer, int columns, int rows) {
  TerminalPicture picture;
  picture.status_lines = framebuffer.status_lines();
  for (std::string& line : picture.status_lines)
    if (static_cast<int>(line.size()) > columns) line.resize(static_cast<std::size_t>(std::max(columns, 0)));
  if (framebuffer.empty() || columns < 1 || rows < 1) return picture;
  const int width = framebuffer.width(), height = framebuffer.height();
  const int picture_rows = std::max(rows - kStatusRows, 1);
  const double scale = std::min(static_cast<double>(columns) / width,
                                2.0 * picture_rows / height);
  const int pixels_across = std::clamp(static_cast<int>(width * scale), 1, columns);
  const int pixels_down = std::clamp(static_cast<int>(height * scale), 1, 2 * picture_rows);
  picture.columns = pixels_across;
  picture.rows = (pixels_down + 1) / 2;
  picture.cells.assign(static_cast<std::size_t>(picture.columns) * static_cast<std::size_t>(picture.rows),
                       HalfBlockCell{});
  for (int v = 0; v < pixels_down; ++v) {
    int y0 = 0, y1 = 0;
    box_span(v, pixels_down, height, y0, y1);
    for (int u = 0; u < pixels_across; ++u) {
      int x0 = 0, x1 = 0;
      box_span(u, pixels_across, width, x0, x1);
      HalfBlockCell& cell = picture.cells[static_cast<std::size_t>(v / 2) * static_cast<std::size_t>(picture.columns) +
                                          static_cast<std::size_t>(u)];
      (v % 2 == 0 ? cell.top : cell.bottom) = box_colour(framebuffer, x0, x1, y0, y1);
    }
  }
  return picture;
}

MousePosition pixel_of_cell(const TerminalPicture& picture, int width, int height, int column,
                            int row) {
  if (picture.columns < 1 || picture.rows < 1) return {};
  column = std::clamp(column, 0, picture.columns - 1);
  row = std::clamp(row, 0, picture.rows - 1);
  const auto middle = [](int index, int count, int size) {
    const double at = (index + 0.5) * size / count;
    return std::clamp(static_cast<int>(at), 0, std::max(size - 1, 0));
  };
  return {middle(column, picture.columns, width), middle(row, picture.rows, height)};
}

// Gives the terminal back its text screen if a drawing is still shown.
PixelTerminalPresenter::~PixelTerminalPresenter() {
  if (m_framebuffer) m_terminal.set_picture_source(nullptr);
}

// The terminal shows the picture in place of the text screen from now on.
void PixelTerminalPresenter::enter_graphics(const Framebuffer& framebuffer) {
  m_framebuffer = &framebuffer;
  m_terminal.set_picture_source(this);
  m_mouse.forget();
  m_terminal.report_mouse(true);
  refresh(Refresh::Now);
}

const TerminalPicture& PixelTerminalPresenter::picture(int columns, int rows) {
  m_picture = make_terminal_picture(*m_framebuffer, columns, rows);
  return m_picture;
}

// The terminal shows the text screen again.
void PixelTerminalPresenter::leave_graphics() {
  if (!m_framebuffer) return;
  m_framebuffer = nullptr;
  m_terminal.report_mouse(false);
  m_terminal.set_picture_source(nullptr);
  m_terminal.redraw();
}

// Redraws the terminal when asked to, or when the pixels changed and the last redraw is at
// least the refresh interval ago.
void PixelTerminalPresenter::refresh(Refresh when) {
  if (!m_framebuffer) return;
  auto now = std::chrono::steady_clock::now();
  if (when == Refresh::WhenDue &&
      (m_framebuffer->changes() == m_shown_changes || now - m_last_shown < kRefreshInterval))
    return;
  m_shown_changes = m_framebuffer->changes();
  m_last_shown = now;
  m_terminal.redraw();
}

// --- The terminal's mouse

// Two buttons while the picture is shown and the terminal reports them.
int PixelTerminalPresenter::TerminalMouse::reset() {
  take_reports();
  forget();
  return m_owner.m_framebuffer && m_owner.m_terminal.reports_mouse() ? 2 : 0;
}

MousePosition PixelTerminalPresenter::TerminalMouse::position() {
  take_reports();
  return m_position;
}

int PixelTerminalPresenter::TerminalMouse::take_presses(MouseButton button) {
  take_reports();
  int& count = button == MouseButton::Left ? m_left : m_right;
  const int presses = count;
  count = 0;
  return presses;
}

// The terminal's reports: each press counts, and the pointer is where the last one was.
void PixelTerminalPresenter::TerminalMouse::take_reports() {
  m_owner.m_terminal.key_waiting();  // reads what the terminal has sent
  for (const Terminal::MouseReport& report : m_owner.m_terminal.take_mouse_reports()) {
    if (!m_owner.m_framebuffer) continue;
    m_position = pixel_of_cell(m_owner.m_picture, m_owner.m_framebuffer->width(),
                               m_owner.m_framebuffer->height(), report.column, report.row);
    ++(report.right ? m_right : m_left);
  }
}

void PixelTerminalPresenter::wait_for_events(int milliseconds) {
  m_terminal.wait_for_input(milliseconds);
  refresh(Refresh::WhenDue);
}

}  // namespace kvel::platform
