#include "graphics/eps.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/console.h"
#include "base/messages.h"
#include "device/device.h"
#include "graphics/graphics_state.h"
#include "graphics/paths.h"
#include "platform/text_reader.h"

namespace kvel {

namespace {

constexpr std::string_view kPostScriptMark = "PS";
constexpr std::string_view kBoundingBoxKey = "%%BoundingBox:";
constexpr std::string_view kEndComments = "%%EndComments";
constexpr std::string_view kFieldSeparators = " :\t\r\n";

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
constexpr const char* kTooLarge = "EPS file {%s} is larger than %d MB, not included \n";
// These two give their reason on the console after "Reason: ", as a file that does not open
// does, so that a long name cannot push it out of the message line.
constexpr const char* kUnreadable = "Unable to read EPS file {%s} \n";
constexpr const char* kNotDrawn = "Unable to draw EPS file {%s} \n";
constexpr const char* kReason = "Reason: %s\n";

// The header of a DOS-binary EPS: the mark, then the offset and length of the PostScript
// section as 32-bit little-endian numbers.
constexpr unsigned char kBinaryMark[] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr std::size_t kBinaryHeaderBytes = 12;

std::uint32_t little_endian_word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool is_end_of_comments(std::string_view line) {
  return line.starts_with(kEndComments) &&
         line.substr(kEndComments.size()).find_first_not_of("\r\n") == std::string_view::npos;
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
  for (double v : {x1, y1, x2, y2})
    if (!std::isfinite(v) || std::fabs(v) > kLargestCoordinate) return false;
  return x2 > x1 && y2 > y1;
}

std::optional<std::string_view> postscript_section(std::string_view bytes) {
  if (bytes.size() < sizeof kBinaryMark ||
      std::memcmp(bytes.data(), kBinaryMark, sizeof kBinaryMark) != 0)
    return bytes;
  if (bytes.size() < kBinaryHeaderBytes) return std::nullopt;
  const std::uint64_t offset = little_endian_word(bytes, 4);
  const std::uint64_t length = little_endian_word(bytes, 8);
  if (offset < kBinaryHeaderBytes || offset + length > bytes.size()) return std::nullopt;
  return bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

bool next_piece(std::string_view text, std::size_t& at, std::size_t limit, std::string& piece) {
  piece.clear();
  while (at < text.size() && piece.size() < limit) {
    const char c = text[at++];
    piece += c;
    if (c == '\n') break;
    if (c == '\r') {
      if (at < text.size() && text[at] == '\n' && piece.size() < limit) piece += text[at++];
      break;
    }
  }
  return !piece.empty();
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

// The box of the text's header (its first bytes, up to "%%EndComments"), or of its trailer
// (its last bytes) when the header has none that can be used.
static EpsBoundingBox header_or_trailer_box(std::string_view text) {
  const std::string_view header = text.substr(0, EpsInclusion::kHeaderScanBytes);
  std::size_t at = 0;
  EpsBoundingBox box = find_bounding_box([&](std::string& line) {
    return next_piece(header, at, EpsInclusion::kSearchLineLength, line) &&
           !is_end_of_comments(line);
  });
  if (box.usable()) return box;
  const std::size_t from =
      text.size() > EpsInclusion::kTrailerScanBytes ? text.size() - EpsInclusion::kTrailerScanBytes : 0;
  const std::string_view trailer = text.substr(from);
  at = 0;
  return find_bounding_box([&](std::string& line) {
    return next_piece(trailer, at, EpsInclusion::kSearchLineLength, line);
  });
}

EpsInclusion::EpsInclusion(GraphicsState& graphics, platform::FileSystem& files,
                           const FileReport& reports, StopReading stop)
    : m_graphics(graphics), m_files(files), m_reports(reports), m_stop(stop) {}

std::optional<std::string> EpsInclusion::read_file(const std::string& name) {
  platform::File file = open_or_report(m_files, m_reports, name, kUnableToOpen);
  if (!file.is_open()) return std::nullopt;
  std::string bytes;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.stream())) > 0) {
    if (bytes.size() + got > kMaxFileBytes) {
      m_reports.messages.emit_message(kTooLarge, name.c_str(),
                                      static_cast<int>(kMaxFileBytes >> 20));
      m_files.close(file);
      return std::nullopt;
    }
    bytes.append(buffer, got);
  }
  const bool failed = std::ferror(file.stream()) != 0;
  const int error = errno;
  m_files.close(file);
  if (failed) {
    report_open_failure(m_reports, kUnreadable, name, error);
    return std::nullopt;
  }
  return bytes;
}

// A device without pictures or PostScript gets the outline and the current point stays.
// Otherwise the file is read and its bounding box checked first, so that an unusable file
// sends nothing at all; then the picture goes to the device, moved and scaled into place.
void EpsInclusion::include_eps(std::string_view name, double width, double height) {
  const Point corner = m_graphics.get_current_point();
  Device& device = m_graphics.device();
  const bool pictures = device.device_draws(DeviceShape::Picture);
  if (!pictures && m_graphics.device_name().find(kPostScriptMark) == std::string::npos) {
    box(m_graphics, corner.x, corner.y, corner.x + width, corner.y + height);
    return;
  }
  const std::string file_name(name);
  const std::optional<std::string> bytes = read_file(file_name);
  if (!bytes) return;
  const std::optional<std::string_view> text = postscript_section(*bytes);
  EpsBoundingBox bounds;
  if (text) bounds = header_or_trailer_box(*text);
  if (!text || !bounds.usable()) {
    m_reports.messages.emit_message("%s", kInvalidEps);
    return;
  }
  if (!pictures) {
    send_lines(*text, bounds, width);
    return;
  }
  // The picture's units go to user space (its corner on the current point, scaled to the
  // width), then through the current matrix to the page; the core's state is not touched.
  const double s = width / (bounds.x2 - bounds.x1);
  const EpsPlacement placement{bounds.x1, bounds.y1, bounds.x2, bounds.y2,
                               m_graphics.get_matrix() * Matrix::translation(corner.x, corner.y) *
                                   Matrix::scaling(s, s) *
                                   Matrix::translation(-bounds.x1, -bounds.y1)};
  const EpsOutcome outcome = device.device_embed_eps(*text, placement);
  if (outcome.placed) return;
  if (!outcome.failure.empty()) {
    m_reports.messages.emit_message(kNotDrawn, file_name.c_str());
    m_reports.console.printf(kReason, outcome.failure.c_str());
  }
  box(m_graphics, corner.x, corner.y, corner.x + width, corner.y + height);
}

void EpsInclusion::send_lines(std::string_view text, const EpsBoundingBox& bounds,
                              double width) {
  Device& device = m_graphics.device();
  for (std::string_view line : kPrologue) device.device_ps_line(line);
  const Point corner = m_graphics.get_current_point();
  m_graphics.gsave();
  m_graphics.translate(corner.x, corner.y);
  m_graphics.move_to(0, 0);
  const double s = width / (bounds.x2 - bounds.x1);
  m_graphics.scale(s, s);
  m_graphics.translate(-bounds.x1, -bounds.y1);
  for (std::string_view line : kPictureSetup) device.device_ps_line(line);
  // The abort key stops the copying of a large picture; the epilogue still closes it.
  std::string piece;
  std::size_t at = 0, polled_at = 0;
  while (next_piece(text, at, kCopyLineLength, piece)) {
    device.device_ps_line(piece);
    if (at - polled_at >= platform::TextReader::kPollBytes) {
      polled_at = at;
      if (m_stop && m_stop->stop_requested()) break;
    }
  }
  device.device_ps_line(kEpilogue);
  m_graphics.grestore();
}

}  // namespace kvel
