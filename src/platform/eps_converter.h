// Ghostscript as a child process that turns the PostScript text of an EPS picture into a PDF
// document of one page cropped to the picture's bounding box, for the formats that cannot take
// PostScript themselves. It is run with an argument vector (never a shell), with -dSAFER, its
// standard input from /dev/null, a time limit and a limit on the size of what it writes.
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
std::optional<std::string> convert_eps_to_pdf(std::string_view postscript, std::string& why,
                                              const EpsConversionLimits& limits = {});

}  // namespace kvel::platform
