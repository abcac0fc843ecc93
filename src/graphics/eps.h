// EPS inclusion (the POSTSCRIPT command): an Encapsulated PostScript picture placed with its
// lower left corner at the current point, `width` cm wide, keeping its proportions. A device
// that draws pictures (the file devices) gets the file's PostScript text whole, with the
// matrix that places it; another device whose name contains "PS" receives the text line by
// line, scaled and moved into place between a prologue that neutralises page operators and
// an epilogue that restores its state; any other device (the screen) gets the outline of the
// space the picture takes.
//
// The file is read whole (up to kMaxFileBytes). A DOS-binary EPS (with a TIFF or WMF preview)
// gives its PostScript section only. Lines may end in LF, CR or CR LF. The bounding box is
// looked for in the header and, when that gives none that can be used, in the trailer.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_report.h"
#include "platform/files.h"
#include "platform/stop_check.h"

namespace kvel {

class GraphicsState;

// The picture's bounding box from its "%%BoundingBox:" line, in the file's own units.
struct EpsBoundingBox {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Coordinates farther from 0 than this are not a picture's.
  static constexpr double kLargestCoordinate = 1e6;
  // Whether the box can place a picture: finite, within kLargestCoordinate, with x2 > x1 and
  // y2 > y1 (an inverted box would mirror the picture).
  bool usable() const;
};

// The bounding box of the text lines `line` hands out one by one (false at the end): the
// numbers of the last line that begins with "%%BoundingBox:"; a field that is not a number,
// or is missing, reads as 0.
EpsBoundingBox find_bounding_box(const std::function<bool(std::string& line)>& next_line);

// The PostScript part of an EPS file's bytes: all of them, or for a DOS-binary EPS (which
// starts with C5 D0 D3 C6) the section its header points to; none when that header points
// outside the file.
std::optional<std::string_view> postscript_section(std::string_view bytes);

// The next piece of `text` from `at`: up to `limit` bytes, through the line end (LF, CR or
// CR LF) when it comes first; `at` moves past it. False at the end.
bool next_piece(std::string_view text, std::size_t& at, std::size_t limit, std::string& piece);

class EpsInclusion {
 public:
  // Lines are read in pieces of at most this many characters (a newline stays with its
  // piece): while looking for the bounding box, and while copying the file to the device.
  static constexpr std::size_t kSearchLineLength = 189;
  static constexpr std::size_t kCopyLineLength = 199;
  // Larger files are refused.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
  // The bounding box is looked for in the file's first bytes (its header comments, which
  // end at "%%EndComments") and, when the header gives none it can use ("(atend)"), in its
  // last bytes (the trailer): never through the whole of a large picture.
  static constexpr std::size_t kHeaderScanBytes = 64 * 1024;
  static constexpr std::size_t kTrailerScanBytes = 64 * 1024;

  // Asked every few milliseconds of copying: true stops it (the abort key).
  using StopReading = platform::StopCheck*;

  // `reports` takes the messages, and the system's reason for a file that does not open.
  EpsInclusion(GraphicsState& graphics, platform::FileSystem& files, const FileReport& reports,
               StopReading stop = nullptr);
  EpsInclusion(const EpsInclusion&) = delete;
  EpsInclusion& operator=(const EpsInclusion&) = delete;

  // Places the picture of file `name` at the current point, `width` x `height` cm.
  void include_eps(std::string_view name, double width, double height);

 private:
  // Reads the file whole; none (reported) when it cannot be read or is too large.
  std::optional<std::string> read_file(const std::string& name);
  // The device takes the lines of `text` (the older way of a device named "PS").
  void send_lines(std::string_view text, const EpsBoundingBox& bounds, double width);

  GraphicsState& m_graphics;
  platform::FileSystem& m_files;
  FileReport m_reports;
  StopReading m_stop;
};

}  // namespace kvel
