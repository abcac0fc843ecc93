// EPS inclusion (the POSTSCRIPT command): an Encapsulated PostScript picture placed with its
// lower left corner at the current point, `width` cm wide, keeping its proportions. A device
// whose name contains "PS" receives the file's text, scaled and moved into place between a
// prologue that neutralises page operators and an epilogue that restores its state; any
// other device (the screen) gets the outline of the space the picture takes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/file_report.h"
#include "platform/files.h"

namespace kvel {

class GraphicsState;

// The picture's bounding box from its "%%BoundingBox:" line, in the file's own units.
struct EpsBoundingBox {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Whether the box has a width and a height that can scale a picture.
  bool usable() const;
};

// The bounding box of the text lines `line` hands out one by one (false at the end): the
// numbers of the last line that begins with "%%BoundingBox:"; a field that is not a number,
// or is missing, reads as 0.
EpsBoundingBox find_bounding_box(const std::function<bool(std::string& line)>& next_line);

class EpsInclusion {
 public:
  // Lines are read in pieces of at most this many characters (a newline stays with its
  // piece): while looking for the bounding box, and while copying the file to the device.
  static constexpr std::size_t kSearchLineLength = 189;
  static constexpr std::size_t kCopyLineLength = 199;

  // `reports` takes the messages, and the system's reason for a file that does not open.
  EpsInclusion(GraphicsState& graphics, platform::FileSystem& files, const FileReport& reports);
  EpsInclusion(const EpsInclusion&) = delete;
  EpsInclusion& operator=(const EpsInclusion&) = delete;

  // Places the picture of file `name` at the current point, `width` x `height` cm.
  void include_eps(std::string_view name, double width, double height);

 private:
  GraphicsState& m_graphics;
  platform::FileSystem& m_files;
  FileReport m_reports;
};

}  // namespace kvel
