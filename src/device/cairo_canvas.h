// PDF, SVG and PNG output through Debian's cairo. The page is mapped with y downwards as
// cairo has it: centimetres scaled to points (PDF), to centimetres (SVG, whose viewBox is in
// the page's centimetres) or to pixels at the chosen resolution (PNG, anti-aliased, on an
// opaque white page). Cairo writes through a stream into an OutputFile, so a file is
// complete or absent.
//
// An included EPS picture is turned into PDF by ghostscript (platform/eps_converter) and its
// page drawn by poppler's cairo renderer, so it stays vectors in PDF and SVG. Each picture is
// converted once per drawing, however often it is placed.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "device/page_output.h"
#include "device/vector_device.h"
#include "platform/output_file.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kvel {

class CairoCanvas : public Canvas {
 public:
  CairoCanvas(platform::FileSystem& files, std::string path, OutputFormat format,
              const OutputOptions& options);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  bool begin(const OutputPage& page) override;
  bool finish(const PageBox& painted) override;
  void abandon() override;
  std::string error() const override;
  std::string notice() const override { return m_notice; }

  void fill(const PathBuilder& path, FillRule rule, const Rgb& colour) override;
  void stroke(const PathBuilder& path, const Pen& pen, const Rgb& colour) override;
  void clip(const PathBuilder& path, FillRule rule) override;
  void save_clip() override;
  void restore_clip() override;
  EpsOutcome embed_eps(std::string_view text, const EpsPlacement& placement) override;
  LineGrain line_grain() const override;

  // The pixel size of the PNG picture (after begin).
  int png_width() const { return m_png_width; }
  int png_height() const { return m_png_height; }

  // Cairo's write callback.
  bool write_bytes(const unsigned char* data, unsigned int length);

 private:
  void set_path(const PathBuilder& path);
  void release();
  // A picture converted (or the reason it could not be), by its text.
  struct Picture;
  const Picture& picture(std::string_view text, const EpsPlacement& placement);

  platform::OutputFile m_file;
  std::string m_path;
  OutputFormat m_format;
  OutputOptions m_options;
  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cairo = nullptr;
  std::string m_error;
  std::string m_notice;
  int m_png_width = 0;
  int m_png_height = 0;
  int m_saved = 0;
  std::map<std::string, std::shared_ptr<Picture>, std::less<>> m_pictures;
  double m_pixels_per_cm = 0;  // PNG only, after begin
};

}  // namespace kvel
