// Ghostscript as a child process that turns the PostScript text of an EPS picture into a PDF
// document whose first page is the picture's bounding box, for the formats that cannot take
// PostScript themselves. It is run with an argument vector (never a shell), with -dSAFER, its
// standard input from /dev/null, a time limit and a limit on the size of what it writes.
//
// The page is set up by a few lines put before the text (the box's size as the page size, its
// corner moved to the origin, showpage made harmless until the end) rather than by
// ghostscript's -dEPSCrop, which reads the box from the file's header and so misses one given
// at the end "(atend)"; the box is the one the caller found, whatever the header says.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvel::platform {

struct EpsConversionLimits {
  // Ghostscript is stopped after this many seconds.
  static constexpr int kSeconds = 30;
  // Nor may it write a larger PDF.
  static constexpr std::size_t kMaxPdfBytes = std::size_t{256} << 20;
  int seconds = kSeconds;
  std::size_t max_pdf_bytes = kMaxPdfBytes;
};

// The program run: "gs", looked up on PATH.
inline constexpr std::string_view kGhostscriptProgram = "gs";

// The PDF document made of `postscript`; none with `why` set (missing converter, its error, a
// limit reached).
// The box (x1, y1) - (x2, y2) is in the text's own units, x2 > x1 and y2 > y1.
std::optional<std::string> convert_eps_to_pdf(std::string_view postscript, double x1, double y1,
                                              double x2, double y2, std::string& why,
                                              const EpsConversionLimits& limits = {});

}  // namespace kvel::platform
