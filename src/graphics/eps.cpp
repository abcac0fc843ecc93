#include "graphics/eps.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/messages.h"
#include "device/device.h"
#include "graphics/graphics_state.h"
#include "graphics/paths.h"

namespace kvel {

namespace {

constexpr std::string_view kPostScriptMark = "PS";
constexpr std::string_view kBoundingBoxKey = "%%BoundingBox:";
constexpr std::string_view kFieldSeparators = " :\t";

// The lines a PostScript device gets before the picture, around it and after it.
constexpr std::string_view kPrologue[] = {
    "/VELSTATE save def \n",
    "gsave\n",
    "/a4small {} def /legal {} def\n",
    "/letter {} def /note {} def /copypage {} def \n",
    "/erasepage {} def /showpage {} def \n",
};
constexpr std::string_view kPictureSetup[] = {
    "0 setgray 0 setlinecap 0 setlinewidth 0 setlinejoin\n",
    "10 setmiterlimit [] 0 setdash\n",
};
constexpr std::string_view kEpilogue = "grestore VELSTATE restore \n";

constexpr const char* kUnableToOpen = "Unable to open input file {%s} \n";
constexpr const char* kInvalidEps = "Invalid EPS file\n";

// The next piece of a line from `file`: up to `limit` bytes, through the newline when it
// comes first. False at the end of the file.
bool read_piece(std::FILE* file, std::size_t limit, std::string& piece) {
  piece.clear();
  int c = 0;
  while (piece.size() < limit && (c = std::fgetc(file)) != EOF) {
    piece += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !piece.empty();
}

// A field as a number: its leading number, 0 when it has none or it is not finite.
double field_value(std::string_view field) {
  std::string text(field);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(value)) return 0;
  return value;
}

}  // namespace

bool EpsBoundingBox::usable() const {
  const double w = x2 - x1, h = y2 - y1;
  return w != 0 && h != 0 && std::isfinite(w) && std::isfinite(h);
}

EpsBoundingBox find_bounding_box(const std::function<bool(std::string& line)>& next_line) {
  EpsBoundingBox box;
  std::string line;
  while (next_line(line)) {
    std::string_view rest(line);
    if (!rest.starts_with(kBoundingBoxKey)) continue;
    rest.remove_prefix(kBoundingBoxKey.size());
    std::array<double, 4> values{};
    for (double& value : values) {
      const std::size_t start = rest.find_first_not_of(kFieldSeparators);
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      const std::size_t length = std::min(rest.find_first_of(kFieldSeparators), rest.size());
      value = field_value(rest.substr(0, length));
      rest.remove_prefix(length);
    }
    box = {values[0], values[1], values[2], values[3]};
  }
  return box;
}

EpsInclusion::EpsInclusion(GraphicsState& graphics, platform::FileSystem& files,
                           const FileReport& reports)
    : m_graphics(graphics), m_files(files), m_reports(reports) {}

// A device without PostScript gets the outline and the current point stays. Otherwise the
// bounding box is found first, so that an unusable file sends nothing at all; then the
// prologue, the picture moved and scaled into place, and the epilogue.
void EpsInclusion::include_eps(std::string_view name, double width, double height) {
  const Point corner = m_graphics.get_current_point();
  if (m_graphics.device_name().find(kPostScriptMark) == std::string::npos) {
    box(m_graphics, corner.x, corner.y, corner.x + width, corner.y + height);
    return;
  }
  const std::string file_name(name);
  platform::File file = open_or_report(m_files, m_reports, file_name, kUnableToOpen);
  if (!file.is_open()) return;
  std::FILE* stream = file.stream();
  const EpsBoundingBox bounds = find_bounding_box(
      [stream](std::string& line) { return read_piece(stream, kSearchLineLength, line); });
  if (!bounds.usable()) {
    m_reports.messages.emit_message("%s", kInvalidEps);
    m_files.close(file);
    return;
  }
  Device& device = m_graphics.device();
  for (std::string_view line : kPrologue) device.device_ps_line(line);
  std::rewind(stream);
  m_graphics.gsave();
  m_graphics.translate(corner.x, corner.y);
  m_graphics.move_to(0, 0);
  const double s = width / (bounds.x2 - bounds.x1);
  m_graphics.scale(s, s);
  m_graphics.translate(-bounds.x1, -bounds.y1);
  for (std::string_view line : kPictureSetup) device.device_ps_line(line);
  std::string piece;
  while (read_piece(stream, kCopyLineLength, piece)) device.device_ps_line(piece);
  device.device_ps_line(kEpilogue);
  m_files.close(file);
  m_graphics.grestore();
}

}  // namespace kvel
