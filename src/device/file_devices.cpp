// make_file_device: the device of a format with its canvas.
#include "device/cairo_canvas.h"
#include "device/ps_canvas.h"
#include "device/vector_device.h"

namespace kvel {

// Picks the canvas that writes the format, then hands it to a new VectorDevice together with the
// reports, so the caller owns one object.
std::unique_ptr<VectorDevice> make_file_device(const OutputFormatInfo& format, std::string path,
                                               platform::FileSystem& files,
                                               const OutputOptions& options,
                                               std::unique_ptr<DeviceReports> reports) {
  std::unique_ptr<Canvas> canvas;
  // There is no default case: canvas stays null unless a case sets it, so a new format needs its
  // own case here.
  switch (format.format) {
    case OutputFormat::Eps:
    case OutputFormat::Ps:
      // Eps and Ps share this canvas; the flag is true for Eps, false for Ps.
      canvas = std::make_unique<PsCanvas>(files, std::move(path), format.format == OutputFormat::Eps,
                                          options);
      break;
    case OutputFormat::Pdf:
    case OutputFormat::Svg:
    case OutputFormat::Png:
      canvas = std::make_unique<CairoCanvas>(files, std::move(path), format.format, options);
      break;
  }
  return std::make_unique<VectorDevice>(std::move(canvas), std::string(format.device_name),
                                        std::move(reports), options.glyphs);
}

}  // namespace kvel
